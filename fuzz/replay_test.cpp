// Replays every committed input of one fuzzing target (its corpus and its regression inputs,
// fuzz/corpus/<target> and fuzz/regressions/<target>) through the target's entry point, so that
// the ordinary test suite guards what fuzzing found. The target and its entry are named by
// TELWORN_FUZZ_TARGET and TELWORN_FUZZ_ENTRY.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_entries.hpp"

namespace {

namespace fs = std::filesystem;

// Seconds one input may take in the sanitizer build; the fuzzers run with the same limit.
constexpr double kTimeLimitSeconds = 10;

std::vector<fs::path> inputs(const char* kind) {
    std::vector<fs::path> found;
    const fs::path dir = fs::path(TELWORN_FUZZ_DIR) / kind / TELWORN_FUZZ_TARGET;
    if (fs::is_directory(dir))
        for (const fs::directory_entry& e : fs::directory_iterator(dir))
            if (e.is_regular_file()) found.push_back(e.path());
    std::sort(found.begin(), found.end());
    return found;
}

void replay(const char* kind, std::size_t atLeast) {
    const std::vector<fs::path> files = inputs(kind);
    ASSERT_GE(files.size(), atLeast) << "inputs of " << kind << "/" << TELWORN_FUZZ_TARGET;
    for (const fs::path& p : files) {
        std::ifstream in(p, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const auto start = std::chrono::steady_clock::now();
        const std::string problem = TELWORN_FUZZ_ENTRY(bytes);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(problem, "") << p;
        EXPECT_LT(seconds, kTimeLimitSeconds) << p;
    }
}

TEST(FuzzReplay, Corpus) { replay("corpus", 1); }
TEST(FuzzReplay, Regressions) { replay("regressions", 0); }

}  // namespace

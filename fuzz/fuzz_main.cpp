// A libFuzzer target over one entry point of fuzz_entries.hpp, named by TELWORN_FUZZ_ENTRY: a
// problem the entry reports is a crash of the target, with the input saved by libFuzzer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_entries.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string problem = TELWORN_FUZZ_ENTRY(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!problem.empty()) {
        std::fprintf(stderr, "telworn fuzz target %s: %s\n", TELWORN_FUZZ_TARGET, problem.c_str());
        std::abort();
    }
    return 0;
}

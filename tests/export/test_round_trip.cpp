// Every example there and back: `telworn --cif`, then `telworn-import` of that CIF, then the
// evaluation of the imported deck, which must give the same entry (tests/export/round_trip.py,
// run with Debian's python3). A difference that the CIF does not cause (it holds the value and the
// import does not read it) skips the example with the differences as the reason; one that the CIF
// causes fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace telworn {
namespace {

constexpr int kSkipped = 77;  // round_trip.py: only the import's differences

// The decks of examples/, not the auxiliary files its TELWORNF.VLD names.
std::vector<std::string> exampleDecks() {
    const std::filesystem::path folder = std::filesystem::path(TELWORN_SOURCE_DIR) / "examples";
    std::vector<std::string> auxiliary;
    std::ifstream list(folder / "TELWORNF.VLD");
    for (std::string line; std::getline(list, line);)
        auxiliary.push_back(std::filesystem::path(line.substr(0, line.find_last_not_of(' ') + 1)).filename().string());
    std::vector<std::string> decks;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".dat" && std::find(auxiliary.begin(), auxiliary.end(), name) == auxiliary.end())
            decks.push_back(name);
    }
    std::sort(decks.begin(), decks.end());
    return decks;
}

class RoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(RoundTrip, ImportOfTheCifEvaluatesToTheSameEntry) {
    const std::string source = TELWORN_SOURCE_DIR;
    const testing::CommandResult r = testing::runCommand("/usr/bin/python3 '" + source + "/tests/export/round_trip.py' '" +
                                                         TELWORN_EXE + "' '" + TELWORN_IMPORT_EXE + "' '" + source + "' '" +
                                                         GetParam() + "' 2>&1");
    if (r.status == kSkipped) GTEST_SKIP() << "round trip blocked by what telworn-import does not read:\n" << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Examples, RoundTrip, ::testing::ValuesIn(exampleDecks()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.substr(0, info.param.size() - 4);
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return name;
                         });

}  // namespace
}  // namespace telworn

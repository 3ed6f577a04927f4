// The reduced cells of the cell steps against cctbx's Niggli cells, through telworn-probe.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "support/test_support.hpp"

namespace telworn {
namespace {

const std::string kProbe = TELWORN_BINARY_DIR "/telworn-probe";

TEST(CellProbe, RefusesMalformedArguments) {
    ASSERT_TRUE(std::filesystem::exists(kProbe)) << kProbe << " is not built";
    for (const char* args : {"", "C F", "CC F 4.0 - - - - -", "C F 4,0 - - - - -", "C F 1234567890 - - - - -",
                             "C Fm3mFm3mFm3m 4.0 - - - - -", "C F 4.0 - - - - - zz"}) {
        auto r = testing::runCommand(kProbe + " " + args + " 2>/dev/null");
        EXPECT_EQ(r.status, 2) << args << "\n" << r.out;
    }
    // A batch line that is malformed is reported and the batch goes on.
    auto r = testing::runCommand("printf 'C F x - - - - -\\nC F 4.0 - - - - - 4\\n' | " + kProbe +
                                 " --batch 2>/dev/null");
    EXPECT_NE(r.out.find("status 2\nend\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("reduced  0.282842708E+01"), std::string::npos) << r.out;
}

TEST(CellProbe, ReducedCellsAgreeWithTheLibrary) {
    ASSERT_TRUE(std::filesystem::exists(kProbe)) << kProbe << " is not built";
    auto r = testing::runCommand("/usr/bin/python3 " TELWORN_SOURCE_DIR "/tests/cell/niggli_crosscheck.py " + kProbe +
                                 " 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    // The summary: how many cells, and those that met a boundary of the reduction.
    const std::size_t at = r.out.find(" cells, ");
    const std::size_t from = at == std::string::npos ? std::string::npos : r.out.rfind('\n', at);
    std::printf("%s", r.out.substr(from == std::string::npos ? 0 : from + 1).c_str());
}

}  // namespace
}  // namespace telworn

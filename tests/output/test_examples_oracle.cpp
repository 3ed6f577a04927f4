// The key values of a fresh run of every example against independent computation: cctbx for
// volumes, reduced and QX cells, periodictable for masses and densities, the Pearson code from
// its definition (tests/output/examples_oracle.py, run with Debian's python3). The examples are
// evaluated by the program under test, not read from the golden files, so a fault shows at once.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.hpp"

namespace telworn {
namespace {

TEST(ExamplesOracle, DerivedValuesOfAFreshRunAgreeWithIndependentComputation) {
    const std::string source = TELWORN_SOURCE_DIR;
    testing::TempDir out;
    testing::CommandResult run = testing::runCommand("bash '" + source + "/tools/update_golden.sh' --exe '" +
                                                     TELWORN_EXE + "' --out '" + out.path + "' 2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
    testing::CommandResult r = testing::runCommand("/usr/bin/python3 '" + source + "/tests/output/examples_oracle.py' '" +
                                                   source + "/examples' '" + out.path + "' 2>&1");
    // A missing oracle library fails here too: the script cannot import it.
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(" 0 disagreement(s)"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace telworn

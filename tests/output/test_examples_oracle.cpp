// The key values of every example's data-bank deck against independent computation: cctbx for
// volumes, reduced and QX cells, periodictable for masses and densities, the Pearson code from
// its definition (tests/output/examples_oracle.py, run with Debian's python3).
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.hpp"

namespace telworn {
namespace {

TEST(ExamplesOracle, DerivedValuesAgreeWithIndependentComputation) {
    const std::string source = TELWORN_SOURCE_DIR;
    testing::CommandResult r = testing::runCommand("/usr/bin/python3 '" + source + "/tests/output/examples_oracle.py' '" +
                                                   source + "/examples' '" + source + "/tests/output/golden' 2>&1");
    // A missing oracle library fails here too: the script cannot import it.
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(" 0 disagreement(s)"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace telworn

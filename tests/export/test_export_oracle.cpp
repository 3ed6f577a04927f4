// Every example's CIF, JSON summary and SVG picture against independent readers: gemmi validate
// with the core and powder dictionaries, cif_cod_check, gemmi, iotbx.cif and PyCifRW reading the
// CIF back against DATAFILE.OUT and agreeing on the space group, jsonschema with the repository's
// schema, an XML parser and rsvg-convert (tests/export/export_oracle.py, run with Debian's
// python3). Skipped when the CIF dictionaries are not found (TELWORN_CIF_DICTIONARIES).
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.hpp"

namespace telworn {
namespace {

TEST(ExportOracle, EveryExampleExportsAgreeWithIndependentReaders) {
    const std::string source = TELWORN_SOURCE_DIR;
    testing::CommandResult r = testing::runCommand("/usr/bin/python3 '" + source + "/tests/export/export_oracle.py' '" +
                                                   TELWORN_EXE + "' '" + source + "' 2>&1");
    if (r.status == 77) GTEST_SKIP() << r.out;
    // A missing reader (gemmi, iotbx, PyCifRW, jsonschema, PIL, rsvg-convert, cif_cod_check) fails
    // here too.
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(" 0 disagreement(s)"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace telworn

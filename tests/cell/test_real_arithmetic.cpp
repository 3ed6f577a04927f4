// The cell volume of CELLck and the precision index of ESDcrd against a Fortran program computing
// them in REAL: volumes bit for bit, and indices whose exact value is a whole number (where a
// truncation decides) the same as REAL truncates them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cell/cell_checks.hpp"
#include "cell_fixture.hpp"
#include "fortio/gfortran_oracle.hpp"

namespace telworn {
namespace {

using fortio::testing::bitsOf;
using fortio::testing::fortranReal;
using fortio::testing::realResults;

TEST(RealArithmetic, CellVolumeInSinglePrecision) {
    std::mt19937 random(3);
    std::vector<testing::PunchedCell> cells;
    auto decimal = [&](int lo, int hi, int scale) {
        const int v = lo + static_cast<int>(random() % static_cast<unsigned>(hi - lo));
        std::string s = std::to_string(v);
        while (static_cast<int>(s.size()) <= scale) s.insert(0, "0");
        s.insert(s.size() - static_cast<std::size_t>(scale), ".");
        return s;
    };
    for (int i = 0; i < 200; ++i)
        cells.push_back({decimal(300000, 3000000, 5), decimal(300000, 3000000, 5), decimal(300000, 3000000, 5),
                         decimal(600000, 1200000, 4), decimal(600000, 1200000, 4), decimal(600000, 1200000, 4)});
    std::string statements;
    std::vector<float> volumes;
    std::vector<bool> valid;
    for (const auto& cell : cells) {
        testing::TestRun t;
        testing::punchCell(t.ds, 'A', cell);
        valid.push_back(CELLck(t.run));
        volumes.push_back(t.ds.cell.cellVolume);
        // The angles go through variables: the compiler would fold cos of a constant itself.
        statements += "  x = " + fortranReal(t.ds.ALPHI) + "\n  ca = cos(x / 57.29578)\n  x = " + fortranReal(t.ds.BETI) +
                      "\n  cb = cos(x / 57.29578)\n  x = " + fortranReal(t.ds.GAMI) +
                      "\n  cg = cos(x / 57.29578)\n  d = 1.0 - ca * ca + 2.0 * ca * cb * cg - cb * cb - cg * cg\n"
                      "  v = 0.0\n  if (d > 1.0E-4) v = sqrt(d) * " + fortranReal(t.ds.AI) + " * " + fortranReal(t.ds.BI) +
                      " * " + fortranReal(t.ds.CI) + "\n  write(10, '(I0)') transfer(v, 0)\n";
    }
    const auto oracle = realResults("  real :: x, ca, cb, cg, d, v", statements);
    ASSERT_TRUE(oracle.ok) << oracle.failure;
    ASSERT_EQ(oracle.values.size(), cells.size());
    int checked = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (!valid[i]) continue;
        ++checked;
        EXPECT_EQ(bitsOf(volumes[i]), oracle.values[i]) << "cell " << i << ": volume " << volumes[i];
    }
    EXPECT_GT(checked, 100);
}

TEST(RealArithmetic, PrecisionIndexTruncatesAsSinglePrecision) {
    // Edges 10.0 and esds k/10000: the exact index is k, which single precision lands on, above or
    // below before the truncation.
    std::string statements;
    for (int k = 1; k <= 600; ++k)
        statements += "  e = real(" + std::to_string(k) + ") / 10000.0\n"
                      "  write(10, '(I0)') int((e / 10.0 + e / 10.0 + e / 10.0) * 100000.0 / 3.0)\n";
    const auto oracle = realResults("  real :: e", statements);
    ASSERT_TRUE(oracle.ok) << oracle.failure;
    ASSERT_EQ(oracle.values.size(), 600u);
    int below = 0;
    for (int k = 1; k <= 600; ++k) {
        testing::TestRun t;
        testing::punchCell(t.ds, 'C', {"10.0"});
        t.ds.AI = t.ds.BI = t.ds.CI = 10.0f;
        const float e = static_cast<float>(k) / 10000.0f;
        for (int i = 1; i <= 3; ++i) t.ds.cellEsd[i] = e;
        ESDcrd(t.run);
        const int P = std::stoi(std::string(card::field(t.ds.esdCardText, 53, 4)));
        EXPECT_EQ(P, oracle.values[static_cast<std::size_t>(k - 1)]) << "esd " << k << "/10000";
        if (P < k) ++below;
    }
    EXPECT_GT(below, 0);  // single precision truncates some whole indices one lower
}

}  // namespace
}  // namespace telworn

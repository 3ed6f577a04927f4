// The quality mark's statistics against a Fortran program summing in REAL: eight lines whose
// mean absolute difference lies a few units of the last place either side of 0.03 and 0.06, and
// whose largest difference lies either side of 0.05; the mark must be the one REAL decides.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fortio/gfortran_oracle.hpp"
#include "quality/quality_mark.hpp"
#include "support/test_support.hpp"

namespace telworn::testing {
namespace {

using fortio::testing::fortranReal;

TEST(RealArithmetic, QualityMarkLimitsDecidedAsSinglePrecision) {
    std::mt19937 random(8);
    auto uniform = [&](float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(random() % 100000) / 100000.0f;
    };
    std::vector<std::vector<float>> patterns;
    for (int c = 0; c < 60; ++c) {
        // Seven differences, the eighth completing 8 × the limit, then moved by ulps.
        const bool averageS = c % 3 != 2;
        const float limit = averageS ? 0.03f : 0.06f;
        std::vector<float> d;
        float sum = 0;
        for (int k = 0; k < 7; ++k) {
            d.push_back(averageS ? uniform(0.02f, 0.04f) : uniform(0.04f, 0.05f) * (random() % 2 ? 1.0f : -1.0f));
            sum += std::fabs(d.back());
        }
        const float last = 8.0f * limit - sum;
        for (int step = -3; step <= 3; ++step) {
            float x = last;
            for (int k = 0; k < std::abs(step); ++k) x = std::nextafter(x, step < 0 ? 0.0f : 1.0f);
            std::vector<float> p = d;
            p.push_back(x);
            patterns.push_back(p);
        }
    }
    for (int step = -3; step <= 3; ++step) {  // the largest difference at 0.05
        float x = 0.05f;
        for (int k = 0; k < std::abs(step); ++k) x = std::nextafter(x, step < 0 ? 0.0f : 1.0f);
        patterns.push_back({0.01f, -0.02f, x, 0.0f, 0.01f, -0.01f, 0.02f, 0.01f});
    }
    // Mark "S" (1) when MAXD <= 0.05 and AVG <= 0.03; else "I" (2) when AVG <= 0.06 (no
    // difference above 0.2 and nothing unindexed here); else "B" (3).
    std::string statements;
    for (const auto& p : patterns) {
        statements += "  s = 0.0\n  dmax = 0.0\n";
        for (float x : p) statements += "  s = s + abs(" + fortranReal(x) + ")\n  dmax = max(dmax, abs(" + fortranReal(x) + "))\n";
        statements += "  avg = s / real(8)\n"
                      "  if (dmax <= 0.05 .and. avg <= 0.03) then\n    write(10, '(I0)') 1\n"
                      "  else if (avg <= 0.06) then\n    write(10, '(I0)') 2\n  else\n    write(10, '(I0)') 3\n  end if\n";
    }
    const auto oracle = fortio::testing::realResults("  real :: s, dmax, avg", statements);
    ASSERT_TRUE(oracle.ok) << oracle.failure;
    ASSERT_EQ(oracle.values.size(), patterns.size());
    int counts[4] = {};
    for (std::size_t c = 0; c < patterns.size(); ++c) {
        TestRun t;
        t.ds.control.IJOB = 1;
        t.ds.control.IWHO = 2;
        t.ds.IEDG[4] = 'S';
        t.ds.pattern.cellIndexesLines = 1;
        t.ds.pattern.THEMX = 40.0f;
        t.ds.dataSetId = "1234567";
        for (std::size_t k = 0; k < patterns[c].size(); ++k) {
            const int n = ++t.ds.lines.lineCount;
            t.ds.lines.theta[n] = 7.0f + 2.0f * static_cast<float>(k);
            t.ds.lines.intensity[n] = 50;
            t.ds.lines.indexFlag[n] = ' ';
            t.ds.lines.lineFlag[n] = ' ';
            t.ds.pattern.lineDelta2Theta[n] = patterns[c][k];
        }
        zamMRK(t.run);
        const char expected = " SIB"[oracle.values[c]];
        ++counts[oracle.values[c]];
        EXPECT_EQ(t.ds.qualityMark, expected) << "pattern " << c;
    }
    // The sweep reaches each side of each limit.
    EXPECT_GT(counts[1], 0);
    EXPECT_GT(counts[2], 0);
    EXPECT_GT(counts[3], 0);
}

}  // namespace
}  // namespace telworn::testing

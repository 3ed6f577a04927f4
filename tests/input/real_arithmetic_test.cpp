// Intensity scaling and the conversion of observed values against a Fortran program computing
// the same steps in REAL: every result bit for bit, across the rounding boundaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fortio/gfortran_oracle.hpp"
#include "input/angle_conversion.hpp"
#include "input/intensity_scaling.hpp"
#include "support/test_support.hpp"

namespace telworn::testing {
namespace {

using fortio::testing::bitsOf;
using fortio::testing::realResults;

// The intensities scaled with reference r: r itself first, then every lower intensity, or for r
// of 199 and more the lowest and the highest 99 (the table holds 200 lines).
std::vector<int32_t> linesFor(int32_t r) {
    std::vector<int32_t> v{r};
    for (int32_t i = 0; i < r; ++i)
        if (r < 199 || i <= 98 || i >= r - 99) v.push_back(i);
    return v;
}

TEST(RealArithmetic, IntensityScalingRoundsAsSinglePrecision) {
    // To 100 on the strongest line and to 999 on a marked one, for every reference 1..999: the
    // products that land on .5 in single precision (3 x 100/24 = 12.5, 25 x 999/50 = 499.5)
    // round up where double precision stays below.
    const auto oracle = realResults(
        "  integer :: t, target, r, i\n  real :: factor",
        "  do t = 1, 2\n"
        "    target = merge(100, 999, t == 1)\n"
        "    do r = 1, 999\n"
        "      if (t == 1 .and. r == 100) cycle\n"
        "      factor = real(target) / real(r)\n"
        "      write(10, '(I0)') max(1, int(real(r) * factor + 0.5))\n"
        "      do i = 0, r - 1\n"
        "        if (r >= 199 .and. i > 98 .and. i < r - 99) cycle\n"
        "        write(10, '(I0)') max(1, int(real(i) * factor + 0.5))\n"
        "      end do\n"
        "    end do\n"
        "  end do");
    ASSERT_TRUE(oracle.ok) << oracle.failure;
    std::size_t at = 0;
    int differing = 0;
    for (int t = 1; t <= 2; ++t) {
        for (int32_t r = 1; r <= 999; ++r) {
            if (t == 1 && r == 100) continue;
            TestRun run;
            const std::vector<int32_t> lines = linesFor(r);
            run.ds.lines.lineCount = static_cast<int32_t>(lines.size());
            for (std::size_t k = 0; k < lines.size(); ++k) {
                run.ds.lines.intensity[static_cast<int>(k) + 1] = lines[k];
                run.ds.lines.intensityFlag[static_cast<int>(k) + 1] = ' ';
            }
            run.ds.lines.scalingLine = t == 2 ? 1 : 0;
            if (t == 2) run.ds.lines.intensityFlag[1] = '*';
            INTscl(run.run, 1);
            for (std::size_t k = 0; k < lines.size(); ++k, ++at) {
                ASSERT_LT(at, oracle.values.size());
                if (run.ds.lines.intensity[static_cast<int>(k) + 1] != oracle.values[at] && ++differing <= 10)
                    ADD_FAILURE() << "target " << (t == 1 ? 100 : 999) << " reference " << r << " intensity "
                                  << lines[k] << ": " << run.ds.lines.intensity[static_cast<int>(k) + 1]
                                  << ", REAL gives " << oracle.values[at];
            }
            if (t == 1 && r == 24) {
                EXPECT_EQ(run.ds.lines.intensity[5], 13);  // the line of 3
            }
            if (t == 2 && r == 50) {
                EXPECT_EQ(run.ds.lines.intensity[27], 500);  // the line of 25
            }
        }
    }
    EXPECT_EQ(at, oracle.values.size());
    EXPECT_EQ(differing, 0);
}

TEST(RealArithmetic, ObservedValuesConvertAsSinglePrecision) {
    // Each input kind over values as a F7.4 field holds them (k/10000 is the REAL nearest to the
    // punched decimal), for four wavelengths; theta and d bit for bit. The cut-off of card F goes
    // through the same conversion.
    struct Kind {
        char code;
        int first, last, step;  // values k/10000
    };
    const std::vector<Kind> kinds = {{'1', 5000, 895000, 331}, {'2', 10000, 1790000, 661}, {'S', 10, 9999, 7},
                                     {'D', 7000, 300000, 97},  {'Q', 100, 20000, 13}};
    const std::vector<float> wavelengths = {1.5405f, 1.54056f, 0.70926f, 2.2909f};
    std::string statements;
    for (float w : wavelengths) {
        statements += "  hl = " + fortio::testing::fortranReal(w) + " / 2\n";
        for (const Kind& k : kinds) {
            statements += "  do i = " + std::to_string(k.first) + ", " + std::to_string(k.last) + ", " +
                          std::to_string(k.step) + "\n    v = real(i) / 10000.0\n";
            switch (k.code) {
            case '1': statements += "    th = v\n    d = hl / sin(th / 57.29578)\n"; break;
            case '2': statements += "    th = v / 2.0\n    d = hl / sin(th / 57.29578)\n"; break;
            case 'S':
                statements += "    s = sqrt(v)\n    th = 90.0\n    if (s < 1.0) th = asin(s) * 57.29578\n"
                              "    d = hl / sin(th / 57.29578)\n";
                break;
            default:
                statements += k.code == 'D' ? "    d = v\n" : "    d = sqrt(1.0 / v)\n";
                statements += "    th = 90.0\n    if (d*d - hl*hl > 0.0 .and. d*d + hl*hl > 0.0) th = atan(hl / sqrt(d*d - hl*hl)) * 57.29578\n";
            }
            statements += "    write(10, '(I0)') transfer(th, 0)\n    write(10, '(I0)') transfer(d, 0)\n  end do\n";
        }
    }
    const auto oracle = realResults("  integer :: i\n  real :: hl, v, th, d, s", statements);
    ASSERT_TRUE(oracle.ok) << oracle.failure;
    std::size_t at = 0;
    int differing = 0;
    for (float w : wavelengths) {
        const float halfLambda = w / 2;
        for (const Kind& k : kinds)
            for (int i = k.first; i <= k.last; i += k.step, at += 2) {
                ASSERT_LT(at + 1, oracle.values.size());
                const float v = static_cast<float>(i) / 10000.0f;
                const ConvertedValue c = convertObserved(k.code, halfLambda, v);
                if ((bitsOf(c.theta) != oracle.values[at] || bitsOf(c.d) != oracle.values[at + 1]) && ++differing <= 10)
                    ADD_FAILURE() << "kind " << k.code << " value " << v << " wavelength " << w << ": theta "
                                  << c.theta << " d " << c.d << " differ from REAL";
            }
    }
    EXPECT_EQ(at, oracle.values.size());
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace telworn::testing

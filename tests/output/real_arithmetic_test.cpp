// The d key of the index lines against a Fortran program computing it in REAL, over d-spacings
// whose rounding digit is 5 or near it.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "fortio/gfortran_oracle.hpp"
#include "output/index_lines.hpp"

namespace telworn {
namespace {

TEST(RealArithmetic, DKeyRoundsAsSinglePrecision) {
    // d = k/10000 (the REAL nearest to the punched F7.4 value): below 10 the keys of k ending in
    // 40..60, from 10 to 100 those ending in 400..600.
    const auto oracle = fortio::testing::realResults(
        "  integer :: k\n  real :: d",
        "  do k = 1, 999999\n"
        "    if (k < 100000 .and. (mod(k, 100) < 40 .or. mod(k, 100) > 60)) cycle\n"
        "    if (k >= 100000 .and. (mod(k, 1000) < 400 .or. mod(k, 1000) > 600)) cycle\n"
        "    d = real(k) / 10000.0\n"
        "    if (d >= 10.0) then\n"
        "      write(10, '(I0)') int((d + 0.05) * 10.0) * 10\n"
        "    else\n"
        "      write(10, '(I0)') int((d + 0.005) * 100.0)\n"
        "    end if\n"
        "  end do");
    ASSERT_TRUE(oracle.ok) << oracle.failure;
    std::size_t at = 0;
    int differing = 0;
    for (int k = 1; k <= 999999; ++k) {
        if (k < 100000 && (k % 100 < 40 || k % 100 > 60)) continue;
        if (k >= 100000 && (k % 1000 < 400 || k % 1000 > 600)) continue;
        ASSERT_LT(at, oracle.values.size());
        const float d = static_cast<float>(k) / 10000.0f;
        if (dKey(d) != oracle.values[at] && ++differing <= 10)
            ADD_FAILURE() << "d " << k / 10000.0 << ": key " << dKey(d) << ", REAL gives " << oracle.values[at];
        ++at;
    }
    EXPECT_EQ(at, oracle.values.size());
    EXPECT_EQ(differing, 0);
    // The keys that double precision got wrong: 2.9950 and 3.0000 are one line.
    EXPECT_EQ(dKey(2.9950f), 300);
    const std::pair<float, int32_t> rounded[] = {{1.895f, 190}, {3.995f, 400}, {4.995f, 500}, {9.995f, 1000}};
    for (const auto& [d, key] : rounded) EXPECT_EQ(dKey(d), key) << d;
    // A damaged card's d-spacing beyond what a key holds takes the key at the end of the range.
    const std::pair<float, int32_t> beyond[] = {
        {1.0e7f, 1000000000}, {4.0e8f, 2000000000}, {-1.0e9f, -200000000}};
    for (const auto& [d, key] : beyond) EXPECT_EQ(dKey(d), key) << d;
}

}  // namespace
}  // namespace telworn

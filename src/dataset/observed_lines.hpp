// The observed lines of the data set, as read from the line cards.
#pragma once

#include <cstdint>

#include "math/one_based.hpp"

namespace telworn {

inline constexpr int MAXOBS = 200;  // observed lines kept

// The observed lines as parallel tables, 1..lineCount.
struct ObservedLine {
    OneBased<float, MAXOBS> theta{};     // Bragg angle in degrees (90 when lambda/2d > 1)
    OneBased<float, MAXOBS> dSpacing{};  // angstroms
    OneBased<int32_t, MAXOBS> hIndex{}, kIndex{}, lIndex{};  // as punched; 0 0 0 unindexed
    OneBased<int32_t, MAXOBS> intensity{};                  // 0..999 as punched
    OneBased<char, MAXOBS> intensityFlag{};  // "*" marks the line the intensities are scaled to
    OneBased<char, MAXOBS> indexFlag{};
    OneBased<char, MAXOBS> lineFlag{};
    int32_t lineCount = 0;
    int32_t scalingLine = 0;  // line flagged "*", 0 when none
};

}  // namespace telworn

// A picture of the pattern as SVG: the observed lines as sticks above the 2θ axis (indexed and
// unindexed apart), the calculated positions as ticks below it, and the Δ2θ of each line in a
// second panel with the tolerance band.
#pragma once

#include <ostream>

#include "export/entry.hpp"

namespace telworn {

// Lines beyond it are listed by the figures of merit as exceeding the tolerance (degrees 2θ).
inline constexpr float kListedDelta2Theta = 0.05f;

void writePatternSvg(const Entry& entry, std::ostream& out);

}  // namespace telworn

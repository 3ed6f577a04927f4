// Observed lines sorted by d-spacing and intensities scaled to 100, or to 999 on a marked line.
#pragma once

#include <cstdint>

#include "run/run.hpp"

namespace telworn {

// Puts the observed lines in order of decreasing d-spacing (stable for equal d); the line
// marked for scaling keeps its mark.
void sortLines(Run& run);

// Scales the intensities so that the strongest line has 100, or the line marked "*" has 999.
// `runMode` is IJOB: only a data-bank run reports a pattern whose intensities are all zero.
void INTscl(Run& run, int32_t runMode);

}  // namespace telworn

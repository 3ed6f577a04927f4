// Comparison of the observed lines with the calculated pattern: the indexing pass, and the checks
// of the punched indices (reflection conditions, order of multiple lines, far-off indices).
#pragma once

#include <cstdint>

#include "run/run.hpp"

namespace telworn {

// Punched indices that a reflection condition forbids are reported and flagged "N".
void OBSext(Run& run);
// Consecutive multiply-indexed lines at one position are put in the order of their Q.
void OBSord(Run& run);
// One indexing pass; with `refine` the cycle table is printed and the usable lines accumulated.
void LINidx(Run& run, bool refine);
// Discards the punched indices of lines first..first+count-1 that lie far from their position.
void badHKL(Run& run, int32_t count, int32_t first);

}  // namespace telworn

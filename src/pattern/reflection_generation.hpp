// The calculated pattern of the data set: the working cell with its reciprocal metric, the
// reflection conditions in force, and the generated, sorted and merged list of reflections.
#pragma once

#include <cstdint>

#include "run/run.hpp"

namespace telworn {

// Reciprocal cell, reciprocal metric and direct volume from the direct part of the working cell.
void RECcel(Run& run);
// 1/d² of the triple from the reciprocal metric.
float Qhkl(const Run& run, int32_t h, int32_t k, int32_t l);
// The active condition list from `extinctionDigits` and `generationCode`.
void EXTlst(Run& run);
// 1 when an active reflection condition makes the triple absent, else 0.
int32_t EXTtst(const Run& run, int32_t h, int32_t k, int32_t l);
// Fills the calculated pattern down to DMIN; raises DMIN by 8 % while 700 entries do not suffice.
void HKLgen(Run& run);
// The calculated pattern sorted by decreasing d (stable).
void HKLsrt(Run& run);
// Equivalent entries of equal d removed from the sorted pattern (the first of each run kept).
void HKLmrg(Run& run);
// New reciprocal metric from the reciprocal cell and new d of every entry.
void DSPref(Run& run);

// Bragg angle θ in degrees of a d-spacing; 90 when d is below λ/2.
float thetaOf(float wavelength, float d);

}  // namespace telworn

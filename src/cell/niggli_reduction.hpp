// Niggli reduction of a primitive cell through its metric (the reduced form A..F).
#pragma once

#include <cstdint>

#include "run/run.hpp"

namespace telworn {

// Reduces the cell left in transformedCell by the last CELLtr; keeps in transformMatrix the whole
// transformation from the input cell to the reduced cell; leaves the form in reducedForm.
void REDUCE(Run& run);
// Signs of D, E, F made alike by changing two axes; sets the type of the form.
void NORM(Run& run);
// Tests the main conditions (first call) or the special conditions; sets the number of the
// transformation to apply or the done flag.
void NIGGLI(Run& run);
// Special transformation k = 1..9 of the reduced form.
void NIGtrn(Run& run, int32_t k);

// A cosine within this of 0 counts as a right angle once the main conditions have been tested:
// NORM types the reduced cell by it, and whatever reads the type of the reduced cell must count
// its right angles the same way.
inline constexpr float kCosineZeroTol = 1.0e-5f;

// The 20 special transformations that one reduction may apply.
inline constexpr int32_t kMaxSpecialTransformations = 20;

}  // namespace telworn

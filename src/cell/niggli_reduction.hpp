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

// Cosine tolerance of NORM once the main conditions have been tested (kept for the record; the
// terms are then typed by the Niggli tolerance, crossTermIsZero).
inline constexpr float kCosineZeroTol = 1.0e-5f;

// Tolerance of the Niggli conditions, in square angstroms on A, B, C and twice the cross terms:
// 1.0E-4 A (the last place of an edge punched to four decimals) times the cube root of the cell
// volume, so that it scales with the cell.
inline constexpr double kNiggliToleranceLength = 1.0e-4;
double niggliTolerance(double volume);
// A cross term counts as zero (a right angle) when twice it lies within the tolerance: NORM
// types the reduced cell by it, and whatever reads the type of the reduced cell must count its
// right angles the same way.
bool crossTermIsZero(double term, double tolerance);

// The 20 special transformations that one reduction may apply.
inline constexpr int32_t kMaxSpecialTransformations = 20;

}  // namespace telworn

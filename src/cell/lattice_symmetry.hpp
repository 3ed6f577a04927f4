// Lattice symmetry of the metric: the lattice character of the reduced cell, the Bravais lattice
// it implies and its conventional cell, compared with the lattice the data set declares; card D.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

// The whole check; skipped when the reduction driver did not run for the data set (the reduced
// cell record is then not the data set's own).
void SYM(Run& run);

// The reduced form A = a², B = b², C = c², D = bc·cos α, E = ac·cos β, F = ab·cos γ.
struct LatticeForm {
    double A = 0, B = 0, C = 0, D = 0, E = 0, F = 0;
};

// Lattice character 1..44 of `form` (from the working reduced cell), with the sign type taken
// from `typeDEF` (D, E, F of the recorded reduced cell with the right angles of the working cell
// as zero) and the working cell for the edges and angles. Reports warning 28 when the signs of
// `recordedDEF`, the recorded D, E, F, are mixed.
int32_t SYMtst(Run& run, const LatticeForm& form, const float recordedDEF[3], const float typeDEF[3],
               const float workingCell[6]);

}  // namespace telworn

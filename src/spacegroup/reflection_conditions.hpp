// Reflection conditions of the data set (card H, the extinction file or the lattice letter), the
// crystal-system codes of the pattern analysis and the index-triple equivalence test.
#pragma once

#include <array>
#include <cstdint>

#include "run/run.hpp"

namespace telworn {

using Triple = std::array<int32_t, 3>;  // (h, k, l)

// Fills `extinctionDigits` from the extinction file entry of `spaceGroupNumber`, or from the
// lattice letter of the space-group symbol when there is none. A rhombohedral cell on
// rhombohedral axes takes the record of that setting, the number with the setting letter "R".
void EXTspg(Run& run);

// np, ITYP and generationCode from the crystal-system letter; a letter outside the table sets
// ITYP to 0 and leaves the other two.
void SYScod(const DataSet& ds, char system, int32_t& np, int32_t& ITYP, int32_t& generationCode);

// 0 when the two triples have equal quadratic invariants of Laue class ITYP (so equal d for every
// cell of the class), 1 when they do not. An ITYP outside 1..7 and the inconsistent monoclinic
// angle flags (error 47) give 1.
int32_t tstHKL(Run& run, int32_t ITYP, const Triple& X, const Triple& Y);

// The triple and its images under the point operations of the lowest Laue class of the crystal
// family of ITYP (-1, 2/m, mmm, 4/m, -3 on hexagonal or on rhombohedral axes, m-3), Friedel mates
// left out; the monoclinic unique axis as `tstHKL` takes it. Returns the number of images written.
inline constexpr int kMaxLaueImages = 12;
int laueImages(const DataSet& ds, int32_t ITYP, const Triple& t, std::array<Triple, kMaxLaueImages>& images);

}  // namespace telworn

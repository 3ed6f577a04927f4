// Molecular mass, formula volume and atom count of the empirical formula from the element table.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

// Reads the number that follows column `column` (the last column of a symbol) of `formula`:
// digits with an optional point, ended by a blank (the end of the text reads as a blank).
// `count` is 1.0 when there is no number (or only zeros); `next` is the column that ended it.
// Anything else than a digit, point or blank ends the number with an error.
void POSTML(Run& run, std::string_view formula, int column, int& next, float& count);

// Fills the atomic volumes of the data set with the volume column its formula and file flags
// select; all 0 when the formula has no blank in columns 2 to 12.
void selectAtomicVolumes(Run& run);

// MOL MASS: from the empirical formula writes molecularMass, formulaVolume, atomCount, the symbol
// slots and molMassFlag.
void computeMolecularMass(Run& run);

}  // namespace telworn

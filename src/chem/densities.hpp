// Calculated and approximate densities compared with the given ones.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

// DENSITY: from molecularMass, formulaUnitsZ, cellVolume and the QX cell writes calculatedDensity
// and its flag, compared with measuredDensity and xrayDensity (Z assumed when not punched).
void computeDensity(Run& run);
// GUESS DE: approximateDensity from molecularMass and formulaVolume, compared with calculatedDensity.
void estimateDensity(Run& run);

}  // namespace telworn

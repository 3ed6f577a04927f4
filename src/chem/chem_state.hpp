// Chemistry values of the data set: formula check results, mass, volume, densities.
#pragma once

#include <cstdint>

namespace telworn {

struct ChemState {
    int32_t regularFormulaInError = 0;
    int32_t empiricalFormulaInError = 0;
    float molecularMass = 0;
    float formulaVolume = 0;          // sum of the atomic volumes of the formula
    char molMassFlag = ' ';           // printed after the molecular mass (card 4 column 59)
    float approximateDensity = 0;     // from molecular mass and formula volume
    char calculatedDensityFlag = ' '; // printed after the calculated density (card 4 column 44)
    float calculatedDensity = 0;      // from cell, Z and mass
};

}  // namespace telworn

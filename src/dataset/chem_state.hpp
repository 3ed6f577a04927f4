// Chemistry values of the data set: formula check results, the symbols and counts of the
// empirical formula, mass, volume, densities.
#pragma once

#include <cstdint>
#include <string>

#include "math/one_based.hpp"

namespace telworn {

// Symbol slots of the empirical formula. A generated formula has at most 20 elements, but an
// entered one may have more groups: 34 is the most that columns 1-67 can hold (a one-letter
// symbol and its blank), so every group keeps its slot. Unused slots are blank with count 0.
inline constexpr int kFormulaSlots = 34;
inline constexpr int kAtomicVolumeRows = 107;  // one per row of the element table

struct ChemState {
    int32_t regularFormulaInError = 0;
    int32_t empiricalFormulaInError = 0;

    // The whole text of the empirical formula that Empir generated (card 8 holds it when it fits
    // in 67 columns); the steps after Empir read it. Empty when none was generated.
    std::string generatedFormula;

    float molecularMass = 0;
    float formulaVolume = 0;          // sum of the atomic volumes of the formula
    float atomCount = 0;              // atoms per formula unit; the Pearson step makes it per cell
    char molMassFlag = ' ';           // printed after the molecular mass (card 4 column 59)
    OneBased<float, kAtomicVolumeRows> atomicVolumes{};  // volume column chosen, by table row
    // The formula's symbols (two characters) and counts in the order written.
    OneBased<std::string, kFormulaSlots> formulaSymbols = blankSymbols();
    OneBased<float, kFormulaSlots> formulaCounts{};
    int32_t formulaSlotCount = 0;     // slots in use

    float approximateDensity = 0;     // from molecular mass and formula volume
    char calculatedDensityFlag = ' '; // printed after the calculated density (card 4 column 44)
    float calculatedDensity = 0;      // from cell, Z and mass
    int32_t zAssumed = 0;             // 1: Z was not punched and one unit per QX cell was assumed

    static OneBased<std::string, kFormulaSlots> blankSymbols() {
        OneBased<std::string, kFormulaSlots> s;
        s.fill(std::string(2, ' '));
        return s;
    }
};

}  // namespace telworn

#include "chem/densities.hpp"

#include <algorithm>
#include <cmath>

#include "run/diagnostics.hpp"

namespace telworn {

namespace {

// Avogadro's number in units of 10^23 per mole: a mass in g/mol over a volume in cubic
// angstroms gives g/cm3 as mass * 10 / (volume * 6.022169).
inline constexpr float kAvogadro = 6.022169f;
inline constexpr float kMaxDensity = 99.999f;  // the widest density card 4 holds

float density(float mass, float z, float volume) {
    return mass * z * 10.0f / (volume * kAvogadro);
}

}  // namespace

void computeDensity(Run& run) {
    static constexpr fortio::Format kDiffer =
        fortio::layout<"('  CALCULATED and AUTHORS ',A4,' DENSITIES ','DIFFER by > ',A2,'.0%')">;
    static constexpr fortio::Format kTooHigh = fortio::layout<"('  CALCULATED DENSITY of',F6.2,' is GREATER than 25.0')">;
    static constexpr fortio::Format kTooLow = fortio::layout<"('  CALCULATED DENSITY of',F6.2,' is LESS than 0.50 ')">;
    DataSet& ds = run.ds;
    ChemState& chem = ds.chem;
    TransformedCell& qx = ds.cell.transformedCell;

    // Steps 1 and 2: densities that rest on an assumed Z or an approximate formula are not
    // compared with the authors' values.
    float observedDifference = 0, calculatedDifference = 0;
    chem.calculatedDensityFlag = ' ';
    if (ds.formulaUnitsZ < 0.1f || ds.IED3[2] == 'G' || ds.empiricalFlag == 'G' || chem.molMassFlag == 'G')
        chem.calculatedDensityFlag = 'G';

    // Step 3: without Z, one formula unit in the transformed cell.
    chem.zAssumed = 0;
    if (ds.formulaUnitsZ <= 0.1f) {
        chem.zAssumed = 1;
        if (ds.cell.settingDeterminant != 0)
            ds.formulaUnitsZ = 1.0f / ds.cell.settingDeterminant;
        qx.Z = 1.0f;
    }

    // Steps 4 to 7.
    if (chem.molecularMass >= 0.1f && ds.cell.cellVolume >= 0.1f && qx.volume >= 0.1f && ds.formulaUnitsZ >= 0.1f &&
        qx.Z >= 0.1f) {
        chem.calculatedDensity = density(chem.molecularMass, ds.formulaUnitsZ, ds.cell.cellVolume);
        const float transformed = density(chem.molecularMass, qx.Z, qx.volume);
        if (std::fabs(chem.calculatedDensity - transformed) > 0.1f) run.error(20, kNoRoutine);
        if (chem.calculatedDensity >= kMaxDensity) chem.calculatedDensity = kMaxDensity;

        if (chem.calculatedDensityFlag != 'G') {
            const float calc = chem.calculatedDensity;
            if (calc > 0.001f) {
                observedDifference = std::fabs(calc - ds.measuredDensity) / calc * 100.0f;
                calculatedDifference = std::fabs(calc - ds.xrayDensity) / calc * 100.0f;
            }
            if (observedDifference > 10.0f && ds.measuredDensity > 0.001f) {
                run.files.report.write(kDiffer, {"obsv", "10"});
                ++ds.warningCount;
            }
            if (calculatedDifference > 1.0f && ds.xrayDensity > 0.001f) {
                run.files.report.write(kDiffer, {"calc", " 1"});
                ++ds.warningCount;
            }
        }
    }

    // Step 8: a density without the authors' values must be plausible.
    if (!(ds.xrayDensity > 0.001f) && !(ds.measuredDensity > 0.001f) && chem.zAssumed == 0) {
        if (chem.calculatedDensity >= 25.0f) {
            ++ds.warningCount;
            writeBanner(run.files.report, 1);
            run.files.report.write(kTooHigh, {chem.calculatedDensity});
        } else if (chem.calculatedDensity <= 0.5f) {
            ++ds.warningCount;
            writeBanner(run.files.report, 1);
            run.files.report.write(kTooLow, {chem.calculatedDensity});
        }
    }

    // Step 9.
    if (chem.zAssumed == 1) {
        ds.formulaUnitsZ = 0;
        qx.Z = 0;
    }
}

void estimateDensity(Run& run) {
    static constexpr fortio::Format kDiffer = fortio::layout<"(' CALCULATED and APPROXIMATE DENSITIES',' DIFFER by ',I4,' %')">;
    DataSet& ds = run.ds;
    ChemState& chem = ds.chem;

    if (!(chem.formulaVolume > 0)) return;  // no volumes were chosen for the formula
    chem.approximateDensity = density(chem.molecularMass, 1.0f, chem.formulaVolume);
    if (ds.cell.transformedCell.Z < 0.1f || !(chem.calculatedDensity > 0)) return;

    const float calc = chem.calculatedDensity;
    const float difference = std::fabs(calc - chem.approximateDensity) * 100.0f / calc;
    if (difference > 25.0f) {
        ++ds.warningCount;
        writeBanner(run.files.report, 1);
        // Cut to a whole number; beyond four digits the field shows asterisks anyway.
        constexpr float kLargest = 99999.0f;
        run.files.report.write(kDiffer, {static_cast<int32_t>(std::min(difference, kLargest))});
    }
}

}  // namespace telworn

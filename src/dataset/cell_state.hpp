// Values the unit-cell steps derive and leave for later steps of the data set.
#pragma once

#include <cstdint>
#include <string>

#include "math/matrix3.hpp"
#include "math/one_based.hpp"

namespace telworn {

// The cell that the last transformation of the input cell produced; after the reduction driver
// it is the cell in the QX setting.
struct TransformedCell {
    float a = 0, b = 0, c = 0;                        // edges in angstroms
    float alphaRad = 0, betaRad = 0, gammaRad = 0;    // angles in radians
    float volume = 0;                                 // cubic angstroms
    float esdA = 0, esdB = 0, esdC = 0;               // esds of the edges in angstroms
    float esdAlpha = 0, esdBeta = 0, esdGamma = 0;    // esds of the angles in degrees
    float Z = 0;                                      // formula units, set by the reduction driver
    float alphaDeg = 0, betaDeg = 0, gammaDeg = 0;    // angles in degrees
};

// The reduced cell as recorded after the first reduction, for the lattice symmetry check.
struct ReducedCellRecord {
    float a = 0, b = 0, c = 0;               // angstroms
    float alpha = 0, beta = 0, gamma = 0;    // degrees
    float volume = 0;
    float A = 0, B = 0, C = 0;               // a², b², c²
    float D = 0, E = 0, F = 0;               // bc·cos α, ac·cos β, ab·cos γ
    Matrix3 matrix;                          // from the input cell to the reduced cell
    // The form as the reduction left it (double, before the cell is rounded to REALs) and the
    // tolerance its conditions were met within: what the reduction vouches for.
    double exactForm[6] = {0, 0, 0, 0, 0, 0};  // A, B, C, D, E, F
    double niggliTolerance = 0;
};

// The metric of the cell being reduced (square angstroms), and its sign type. Held in double: in
// a long cell the terms that must cancel are large (a 230 A edge has C = 53676, where a single
// precision step is 0.004), and single-precision storage after every step left a right angle
// with a cross term of that size, typed as acute.
struct ReducedForm {
    double A = 0, B = 0, C = 0, D = 0, E = 0, F = 0;
    int32_t type = 0;  // 1 all of D, E, F positive; 2 none positive; 0 not typed
};

struct ReductionControl {
    float cosineTolerance = 1.0e-6f;     // a cosine within it counts as zero in NORM
    int32_t transformationNumber = 0;    // NIGtrn number to apply next, 0 none
    int32_t done = 0;                    // 1 when NIGGLI found every condition met
    int32_t ISECT = 1;                   // 1 reduced-cell phase, 2 QX-setting phase
    int32_t settingIndex = 1;            // matrix chosen by SETM
    int32_t mainConditionsTested = 0;    // 1 once NIGGLI has tested the main conditions
    // Tolerance of the Niggli conditions in square angstroms, on A, B, C and twice the cross
    // terms; set by REDUCE from the volume of the cell it reduces. Double, as the form.
    double niggliTolerance = 0;
};

// What the lattice symmetry check found from the reduced cell: card D carries the character and
// the flag; the rest is kept so that the listing and the cell probe can show it.
struct LatticeSymmetry {
    int32_t latticeCharacter = 0;          // 1..44; 0 before the check
    std::string reducedLattice = "  ";     // Bravais lattice implied by the metric ("CF", "MC", ...)
    std::string qxLattice = "  ";          // Bravais lattice declared by the data set
    char symmetryFlag = ' ';               // "X" when the check failed
    Matrix3 conventionalMatrix;            // conventional axes in terms of the reduced axes
    float conventionalCell[6] = {0, 0, 0, 0, 0, 0};  // a, b, c (angstroms), alpha, beta, gamma (degrees)
    bool checked = false;                  // the check ran for this data set
};

struct CellState {
    float cellVolume = 0;            // cell volume in cubic angstroms
    int32_t IFA = 0, IFB = 0, IFC = 0;  // angle defaulted to 90 (or 120) by the cell completion
    int32_t hexAxesRhombohedral = 0;    // rhombohedral cell given on hexagonal axes
    char esdEstimated = ' ';         // "E" when a standard deviation was estimated

    Matrix3 transformMatrix = Matrix3::identity();  // running transformation from the input cell
    TransformedCell transformedCell;
    OneBased<float, 3> metricCross{};  // a'b'·cos γ', a'c'·cos β', b'c'·cos α' of the last CELLtr
    ReducedCellRecord reducedCellRecord;
    ReducedForm reducedForm;
    ReductionControl reductionControl;
    OneBased<Matrix3, 2> settingMatrix{};  // SETM's last matrix for ISECT 1 and 2
    float settingDeterminant = 0;          // determinant of the transformation to the QX setting
    float uniqueAxisLength = 0;            // monoclinic unique edge, kept while it is set to 999
    char qxZFlag = ' ';                    // card 3 column 26, carried to card 4 column 26
    bool reductionDone = false;            // the reduction driver ran for this data set
    LatticeSymmetry symmetry;
};

}  // namespace telworn

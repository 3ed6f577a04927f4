// Results of the powder-pattern analysis that later steps of the data set read, and the working
// values of the analysis itself.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "math/one_based.hpp"

namespace telworn {

inline constexpr int kMaxCalcLines = 700;  // capacity of the calculated pattern
inline constexpr int kMaxLines = 200;      // observed lines (MAXOBS)

// The reciprocal metric from which every calculated d-spacing is taken (reciprocal angstroms²).
struct RecipMetric {
    float G11 = 0, G22 = 0, G33 = 0;  // a*², b*², c*²
    float G12 = 0, G23 = 0, G13 = 0;  // a*b*·cos γ*, b*c*·cos α*, a*c*·cos β*
};

// The working cell of the pattern analysis. Index 1, 2, 3 of each triple stands for a, b, c and
// α, β, γ; angles are held in minutes of arc.
struct WorkCell {
    OneBased<float, 3> edge{}, angle{}, cosAngle{}, sinAngle{};
    float volume = 0;
    OneBased<float, 3> edgeStar{}, angleStar{}, cosStar{}, sinStar{};
    float volumeStar = 0;
    RecipMetric recipMetric;
};

struct CalcLine {
    int32_t h = 0, k = 0, l = 0;
    float d = 0;  // angstroms
};

// The calculated pattern: entries 1..calcCount, sorted by decreasing d once generated.
struct CalcPattern {
    OneBased<CalcLine, kMaxCalcLines> line{};
    int32_t calcCount = 0;
    float DMIN = 0;  // smallest generated d, angstroms
};

// Normal equations and residual sums of one least-squares pass, and the results of the cycle.
struct LeastSquares {
    OneBased<float, 27> normal{};  // packed upper triangle augmented by the right-hand side
    int32_t nObs = 0;
    float sumSq = 0;
    float maxResid = 0;
    int32_t maxResidObs = 0;
    int32_t dof = 0;
    float sigmaUnit = 0;
    OneBased<float, 6> solution{};
    OneBased<float, 6> rhs{};
    OneBased<float, 6> recipShifts{};      // Δa*, Δb*, Δc*, Δcos α*, Δcos β*, Δcos γ*
    OneBased<float, 3> angleStarShift{};   // minutes
    float volumeStarShift = 0;
    OneBased<float, 6> directShift{};      // Δa, Δb, Δc (angstroms), Δα, Δβ, Δγ (minutes)
    float volumeShift = 0;
    OneBased<float, 6> recipEsd{};         // a*, b*, c* and α*, β*, γ* (minutes)
    std::array<std::array<float, 6>, 6> directVcov{};  // a, b, c (angstroms), α, β, γ (radians)
    bool finalErrors = false;              // the final errors were computed for this refinement
};

struct PatternState {
    int32_t cellIndexesLines = 0;  // 1 when the cell indexes at least one observed line

    // Parameters of the analysis.
    float THTMX = 20.0f;      // θ limit of the nearest rule during the first NCYC cycles
    int32_t NCYC = 2;
    float TOLMN = 0.025f;     // smallest θ tolerance, degrees
    float TOLMX = 0.1f;       // largest θ tolerance, degrees
    float toleranceFactor = 2.0f;
    float THEMX = 0;          // θ limit of the generation, degrees
    int32_t cycleNumber = 0;
    int32_t weightResetCycle = 2;
    bool refine = false;
    std::string title = std::string(68, ' ');

    WorkCell workCell;
    CalcPattern calc;
    OneBased<int32_t, 27> activeConditions{};
    int32_t activeConditionCount = 0;
    LeastSquares lsq;
    OneBased<float, 6> cellEsdRefined{};  // a, b, c (angstroms), α, β, γ (degrees)
    float volumeEsdRefined = 0;
    bool refinedCell = false;             // the last refinement ended with a cell
    bool badHKLHeaderShown = false;       // once per run

    // Per-line results of the last indexing pass, parallel to the observed lines.
    OneBased<std::string, kMaxLines> lineCode{};  // "  ", " M", " R", " X"
    OneBased<int32_t, kMaxLines> nearCalc{};
    OneBased<float, kMaxLines> lineDcalc{};
    OneBased<float, kMaxLines> lineWeight{};
    OneBased<float, kMaxLines> lineLambda{};
    OneBased<float, kMaxLines> lineDelta2Theta{};  // 2θc − 2θo as the figures of merit left it

    // Figures of merit.
    float fomM = 0;
    float fomF = 0;
    int32_t fomFN = 0;
    int32_t fomFPossible = 0;
    float fomFDelta = 0;
    float cOverSigma = 0;
    int32_t unindexedCount = 0;
    float avgAbsDelta2Theta = 0;

    PatternState() { lineCode.fill("  "); }
};

}  // namespace telworn

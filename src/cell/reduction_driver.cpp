#include "cell/reduction_driver.hpp"

#include <algorithm>

#include "cell/cell_checks.hpp"
#include "cell/cell_transformation.hpp"
#include "math/matrix3.hpp"
#include "cell/niggli_reduction.hpp"
#include "cell/standard_setting.hpp"
#include "run/diagnostics.hpp"
#include "dataset/card.hpp"

namespace telworn {

namespace {

constexpr float kInitialCosineTol = 1.0e-6f;
// Length given to the monoclinic unique edge while the two others are reduced, so that the
// reduction keeps it as the longest edge: 999 A, or twice the longest edge of a cell with an
// edge of 500 A or more (reduced in their plane, the two others get no longer than the longer of
// them, and an edge that came within the reduction's tolerance of it would count as equal).
constexpr float kUniqueEdgePlaceholder = 999.0f;

float uniqueEdgePlaceholder(const DataSet& ds) {
    return std::max(kUniqueEdgePlaceholder, 2.0f * std::max({ds.AI, ds.BI, ds.CI}));
}

// Setting matrices by index; rows are the new axes in terms of the old ones.
Matrix3 settingMatrixFor(int32_t index) {
    switch (index) {
    case 1:
    case 10:
    case 11: return Matrix3::identity();
    case 2: return Matrix3::rows({0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 1, 0, 0});          // A to primitive
    case 3: return Matrix3::rows({-0.5f, 0, 0.5f, 0.5f, 0, 0.5f, 0, 1, 0});          // B to primitive
    case 4:
    case 14: return Matrix3::rows({0.5f, -0.5f, 0, 0.5f, 0.5f, 0, 0, 0, 1});         // C to primitive
    case 6: return Matrix3::rows({0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f, -0.5f, 0.5f});  // I to primitive
    case 7: return Matrix3::rows({1, -1, 0, -1, 0, 1, -1, -1, -1});                  // rhombohedral to hexagonal axes
    case 8: return Matrix3::rows({0.5f, 0.5f, 0, -0.5f, 0.5f, 0, 0, 0, 1});          // tetragonal F to I
    case 9:  // hexagonal axes to the primitive rhombohedral cell, thirds to five digits
        return Matrix3::rows({0.33333f, -0.33333f, -0.33333f, -0.66667f, -0.33333f, -0.33333f, 0.33333f,
                              0.66667f, -0.33333f});
    case 12: return Matrix3::rows({0, -1, 1, 1, 0, -1, 0.5f, 0.5f, 0.5f});           // I rhombohedral to hexagonal
    case 13: return Matrix3::rows({0, -0.5f, 0.5f, 0.5f, 0, -0.5f, 1, 1, 1});        // F rhombohedral to hexagonal
    default: return Matrix3::rows({0.5f, 0.5f, 0, 0, 0.5f, 0.5f, 0.5f, 0, 0.5f});   // 5: F to primitive
    }
}

void runSETM(Run& run, int32_t index) {
    run.ds.cell.reductionControl.settingIndex = index;
    SETM(run);
}

void runREDUCE(Run& run) {
    ReductionControl& rc = run.ds.cell.reductionControl;
    rc.cosineTolerance = kInitialCosineTol;
    rc.mainConditionsTested = 0;
    REDUCE(run);
}

float determinant(const Matrix3& m) {
    auto M = [&](int k) { return m.element(k); };
    return M(1) * M(5) * M(9) + M(2) * M(6) * M(7) + M(3) * M(4) * M(8) - M(7) * M(5) * M(3) -
           M(8) * M(6) * M(1) - M(9) * M(4) * M(2);
}

}  // namespace

void SETM(Run& run) {
    CellState& cs = run.ds.cell;
    const ReductionControl& rc = cs.reductionControl;
    cs.transformMatrix = settingMatrixFor(rc.settingIndex);
    if (rc.ISECT == 1 || rc.ISECT == 2) {
        cs.settingMatrix[rc.ISECT] = cs.transformMatrix;
    } else {
        static constexpr fortio::Format kBadSelector = fortio::layout<"('  ****   in SETM   ISECT =',I3)">;
        writeBanner(run.files.report, 2);
        run.files.report.write(kBadSelector, {rc.ISECT});
        ++run.ds.errorCount;
        cs.settingMatrix[1] = cs.transformMatrix;
    }
}

void CELLrd(Run& run) {
    DataSet& ds = run.ds;
    CellState& cs = ds.cell;
    ReductionControl& rc = cs.reductionControl;
    const char lattice = ds.spaceGroupSymbol.empty() ? ' ' : ds.spaceGroupSymbol[0];

    // 1. The punched edges; an orthorhombic cell may be relabelled for the reduced cell only.
    const float keptA = ds.AI, keptB = ds.BI, keptC = ds.CI;
    if (ds.IED3[1] == 'T' || (ds.IED3[1] == 'E' && ds.crystalSystem == 'O')) QXtran(run, ds.AI, ds.BI, ds.CI);

    // 2. Phase 1: the primitive cell, reduced.
    int32_t index = 1;
    switch (lattice) {
    case 'A': index = 2; break;
    case 'B': index = 3; break;
    case 'C': index = 4; break;
    case 'F': index = 5; break;
    case 'I': index = 6; break;
    default: break;
    }
    if (cs.hexAxesRhombohedral == 1) index = 9;
    rc.ISECT = 1;
    runSETM(run, index);
    CELLtr(run);
    runREDUCE(run);
    SYMrec(run);

    // 3. Phase 2: the QX setting.
    rc.cosineTolerance = kInitialCosineTol;
    rc.mainConditionsTested = 0;
    ds.AI = keptA;
    ds.BI = keptB;
    ds.CI = keptC;
    rc.ISECT = 2;
    float* uniqueEdge = nullptr;
    bool relabel = false;
    const char sys = ds.crystalSystem;
    if (sys == 'A') {
        relabel = true;
    } else {
        runSETM(run, 1);
        if (sys == 'T') {
            if (lattice == 'C') runSETM(run, 14);
            else if (lattice == 'F') runSETM(run, 8);
        } else if (sys == 'H' || sys == 'C' || (sys == 'R' && cs.hexAxesRhombohedral == 1)) {
            // already in the QX setting
        } else if (sys == 'R') {
            runSETM(run, lattice == 'I' ? 12 : lattice == 'F' ? 13 : 7);
        } else if (sys == 'O') {
            CELLtr(run);
            runREDUCE(run);
            relabel = true;
        } else {
            // Monoclinic (and any letter not listed): the unique axis is the one whose angle
            // was punched.
            char axis = 'B';
            if (cs.IFA == 1 && cs.IFB == 0 && cs.IFC == 1) axis = 'B';
            else if (cs.IFA == 0 && cs.IFB == 1 && cs.IFC == 1) axis = 'A';
            else if (cs.IFA == 1 && cs.IFB == 1 && cs.IFC == 0) axis = 'C';
            else run.error(17, "CELLrd");
            // The placeholder edge stays the longest only when it is perpendicular to the two
            // others. A cell punched with more than one angle (error 11 of the cell check) keeps
            // its angles: reduced against them, the placeholder came back as a combination of the
            // edges (5, 6, 7, 91, 100, 92 gave a QX cell 7.0 / 42.0 / 5.0 with alpha 149.4). Its
            // QX cell is then the cell as punched, and the listing says why.
            const float beside1 = axis == 'A' ? ds.BETI : ds.ALPHI;
            const float beside2 = axis == 'C' ? ds.BETI : ds.GAMI;
            if (beside1 != 90.0f || beside2 != 90.0f) {
                static constexpr fortio::Format kAsPunched =
                    fortio::layout<"('  QX CELL is the CELL as PUNCHED: ANGLES beside UNIQUE ',A1,' -axis are NOT 90')">;
                run.files.report.write(kAsPunched, {axis});
                ++ds.warningCount;
            } else {
                uniqueEdge = axis == 'A' ? &ds.AI : axis == 'B' ? &ds.BI : &ds.CI;
                cs.uniqueAxisLength = *uniqueEdge;
                *uniqueEdge = uniqueEdgePlaceholder(ds);
                if (lattice == axis || lattice == 'F') {
                    runSETM(run, axis == 'B' ? 3 : axis == 'A' ? 2 : 4);
                    run.warning(9, "CELLrd");
                }
                if (axis != 'B') {
                    static constexpr fortio::Format kUniqueAxis = fortio::layout<"('  MONOCLINIC CELL with ',A1,' -axis UNIQUE')">;
                    run.files.report.write(kUniqueAxis, {axis});
                    ++ds.warningCount;
                }
                CELLtr(run);
                runREDUCE(run);
                relabel = true;
            }
        }
    }

    // 4. The reduced axes relabelled: the shortest becomes c (a monoclinic 999 edge becomes b).
    if (relabel) {
        Matrix3 S = cs.reducedForm.type == 2 ? Matrix3::rows({0, 1, 0, 0, 0, 1, 1, 0, 0})
                                             : Matrix3::rows({0, -1, 0, 0, 0, -1, 1, 0, 0});
        cs.transformMatrix = MATprd(S, cs.transformMatrix);
    }

    // 5-6. The unique edge back, and the cell in the QX setting.
    if (uniqueEdge != nullptr) *uniqueEdge = cs.uniqueAxisLength;
    CELLtr(run);

    // 7. Determinant and formula units of the QX cell.
    const float det = determinant(cs.transformMatrix);
    cs.settingDeterminant = det;
    cs.transformedCell.Z = ds.formulaUnitsZ * det;
    cs.qxZFlag = card::at(ds.spaceGroupCardText, 26);

    // 8. Volume and Z of the QX cell against the input cell.
    const float Z = ds.formulaUnitsZ, Zq = cs.transformedCell.Z;
    if (Z >= 0.1f || Zq >= 0.1f) {
        const float rV = cs.transformedCell.volume / cs.cellVolume;
        const float rZ = Zq / Z;
        if (rV - rZ >= 0.1f) run.error(18, "CELLrd");
    }

    // 9. The transformation card, and card D for the lattice symmetry check.
    static constexpr fortio::Format kMatrixCard =
        fortio::layout<"(F4.2,':',1X,3(F5.2,1X),'/',3(F5.2,1X),'/',3(F5.2,1X),9X,A7,A1,'C')">;
    const Matrix3& M = cs.transformMatrix;
    auto records = kMatrixCard
                       .write({cs.settingDeterminant, M.element(1), M.element(2), M.element(3), M.element(4),
                               M.element(5), M.element(6), M.element(7), M.element(8), M.element(9),
                               ds.dataSetId, cardSystemCode(ds)})
                       .records;
    if (!records.empty()) ds.matrixCardText = card::image(records.front());
    ds.mark('D');
    cs.reductionDone = true;
}

}  // namespace telworn

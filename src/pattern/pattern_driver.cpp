#include "pattern/pattern_driver.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "cell/matrix_multiply.hpp"
#include "dataset/card.hpp"
#include "pattern/cell_refinement.hpp"
#include "pattern/line_indexing.hpp"
#include "pattern/reflection_generation.hpp"
#include "spacegroup/reflection_conditions.hpp"

namespace telworn {

namespace {

constexpr float kRadiansPerMinute = 0.00029088821f;
constexpr float kMultipleWeight = 0.707107f;  // lines flagged "M"
constexpr float kPlusWeight = 0.57735f;       // lines flagged "+"
constexpr float kCutoffMax = 999.9f;

// Columns first..first+width-1 of a card rewritten by a layout "(A<first-1>,<descriptor>,A<rest>)".
void rewrite(std::string& card, const fortio::Format& layout, int first, int width, const fortio::Item& value) {
    fortio::Output out = layout.write({std::string(card::field(card, 1, first - 1)), value,
                                       std::string(card::field(card, first + width, card::kColumns - first - width + 1))});
    if (!out.records.empty()) card = card::image(out.records.front());
}

}  // namespace

void HKLtrf(Run& run) {
    DataSet& ds = run.ds;
    ObservedLine& L = ds.lines;
    const Matrix3& M = ds.cell.transformMatrix;
    std::array<float, 9> A{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) A[static_cast<std::size_t>(i - 1 + 3 * (j - 1))] = M(i, j);
    for (int n = 1; n <= L.lineCount; ++n) {
        std::array<float, 3> old{float(L.hIndex[n]), float(L.kIndex[n]), float(L.lIndex[n])};
        std::array<float, 3> out{};
        MATmul(run, A, 3, 3, old, 3, 1, out);
        int32_t h = static_cast<int32_t>(out[0]), k = static_cast<int32_t>(out[1]), l = static_cast<int32_t>(out[2]);
        // The three-fold rotation (h, k) -> (k, -h-k) brings both indices to the same sign within
        // three turns.
        for (int turn = 0; turn < 3 && ((h < 0) != (k < 0)); ++turn) {
            int32_t nh = k, nk = -h - k;
            h = nh;
            k = nk;
        }
        if (h < 0 && k < 0) {
            h = -h;
            k = -k;
            l = -l;
        }
        if (l < 0) {
            std::swap(h, k);
            l = -l;
        }
        L.hIndex[n] = h;
        L.kIndex[n] = k;
        L.lIndex[n] = l;
    }
}

void PATdrv(Run& run) {
    DataSet& ds = run.ds;
    PatternState& p = ds.pattern;
    ObservedLine& L = ds.lines;
    const Control& c = ds.control;
    OutputUnit& out = run.files.report;
    WorkCell& w = p.workCell;

    // 1. Defaults.
    p.THTMX = 20.0f;
    p.NCYC = 2;
    p.TOLMN = 0.025f;
    p.TOLMX = 0.1f;
    p.toleranceFactor = 2.0f;
    p.cycleNumber = 0;
    p.weightResetCycle = 2;
    ds.thetaTolerance = 0.5f * ds.thetaTolerance;
    // 2.
    p.refine = c.IDOLSQ >= 1 || card::at(ds.cellCardText, 54) == 'L';
    if (p.refine) ds.thetaTolerance = p.TOLMX;
    // 3.
    for (int i = 1; i <= L.lineCount; ++i) {
        p.lineLambda[i] = ds.wavelength;
        p.lineWeight[i] = L.indexFlag[i] == 'M' ? kMultipleWeight : L.indexFlag[i] == '+' ? kPlusWeight : 1.0f;
    }
    // 4.
    if (!p.refine) {
        p.cycleNumber = 1;
        p.THEMX = 0.5f * static_cast<float>(c.ITHMX);
        p.THTMX = p.THEMX;
        p.weightResetCycle = -1;
    }
    // 5. Rhombohedral indices.
    if (ds.IED1[2] != 'R' && c.IWHO >= 2 && ds.crystalSystem == 'R' && ds.cell.hexAxesRhombohedral == 0)
        ds.IEDG[3] = 'R';
    float cell[6];
    // The working cell on the hexagonal axes of a cell punched on rhombohedral ones holds three
    // times its formula units.
    bool hexagonalOfRhombohedral = false;
    if (ds.IEDG[3] == 'R') {
        const TransformedCell& t = ds.cell.transformedCell;
        float tc[6] = {t.a, t.b, t.c, t.alphaDeg, t.betaDeg, t.gammaDeg};
        std::copy(tc, tc + 6, cell);
        hexagonalOfRhombohedral = true;
        HKLtrf(run);
        ds.IED1[2] = 'R';
        card::put(ds.cellCardText, 53, 'R');
        ds.IEDG[3] = ' ';
        ds.cell.hexAxesRhombohedral = 1;
        static constexpr fortio::Format kTransformed =
            fortio::layout<"(' ****  INPUT HKL TRANSFORMED from RHOMBOHEDRAL','to HEXAGONAL AXES')">;
        out.write(kTransformed);
        ds.spaceGroup.spaceGroupNumber = ds.spaceGroup.qxSpaceGroupNumber;
    } else if (ds.IED1[2] == 'R' && ds.crystalSystem == 'R' && ds.cell.hexAxesRhombohedral == 0) {
        // Column 53 "R" says the indices are on hexagonal axes already (a deck written back after
        // the transformation above): the lines are compared with the cell on those axes.
        const TransformedCell& t = ds.cell.transformedCell;
        float tc[6] = {t.a, t.b, t.c, t.alphaDeg, t.betaDeg, t.gammaDeg};
        std::copy(tc, tc + 6, cell);
        hexagonalOfRhombohedral = true;
        ds.cell.hexAxesRhombohedral = 1;
        ds.spaceGroup.spaceGroupNumber = ds.spaceGroup.qxSpaceGroupNumber;
    } else {
        float ic[6] = {ds.AI, ds.BI, ds.CI, ds.ALPHI, ds.BETI, ds.GAMI};
        std::copy(ic, ic + 6, cell);
    }
    for (int i = 1; i <= 3; ++i) {
        w.edge[i] = cell[i - 1];
        w.angle[i] = cell[i + 2] * 60.0f;
    }
    // 6. Reflection conditions and the codes of the crystal system.
    if (!ds.present('H')) EXTspg(run);
    SYScod(ds, ds.crystalSystem, ds.spaceGroup.np, ds.spaceGroup.ITYP, ds.spaceGroup.generationCode);
    EXTlst(run);
    // 7. Working cell.
    for (int i = 1; i <= 3; ++i) {
        const float rad = w.angle[i] * kRadiansPerMinute;
        w.cosAngle[i] = std::cos(rad);
        w.sinAngle[i] = std::sin(rad);
    }
    RECcel(run);
    OBSord(run);
    // 8.
    if (p.refine) {
        const int k = c.IWHO == 1 && ds.qxNameCard >= 1 ? ds.qxNameCard : 1;
        p.title = std::string(card::field(ds.nameCardTexts[k], 1, 68));
        p.title.resize(68, ' ');
        if (c.IPHKL != 2) {
            static constexpr fortio::Format kHeader = fortio::layout<"(6X,'A',10X,'B',10X,'C',8X,'Alpha',6X,'Beta',7X,'Gamma',6X,'VOLume')">;
            static constexpr fortio::Format kRecip = fortio::layout<"(' RECIPROCAL CELL',/,1X,3E11.5,3F11.5,E12.6)">;
            static constexpr fortio::Format kDirect = fortio::layout<"(' DIRECT CELL',/,1X,3F11.6,3F11.5,E12.6)">;
            auto deg = [](float minutes) { return minutes / 60.0f; };
            out.write(kHeader);
            out.write(kRecip, {w.edgeStar[1], w.edgeStar[2], w.edgeStar[3], deg(w.angleStar[1]), deg(w.angleStar[2]),
                               deg(w.angleStar[3]), w.volumeStar});
            out.write(kDirect, {w.edge[1], w.edge[2], w.edge[3], deg(w.angle[1]), deg(w.angle[2]), deg(w.angle[3]), w.volume});
        }
    }
    // 9. Generation limit.
    if (L.lineCount > 0) p.THEMX = std::max(p.THEMX, L.theta[L.lineCount] + 0.5f);
    if (p.THEMX < 0.01f || p.THEMX > 90.0f) p.THEMX = 89.0f;
    p.calc.DMIN = (ds.wavelength * 0.5f) / std::sin(p.THEMX / 57.296f);
    // 10. Size estimate.
    {
        int k = 2;
        switch (ds.crystalSystem) {
        case 'A': k = 2; break;
        case 'M': k = 4; break;
        case 'O': k = 8; break;
        case 'T': k = 16; break;
        case 'H': k = 24; break;
        case 'R': k = ds.cell.hexAxesRhombohedral == 1 ? 24 : 8; break;
        case 'C': k = 48; break;
        default: break;
        }
        const float f = 1.0f + static_cast<float>(k) / 240.0f;
        switch (card::at(ds.spaceGroupSymbol, 1)) {
        case 'A': case 'B': case 'C': case 'I': k *= 2; break;
        case 'F': k *= 4; break;
        case 'R': if (ds.cell.hexAxesRhombohedral == 1) k *= 3; break;
        default: break;
        }
        const float dEst = std::pow(w.volume * 4.1877394f / static_cast<float>(k * 700), 0.333f) * f;
        if (p.calc.DMIN <= dEst) {
            static constexpr fortio::Format kLimited =
                fortio::layout<"(' **  D/HKL-GENERATION LIMITED TO ',I4,' REFLECTIONS - 2Theta(MAX) DECREASED')">;
            out.write(kLimited, {int32_t{kMaxCalcLines}});
            p.calc.DMIN = dEst;
            p.THEMX = thetaOf(ds.wavelength, dEst);
        }
    }
    // 11.
    if (p.refine) {
        static constexpr fortio::Format kParameters =
            fortio::layout<"(' 1-THETA ANGLES',8X,'THTMX =',F6.1,'  NCYC =',I2,'  TOLMN =',F7.4,'  TOLMX =',F7.4,/,'  THEMX =',F6.1,'  DMIN =',F10.6,'  LAMBDA =',F9.7)">;
        out.write(kParameters, {p.THTMX, p.NCYC, p.TOLMN, p.TOLMX, p.THEMX, p.calc.DMIN, ds.wavelength});
    } else if (c.IXPD == 0) {
        static constexpr fortio::Format kRange = fortio::layout<"(1X,'2-THETA(MAX)=',F6.2,4X,'D(MIN)=',F9.6,4X,'LAMBDA =',F9.7)">;
        out.write(kRange, {2.0f * p.THEMX, p.calc.DMIN, ds.wavelength});
    }
    // 12. The conditions requested.
    if (c.IXPD == 0) {
        static constexpr fortio::Format kCount = fortio::layout<"(I4,' CONDITIONS for NON-EXTINCTION requested')">;
        static constexpr fortio::Format kCondition = fortio::layout<"('  ',A3,1X,A6,' = ',I1,'n')">;
        static constexpr fortio::Format kFaceCentred = fortio::layout<"('  HKL     H+K=',I2,'n, H+L=',I2,'n, K+L=',I2,'n')">;
        static constexpr const char* kZoneLabel[28] = {"", "HKL", "HKL", "HKL", "HKL", "HKL", "HKL", "HHL", "HHL", "HHL", "HHL",
                                                      "0KL", "0KL", "0KL", "H0L", "H0L", "H0L", "HK0", "HK0", "HK0",
                                                      "HH0", "H00", "0K0", "00L", "HLL", "HLL", "HLL", "HLL"};
        static constexpr const char* kConditionLabel[28] = {
            "",       "   H+K", "   H+L", "   K+L", "",       " H+K+L", "-H+K+L", "     H", "     L", "   H+L",
            "  2H+L", "     K", "     L", "   K+L", "     H", "     L", "   H+L", "     H", "     K", "   H+K",
            "     H", "     H", "     K", "     L", "     H", "     L", "   H+L", "  H+2L"};
        out.write(kCount, {p.activeConditionCount});
        for (int a = 1; a <= p.activeConditionCount; ++a) {
            const int t = p.activeConditions[a];
            const int32_t n = ds.extinctionDigits[t];
            if (t == 4) out.write(kFaceCentred, {n, n, n});
            else out.write(kCondition, {kZoneLabel[t], kConditionLabel[t], n});
        }
    }
    // 13.
    if (L.lineCount > 0) OBSext(run);
    HKLgen(run);
    HKLsrt(run);
    // 14.
    bool refined = false;
    if (!p.refine) {
        HKLmrg(run);
        LINidx(run, false);
    } else {
        refined = LSQref(run);
    }
    p.refinedCell = refined;
    // 15. Refined cell cards of a data-bank run.
    if (refined && c.IJOB == 1) {
        const float V = w.volume;
        // Z of the axes the volume is on.
        const float Z = hexagonalOfRhombohedral ? ds.cell.transformedCell.Z : ds.formulaUnitsZ;
        const float Dx = V > 0.0f ? Z * ds.chem.molecularMass * 10.0f / (V * 6.0221691f) : 0.0f;
        const char system = card::at(ds.cellCardText, 79);
        auto deg = [](float minutes) { return minutes / 60.0f; };
        static constexpr fortio::Format kCellCard = fortio::layout<"(3F9.5,3F8.3,F9.2,F6.3,5X,A7,A1,'1')">;
        static constexpr fortio::Format kEsdCard = fortio::layout<"(3F9.5,3F8.3,20X,A7,A1,'2')">;
        fortio::Output cellCard = kCellCard.write({w.edge[1], w.edge[2], w.edge[3], deg(w.angle[1]), deg(w.angle[2]),
                                                   deg(w.angle[3]), w.volume, Dx, ds.dataSetId, system});
        ds.refinedCellCardText = card::image(cellCard.records.front());
        ds.count('1') = 2;
        card::put(ds.cellCardText, 54, 'L');
        const OneBased<float, 6>& e = p.cellEsdRefined;
        fortio::Output esdCard = kEsdCard.write({e[1], e[2], e[3], e[4], e[5], e[6], ds.dataSetId, system});
        ds.refinedEsdCardText = card::image(esdCard.records.front());
        ds.count('2') = 2;
        ds.cell.cellVolume = w.volume;
    }
    // 16. Cards F and G.
    card::put(ds.experimentCard1Text, 31, 'D');
    ds.cutoffD = std::min(ds.cutoffD, kCutoffMax);
    if (ds.cutoffD > 0.0f) {
        static constexpr fortio::Format kCutoff = fortio::layout<"(A32,F5.1,A43)">;
        rewrite(ds.experimentCard1Text, kCutoff, 33, 5, ds.cutoffD);
    }
    card::put(ds.experimentCard2Text, 22, ds.IEDG[3]);
    card::put(ds.experimentCard2Text, 24, ds.IEDG[4]);
    card::put(ds.experimentCard2Text, 25, ds.IEDG[5]);
    card::put(ds.experimentCard2Text, 26, ds.IEDG[6]);
    if (p.fomF > 0.0f && p.fomM > 0.0f) {
        static constexpr fortio::Format kFigures = fortio::layout<"(A33,F5.1,1X,F5.3,1X,I2,1X,I3,1X,F5.1,F5.2,I2,A16)">;
        fortio::Output g = kFigures.write({std::string(card::field(ds.experimentCard2Text, 1, 33)), p.fomF, p.fomFDelta,
                                           p.fomFN, p.fomFPossible, p.fomM, p.cOverSigma, p.unindexedCount,
                                           std::string(card::field(ds.experimentCard2Text, 65, 16))});
        ds.experimentCard2Text = card::image(g.records.front());
    }
}

}  // namespace telworn

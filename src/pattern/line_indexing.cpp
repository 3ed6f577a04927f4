#include "pattern/line_indexing.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "run/diagnostics.hpp"
#include "pattern/cell_refinement.hpp"
#include "pattern/reflection_generation.hpp"

namespace telworn {

namespace {

constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kSamePositionDeg = 0.001f;  // θ difference of lines at one position (OBSord)

bool isPunched(char flag) { return flag == ' ' || flag == 'M' || flag == '+' || flag == 'E'; }
bool isMultiple(char flag) { return flag == 'M' || flag == '+'; }

}  // namespace

void badHKL(Run& run, int32_t count, int32_t first) {
    DataSet& ds = run.ds;
    PatternState& p = ds.pattern;
    ObservedLine& L = ds.lines;
    static constexpr fortio::Format kFirst =
        fortio::layout<"('  delta 2-Θ EXCEEDS',F5.2,'°. ',' LINE MARKED as UNINDEXED',/,50X,A10,'1 **')">;
    static constexpr fortio::Format kKept =
        fortio::layout<"(' **     HKL =',3I4,' 2-Θ =',F7.3,' delta 2-Θ =',F7.3,' \"E\" ASSIGNED to HKL FLAG',/,50X,A10,'2 **')">;
    static constexpr fortio::Format kDiscarded =
        fortio::layout<"(' ** BAD HKL =',3I4,' 2-Θ =',F7.3,' delta 2-Θ =',F7.3,' SET to UNINDEXED  **',/,50X,A10,'3 **')">;
    const std::string label = "** badHKL ";
    for (int j = first; j <= first + count - 1 && j <= L.lineCount; ++j) {
        if (j < 1 || !isPunched(L.indexFlag[j])) continue;
        if (p.lineCode[j] != " R" && p.lineCode[j] != " X") continue;
        const float thetaC = p.lineDcalc[j] < ds.wavelength / 2.0f ? 90.0f : thetaOf(ds.wavelength, p.lineDcalc[j]);
        const float delta = std::fabs(L.theta[j] - thetaC);
        if (delta <= 10.0f * ds.thetaTolerance) continue;
        writeBanner(run.files.report, 2);
        if (!p.badHKLHeaderShown) {
            p.badHKLHeaderShown = true;
            run.files.report.write(kFirst, {20.0f * ds.thetaTolerance, label});
        }
        const fortio::Items items{L.hIndex[j], L.kIndex[j], L.lIndex[j], 2.0f * L.theta[j], 2.0f * delta, label};
        ++ds.warningCount;
        if (L.indexFlag[j] == 'E') {
            run.files.report.write(kKept, items);
        } else {
            run.files.report.write(kDiscarded, items);
            L.indexFlag[j] = 'U';
            L.hIndex[j] = L.kIndex[j] = L.lIndex[j] = 0;
        }
    }
}

void OBSext(Run& run) {
    DataSet& ds = run.ds;
    ObservedLine& L = ds.lines;
    if (ds.pattern.activeConditionCount < 1) return;
    static constexpr fortio::Format kAbsentIn =
        fortio::layout<"(' **ERROR**  REFLECTION',3I3,'/ANGLE=',F7.3,'/D=',F7.4,' ABSENT in',1X,A8)">;
    static constexpr fortio::Format kShouldBeAbsent =
        fortio::layout<"(' **ERROR**  REFLECTION',3I3,'/ANGLE=',F7.3,'/D=',F7.4,' should be ABSENT')">;
    for (int i = 1; i <= L.lineCount; ++i) {
        if (L.indexFlag[i] == '*' || L.indexFlag[i] == 'U') continue;
        if (EXTtst(run, L.hIndex[i], L.kIndex[i], L.lIndex[i]) == 0) continue;
        const float twoTheta = 2.0f * L.theta[i];
        if (ds.spaceGroup.spaceGroupNumber != "    ")
            run.files.report.write(kAbsentIn, {L.hIndex[i], L.kIndex[i], L.lIndex[i], twoTheta, L.dSpacing[i],
                                               ds.spaceGroupSymbol});
        else
            run.files.report.write(kShouldBeAbsent, {L.hIndex[i], L.kIndex[i], L.lIndex[i], twoTheta, L.dSpacing[i]});
        ++ds.errorCount;
        L.indexFlag[i] = 'N';
    }
}

void OBSord(Run& run) {
    DataSet& ds = run.ds;
    ObservedLine& L = ds.lines;
    for (int i = 1; i <= L.lineCount - 1; ++i) {
        if (!isMultiple(L.indexFlag[i]) || !isMultiple(L.indexFlag[i + 1])) continue;
        if (L.theta[i + 1] - L.theta[i] > kSamePositionDeg) continue;
        const float q1 = Qhkl(run, L.hIndex[i], L.kIndex[i], L.lIndex[i]);
        const float q2 = Qhkl(run, L.hIndex[i + 1], L.kIndex[i + 1], L.lIndex[i + 1]);
        if (!(q1 > q2)) continue;
        std::swap(L.dSpacing[i], L.dSpacing[i + 1]);
        std::swap(L.intensity[i], L.intensity[i + 1]);
        std::swap(L.theta[i], L.theta[i + 1]);
        std::swap(L.intensityFlag[i], L.intensityFlag[i + 1]);
        std::swap(L.indexFlag[i], L.indexFlag[i + 1]);
        std::swap(L.lineFlag[i], L.lineFlag[i + 1]);
        std::swap(L.hIndex[i], L.hIndex[i + 1]);
        std::swap(L.kIndex[i], L.kIndex[i + 1]);
        std::swap(L.lIndex[i], L.lIndex[i + 1]);
        if (L.scalingLine == i) L.scalingLine = i + 1;
        else if (L.scalingLine == i + 1) L.scalingLine = i;
    }
}

void LINidx(Run& run, bool refine) {
    DataSet& ds = run.ds;
    PatternState& p = ds.pattern;
    ObservedLine& L = ds.lines;
    const CalcPattern& cp = p.calc;
    const int32_t IPHKL = ds.control.IPHKL;

    // 1.
    ++p.cycleNumber;
    if (L.lineCount < 1) return;
    // 2.
    if (p.weightResetCycle != 0 && p.cycleNumber >= p.weightResetCycle)
        for (int i = 1; i <= L.lineCount; ++i) p.lineWeight[i] = 1.0f;
    LSQrst(run);
    // 3.
    if (refine) {
        static constexpr fortio::Format kCycle = fortio::layout<"(/,' Cycle',I3,3X,A68,/,4X,A2,'Theta TOLERANCE =',F9.5)">;
        static constexpr fortio::Format kHeader =
            fortio::layout<"('   N',3X,'H',3X,'K',3X,'L',2X,'D calc',3X,'D obs',4X,'Lambda',2X,A2,'Θ calc',1X,A2,'Θ obs',2X,A2,'Θ DIFF',4X,'WT')">;
        if (IPHKL != 2)
            run.files.report.write(kCycle, {p.cycleNumber, p.title, "2-", 2.0f * ds.thetaTolerance});
        if (p.cycleNumber > p.NCYC) badHKL(run, L.lineCount, 1);
        if (IPHKL == 0) run.files.report.write(kHeader, {"2-", "2-", "2-"});
    }
    static constexpr fortio::Format kUsed = fortio::layout<"(' ',I3,3I4,A2,F9.5,F9.5,F9.6,F9.5,F9.5,F9.5,F7.2)">;

    // 4.
    const float tol = ds.thetaTolerance;
    const float halfLambda = ds.wavelength / 2.0f;
    int p0 = 1;  // search pointer
    for (int i = 1; i <= L.lineCount; ++i) {
        const float w = p.lineWeight[i];
        const float thetaO = L.theta[i];
        const float dO = L.dSpacing[i];
        std::array<int32_t, 3> hkl{L.hIndex[i], L.kIndex[i], L.lIndex[i]};
        p.lineCode[i] = "  ";
        if (i > 1 && (isMultiple(L.indexFlag[i - 1]) || L.indexFlag[i - 1] == 'N' || L.indexFlag[i - 1] == '*'))
            p0 = std::max(1, p0 - 1);
        while (p0 + 1 <= cp.calcCount && std::fabs(cp.line[p0 + 1].d - dO) <= std::fabs(cp.line[p0].d - dO)) ++p0;
        p.nearCalc[i] = p0;

        float dc = 0, thetaC = 0;
        enum class Path { punched, nearest, accepted, next } path =
            isPunched(L.indexFlag[i]) ? Path::punched : Path::nearest;
        bool retried = false;  // the not-indexable step sends a line to the nearest path once
        while (path == Path::punched || path == Path::nearest) {
            if (path == Path::punched) {
                const float Q = Qhkl(run, hkl[0], hkl[1], hkl[2]);
                bool indexable = Q >= 0.00001f;
                if (indexable) {
                    dc = 1.0f / std::sqrt(Q);
                    p.lineDcalc[i] = dc;
                    indexable = dc > halfLambda;
                }
                if (!indexable) {
                    // 7. Not indexable.
                    p.lineCode[i] = " X";
                    badHKL(run, 1, i);
                    if (L.indexFlag[i] == 'U' && !retried) {
                        // Its indices discarded, the line is matched afresh; like a rejected
                        // line it keeps its code, " X", in the listings.
                        retried = true;
                        path = Path::nearest;
                    } else {
                        path = Path::next;
                    }
                    continue;
                }
                thetaC = std::asin(halfLambda / dc) * kDegreesPerRadian;
                if (std::fabs((thetaC - thetaO) * w) <= tol) {
                    path = Path::accepted;
                    continue;
                }
                p.lineCode[i] = " R";
                badHKL(run, 1, i);
                if (L.indexFlag[i] == 'U') {
                    // Its indices discarded, the line is matched afresh like any unindexed line;
                    // it keeps " R": listed, but not used in this pass's refinement.
                    path = Path::nearest;
                } else {
                    path = Path::accepted;
                }
                continue;
            }
            // 6. Nearest path.
            if (cp.calcCount < 1) {
                p.lineCode[i] = " X";
                path = Path::next;
                continue;
            }
            dc = cp.line[p0].d;
            p.lineDcalc[i] = dc;
            if (dc <= halfLambda) {
                p.lineCode[i] = " X";
                path = Path::next;
                continue;
            }
            thetaC = std::asin(halfLambda / dc) * kDegreesPerRadian;
            if (std::fabs((thetaO - thetaC) * w) > tol) {
                p.lineCode[i] = " R";
                path = Path::next;
                continue;
            }
            auto observedClose = [&](int n) {
                return std::fabs(L.theta[n] - thetaO) * w < p.TOLMN || std::fabs((L.theta[n] - thetaC) * w) <= tol;
            };
            auto calcClose = [&](int n) {
                const float thetaM = thetaOf(ds.wavelength, cp.line[n].d);
                return std::fabs(thetaM - thetaC) * w < p.TOLMN || std::fabs(thetaM - thetaO) * w <= tol;
            };
            if ((i > 1 && observedClose(i - 1)) || (i < L.lineCount && observedClose(i + 1)) ||
                (p0 > 1 && calcClose(p0 - 1)) || (p0 < cp.calcCount && calcClose(p0 + 1))) {
                p.lineCode[i] = " M";
                path = Path::next;
                continue;
            }
            if (thetaO > p.THTMX && p.cycleNumber <= p.NCYC) {
                path = Path::next;
                continue;
            }
            hkl = {cp.line[p0].h, cp.line[p0].k, cp.line[p0].l};
            path = Path::accepted;
        }
        if (path != Path::accepted) continue;

        // 8. Accepted.
        const float r = thetaC - thetaO;
        if (IPHKL == 0 && refine)
            run.files.report.write(kUsed, {p.lsq.nObs + 1, hkl[0], hkl[1], hkl[2], p.lineCode[i], dc, dO, ds.wavelength,
                                           2.0f * thetaC, 2.0f * thetaO, 2.0f * thetaC - 2.0f * thetaO, w * w});
        if (p.lineCode[i] == " R") continue;
        if (refine) LSQacc(run, thetaC, r, w, dc, halfLambda, hkl);
    }
}

}  // namespace telworn

#include "pattern/cell_refinement.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "pattern/line_indexing.hpp"
#include "pattern/reflection_generation.hpp"

namespace telworn {

namespace {

constexpr float kMinutesPerRadian = 3437.7468f;
constexpr float kRadiansPerDegree = 0.01745329f;
constexpr float kDegreesPerRadian = 57.29578f;
constexpr int32_t kMaxCycles = 10;
constexpr float kConvergedShift = 0.0000005f;  // largest correction of a converged cycle
constexpr float kRightAngleMinutes = 5400.0f;

// The final errors are propagated in double: their derivatives are central differences with a
// step of 1E-6 of the parameter, which single precision cannot resolve.
using Six = std::array<double, 6>;

// Refined parameter (1..np) of each reciprocal parameter a*, b*, c*, cos α*, cos β*, cos γ*;
// 0 when the crystal system fixes it. A monoclinic cell refines the cosine of its unique angle.
std::array<int, 6> parameterMap(const DataSet& ds) {
    switch (ds.spaceGroup.ITYP) {
    case 1: return {1, 1, 1, 0, 0, 0};
    case 2: return {1, 1, 2, 0, 0, 0};
    case 3: return {1, 2, 3, 0, 0, 0};
    case 4:
        if (ds.cell.IFB != 0 && ds.cell.IFC == 0) return {1, 2, 3, 0, 0, 4};
        if (ds.cell.IFB != 0 && ds.cell.IFA == 0) return {1, 2, 3, 4, 0, 0};
        return {1, 2, 3, 0, 4, 0};
    case 5: return {1, 1, 2, 0, 0, 0};
    case 6: return {1, 2, 3, 4, 5, 6};
    case 7: return {1, 1, 1, 2, 2, 2};
    default: return {0, 0, 0, 0, 0, 0};
    }
}

// Direct angle i (1..3) that the system leaves free.
bool angleFree(const DataSet& ds, int i) {
    auto map = parameterMap(ds);
    switch (ds.spaceGroup.ITYP) {
    case 6: case 7: return true;
    case 4: return map[static_cast<std::size_t>(2 + i)] != 0;
    case 2: return i == 3;
    default: return false;
    }
}

// Position in the packed augmented matrix of element (i, j), 1 <= i <= j <= np + 1.
int packed(int np, int i, int j) {
    int start = 1;
    for (int r = 1; r < i; ++r) start += np + 2 - r;
    return start + (j - i);
}

// Direct a, b, c (angstroms), α, β, γ (radians) and V from the six reciprocal parameters.
struct Direct {
    Six cell;
    double volume;
};
Direct directFrom(const Six& r) {
    double cs[3] = {r[3], r[4], r[5]};
    double sn[3];
    for (int i = 0; i < 3; ++i) sn[i] = std::sqrt(std::max(0.0, 1.0 - cs[i] * cs[i]));
    double vStar = r[0] * r[1] * r[2] *
                   std::sqrt(std::max(0.0, 1.0 - cs[0] * cs[0] + 2.0 * cs[0] * cs[1] * cs[2] - cs[1] * cs[1] - cs[2] * cs[2]));
    Direct out{};
    for (int i = 0; i < 3; ++i) {
        int j = (i + 1) % 3, k = (j + 1) % 3;
        out.cell[static_cast<std::size_t>(i)] = r[static_cast<std::size_t>(j)] * r[static_cast<std::size_t>(k)] * sn[i] / vStar;
        double c = (cs[j] * cs[k] - cs[i]) / (sn[j] * sn[k]);
        out.cell[static_cast<std::size_t>(3 + i)] = std::acos(std::clamp(c, -1.0, 1.0));
    }
    out.volume = 1.0 / vStar;
    return out;
}

Six recipOf(const WorkCell& w) {
    return {w.edgeStar[1], w.edgeStar[2], w.edgeStar[3], w.cosStar[1], w.cosStar[2], w.cosStar[3]};
}

void noSolution(Run& run) {
    static constexpr fortio::Format kNoSolution = fortio::layout<"(12X,'N O    S O L U T I O N')">;
    run.files.report.write(kNoSolution);
}

// Cholesky decomposition of the np × np normal matrix held in `a` (upper triangle used), with the
// right-hand side in column np+1; returns 0 and the solution, or the row found singular. The
// cycles solve in REAL (float); the final errors invert in double (see Six).
template <typename T>
int solve(int np, std::array<std::array<T, 7>, 6>& a, std::array<T, 6>& x) {
    std::array<std::array<T, 7>, 6> u{};
    for (int k = 0; k < np; ++k) {
        T pivot = a[static_cast<std::size_t>(k)][static_cast<std::size_t>(k)];
        for (int r = 0; r < k; ++r) pivot -= u[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] * u[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)];
        if (!(pivot > T(0))) return k + 1;
        T s = std::sqrt(pivot);
        u[static_cast<std::size_t>(k)][static_cast<std::size_t>(k)] = s;
        for (int j = k + 1; j <= np; ++j) {
            T v = a[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)];
            for (int r = 0; r < k; ++r) v -= u[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] * u[static_cast<std::size_t>(r)][static_cast<std::size_t>(j)];
            u[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)] = v / s;
        }
    }
    for (int k = np - 1; k >= 0; --k) {
        T v = u[static_cast<std::size_t>(k)][static_cast<std::size_t>(np)];
        for (int j = k + 1; j < np; ++j) v -= u[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)] * x[static_cast<std::size_t>(j)];
        x[static_cast<std::size_t>(k)] = v / u[static_cast<std::size_t>(k)][static_cast<std::size_t>(k)];
    }
    a = u;
    return 0;
}

template <typename T>
std::array<std::array<T, 7>, 6> unpack(const LeastSquares& q, int np) {
    std::array<std::array<T, 7>, 6> a{};
    for (int i = 1; i <= np; ++i)
        for (int j = i; j <= np + 1; ++j) {
            a[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)] = q.normal[packed(np, i, j)];
            if (j <= np) a[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(i - 1)] = q.normal[packed(np, i, j)];
        }
    return a;
}

void finalErrors(Run& run) {
    DataSet& ds = run.ds;
    PatternState& p = ds.pattern;
    LeastSquares& q = p.lsq;
    const int np = ds.spaceGroup.np;
    auto map = parameterMap(ds);

    // 1. Inverse of the normal matrix, column by column.
    std::array<std::array<double, 6>, 6> inv{};
    for (int c = 0; c < np; ++c) {
        auto a = unpack<double>(q, np);
        for (int i = 0; i < np; ++i) a[static_cast<std::size_t>(i)][static_cast<std::size_t>(np)] = i == c ? 1.0 : 0.0;
        std::array<double, 6> x{};
        if (solve(np, a, x) != 0) return;
        for (int i = 0; i < np; ++i) inv[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)] = x[static_cast<std::size_t>(i)];
    }
    const double s2 = double(q.sigmaUnit) * q.sigmaUnit;
    // 2. Variances of the six reciprocal parameters with the ties.
    std::array<std::array<double, 6>, 6> v6{};
    for (std::size_t a = 0; a < 6; ++a)
        for (std::size_t b = 0; b < 6; ++b)
            if (map[a] != 0 && map[b] != 0)
                v6[a][b] = s2 * inv[static_cast<std::size_t>(map[a] - 1)][static_cast<std::size_t>(map[b] - 1)];
    // 3. Reciprocal standard errors.
    const WorkCell& w = p.workCell;
    for (int i = 1; i <= 3; ++i) {
        q.recipEsd[i] = static_cast<float>(std::sqrt(std::max(0.0, v6[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(i - 1)])));
        double sc = std::sqrt(std::max(0.0, v6[static_cast<std::size_t>(i + 2)][static_cast<std::size_t>(i + 2)]));
        q.recipEsd[3 + i] = w.sinStar[i] > 0.0f ? static_cast<float>(sc / w.sinStar[i] * double(kMinutesPerRadian)) : 0.0f;
    }
    // 4. Propagation to the direct cell through the first derivatives (central differences).
    const Six r0 = recipOf(w);
    std::array<Six, 7> J{};  // rows a, b, c, α, β, γ, V; columns the reciprocal parameters
    for (std::size_t c = 0; c < 6; ++c) {
        const double step = std::max(std::fabs(r0[c]), 1.0e-3) * 1.0e-6;
        Six up = r0, down = r0;
        up[c] += step;
        down[c] -= step;
        Direct fu = directFrom(up), fd = directFrom(down);
        for (std::size_t i = 0; i < 6; ++i) J[i][c] = (fu.cell[i] - fd.cell[i]) / (2.0 * step);
        J[6][c] = (fu.volume - fd.volume) / (2.0 * step);
    }
    // An angle the system fixes at 90 degrees is no function of the parameters.
    for (int i = 1; i <= 3; ++i)
        if (!angleFree(ds, i)) J[static_cast<std::size_t>(2 + i)].fill(0.0);
    std::array<std::array<double, 7>, 7> vd{};
    for (std::size_t i = 0; i < 7; ++i)
        for (std::size_t j = 0; j < 7; ++j) {
            double s = 0;
            for (std::size_t a = 0; a < 6; ++a)
                for (std::size_t b = 0; b < 6; ++b) s += J[i][a] * v6[a][b] * J[j][b];
            vd[i][j] = s;
        }
    for (std::size_t i = 0; i < 6; ++i)
        for (std::size_t j = 0; j < 6; ++j) q.directVcov[i][j] = static_cast<float>(vd[i][j]);
    for (int i = 1; i <= 6; ++i) {
        double e = std::sqrt(std::max(0.0, vd[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(i - 1)]));
        p.cellEsdRefined[i] = static_cast<float>(i <= 3 ? e : e * double(kMinutesPerRadian) / 60.0);
    }
    p.volumeEsdRefined = vd[6][6] > 0.0 ? static_cast<float>(std::sqrt(vd[6][6])) : 0.0f;
    q.finalErrors = true;
}

}  // namespace

void LSQrst(Run& run) {
    LeastSquares& q = run.ds.pattern.lsq;
    q.normal.fill(0.0f);
    q.nObs = 0;
    q.sumSq = 0;
    q.maxResid = 0;
    q.maxResidObs = 0;
}

void LSQacc(Run& run, float thetaCalc, float resid, float weight, float dCalc, float halfLambda,
            const std::array<int32_t, 3>& hkl) {
    DataSet& ds = run.ds;
    LeastSquares& q = ds.pattern.lsq;
    const WorkCell& w = ds.pattern.workCell;
    const int np = ds.spaceGroup.np;
    if (np < 1 || np > 6) return;
    ++q.nObs;
    const float cosTheta = std::cos(thetaCalc * kRadiansPerDegree);
    if (cosTheta <= 0.0f) {
        --q.nObs;
        return;
    }
    const float F = dCalc * halfLambda * weight * kDegreesPerRadian / cosTheta;
    std::array<float, 6> D{};  // derivatives by a*, b*, c*, cos α*, cos β*, cos γ*
    for (int i = 1; i <= 3; ++i) {
        int j = i % 3 + 1, k = j % 3 + 1;
        const float hi = static_cast<float>(hkl[static_cast<std::size_t>(i - 1)]),
                    hj = static_cast<float>(hkl[static_cast<std::size_t>(j - 1)]),
                    hk = static_cast<float>(hkl[static_cast<std::size_t>(k - 1)]);
        D[static_cast<std::size_t>(i - 1)] =
            F * (hi * hk * w.edgeStar[k] * w.cosStar[j] + hj * hi * w.edgeStar[j] * w.cosStar[k] + hi * hi * w.edgeStar[i]);
        D[static_cast<std::size_t>(i + 2)] = F * hj * hk * w.edgeStar[j] * w.edgeStar[k];
    }
    std::array<float, 7> v{};
    auto map = parameterMap(ds);
    for (std::size_t a = 0; a < 6; ++a)
        if (map[a] != 0) v[static_cast<std::size_t>(map[a] - 1)] += D[a];
    v[static_cast<std::size_t>(np)] = -weight * resid;
    for (int i = 1; i <= np; ++i)
        for (int j = i; j <= np + 1; ++j) {
            float& e = q.normal[packed(np, i, j)];
            e = e + v[static_cast<std::size_t>(i - 1)] * v[static_cast<std::size_t>(j - 1)];
        }
    const float last = v[static_cast<std::size_t>(np)];
    q.sumSq = q.sumSq + last * last;
    if (std::fabs(last) > std::fabs(q.maxResid)) {
        q.maxResid = last;
        q.maxResidObs = q.nObs;
    }
}

bool applyRecipShifts(Run& run) {
    WorkCell& w = run.ds.pattern.workCell;
    const LeastSquares& q = run.ds.pattern.lsq;
    const Six old = recipOf(w);
    for (int i = 1; i <= 3; ++i) {
        w.edgeStar[i] = w.edgeStar[i] + q.recipShifts[i];
        w.cosStar[i] = w.cosStar[i] + q.recipShifts[3 + i];
        bool invalid = false;
        if (w.edgeStar[i] <= 0.0f) {
            static constexpr fortio::Format kEdge =
                fortio::layout<"(' CORRECTED VALUE of RECIPROCAL CELL EDGE ',I2,' LESS THAN or EQUAL to ZERO')">;
            run.files.report.write(kEdge, {int32_t{i}});
            invalid = true;
        }
        // The cosine of the pair is checked as well, whatever its edge gave.
        if (std::fabs(w.cosStar[i]) >= 1.0f) {
            static constexpr fortio::Format kCosine =
                fortio::layout<"(' CORRECTED VALUE of RECIPROCAL CELL COSINE',I2,' EQUALS or EXCEEDS 1.0 in VALUE')">;
            run.files.report.write(kCosine, {int32_t{i}});
            invalid = true;
        }
        if (invalid) {
            for (int r = 1; r <= i; ++r) {
                w.edgeStar[r] = static_cast<float>(old[static_cast<std::size_t>(r - 1)]);
                w.cosStar[r] = static_cast<float>(old[static_cast<std::size_t>(r + 2)]);
            }
            return false;
        }
    }
    return true;
}

bool LSQref(Run& run) {
    DataSet& ds = run.ds;
    PatternState& p = ds.pattern;
    LeastSquares& q = p.lsq;
    WorkCell& w = p.workCell;
    const int np = ds.spaceGroup.np;
    auto map = parameterMap(ds);
    q = LeastSquares{};
    p.cellEsdRefined.fill(0.0f);
    p.volumeEsdRefined = 0;
    if (np < 1 || np > 6) {
        noSolution(run);
        return false;
    }

    for (;;) {
        // 1.
        HKLmrg(run);
        LINidx(run, true);
        // 2.
        if (ds.lines.lineCount < np) {
            noSolution(run);
            return false;
        }
        bool retry = false;
        // 3.
        q.dof = q.nObs - np;
        if (q.dof < 0) retry = true;
        if (!retry && q.dof > 0)
            for (int i = 1; i <= np; ++i) q.rhs[i] = q.normal[packed(np, i, np + 1)];
        // 4.
        std::array<float, 6> x{};
        if (!retry) {
            auto a = unpack<float>(q, np);
            int row = solve(np, a, x);
            if (row != 0) {
                static constexpr fortio::Format kSingular =
                    fortio::layout<"(' SINGULAR NORMAL EQUATION MATRIX - ROW ',I2,' LINEARLY DEPENDENT on PREVIOUS ROWS')">;
                run.files.report.write(kSingular, {int32_t{row}});
                retry = true;
            }
        }
        // 5.
        if (!retry) {
            for (int i = 1; i <= np; ++i) q.solution[i] = x[static_cast<std::size_t>(i - 1)];
            for (std::size_t a = 0; a < 6; ++a)
                q.recipShifts[static_cast<int>(a) + 1] = map[a] != 0 ? q.solution[map[a]] : 0.0f;
            retry = !applyRecipShifts(run);
        }
        if (retry) {
            if (p.cycleNumber >= kMaxCycles) {
                noSolution(run);
                return false;
            }
            if (p.cycleNumber <= p.NCYC || ds.thetaTolerance > p.TOLMN) {
                ds.thetaTolerance = std::max(p.TOLMN, 0.5f * ds.thetaTolerance);
                p.NCYC = 0;
                continue;
            }
            noSolution(run);
            return false;
        }
        // 6. New cell.
        for (int i = 1; i <= 3; ++i) {
            w.sinStar[i] = std::sqrt(1.0f - w.cosStar[i] * w.cosStar[i]);
            float angle = std::acos(w.cosStar[i]) * kMinutesPerRadian;
            q.angleStarShift[i] = angle - w.angleStar[i];
            w.angleStar[i] = angle;
        }
        const float ca = w.cosStar[1], cb = w.cosStar[2], cg = w.cosStar[3];
        const float vStar = w.edgeStar[1] * w.edgeStar[2] * w.edgeStar[3] *
                            std::sqrt(std::max(0.0f, 1.0f - ca * ca + 2.0f * ca * cb * cg - cb * cb - cg * cg));
        q.volumeStarShift = vStar - w.volumeStar;
        w.volumeStar = vStar;
        for (int i = 1; i <= 3; ++i) {
            int j = i % 3 + 1, k = j % 3 + 1;
            float edge = w.edgeStar[j] * w.edgeStar[k] * w.sinStar[i] / vStar;
            q.directShift[i] = edge - w.edge[i];
            w.edge[i] = edge;
            float angle = kRightAngleMinutes, c = 0.0f;
            if (angleFree(ds, i)) {
                c = (w.cosStar[j] * w.cosStar[k] - w.cosStar[i]) / (w.sinStar[j] * w.sinStar[k]);
                angle = std::acos(std::clamp(c, -1.0f, 1.0f)) * kMinutesPerRadian;
            }
            q.directShift[3 + i] = angle - w.angle[i];
            w.angle[i] = angle;
            w.cosAngle[i] = c;
            w.sinAngle[i] = std::sqrt(std::max(0.0f, 1.0f - c * c));
        }
        const float volume = 1.0f / vStar;
        q.volumeShift = volume - w.volume;
        w.volume = volume;
        // 7. Standard error and next tolerance.
        if (q.dof == 0) {
            ds.thetaTolerance = 0.5f * ds.thetaTolerance;
        } else {
            float s = q.sumSq;
            for (int i = 1; i <= np; ++i) s -= q.rhs[i] * q.solution[i];
            q.sumSq = std::max(0.0f, s);
            q.sigmaUnit = std::sqrt(q.sumSq / static_cast<float>(q.dof));
            ds.thetaTolerance = p.toleranceFactor * q.sigmaUnit;
        }
        ds.thetaTolerance = std::clamp(ds.thetaTolerance, p.TOLMN, p.TOLMX);
        // 8. Continue or finish.
        bool finish = false;
        if (p.cycleNumber > p.NCYC) {
            float largest = 0;
            for (int i = 1; i <= np; ++i) largest = std::max(largest, std::fabs(q.solution[i]));
            if (largest < kConvergedShift) {
                finish = true;
            } else if (p.cycleNumber >= kMaxCycles) {
                static constexpr fortio::Format kNotConvergent =
                    fortio::layout<"(' NOT CONVERGENT in 10 CYCLES, ',/,' ****  FINAL LIST USES CELL PARAMETERS from CYCLE 9')">;
                run.files.report.write(kNotConvergent);
                finish = true;
            }
        }
        if (finish) {
            // 10.
            if (q.dof > 0) finalErrors(run);
            LSQprt(run, true);
            return true;
        }
        // 9.
        LSQprt(run, false);
        DSPref(run);
        HKLsrt(run);
    }
}

void LSQprt(Run& run, bool final) {
    DataSet& ds = run.ds;
    PatternState& p = ds.pattern;
    const LeastSquares& q = p.lsq;
    const WorkCell& w = p.workCell;
    const bool shown = ds.control.IPHKL != 2 || final;
    OutputUnit& out = run.files.report;
    auto deg = [](float minutes) { return minutes / 60.0f; };

    static constexpr fortio::Format kCycle = fortio::layout<"(' CYCLE',I3,3X,A68,/,4X,A2,'Theta TOLERANCE = ',F9.5)">;
    static constexpr fortio::Format kResidual =
        fortio::layout<"(' LARGEST RESIDUAL reduced to UNIT WEIGHT',F9.5,3X,'for OBS',I4,/,' STANDARD ERROR UNIT WT for OBS',F9.5,3X,'with DEGREES of FREEDOM',I4)">;
    static constexpr fortio::Format kHeader = fortio::layout<"(/,6X,'A',10X,'B',10X,'C',8X,'Alpha',6X,'Beta',7X,'Gamma',6X,'VOLUME')">;
    static constexpr fortio::Format kRecip = fortio::layout<"(' RECIPROCAL CELL',/,1X,3E11.5,3F11.4,E11.6)">;
    static constexpr fortio::Format kRecipEsd = fortio::layout<"(' R C STNDRD ERRS',/,1X,3E11.5,3F11.4)">;
    static constexpr fortio::Format kRecipShift = fortio::layout<"(' R C CORRECTIONS',/,1X,3E11.5,3F11.4,E11.6)">;
    static constexpr fortio::Format kDirect = fortio::layout<"(' DIRECT CELL',/,1X,3F11.6,3F11.4,F11.6)">;
    static constexpr fortio::Format kDirectEsd = fortio::layout<"(' D C STNDRD ERRS',/,1X,3F11.6,3F11.4,F11.6)">;
    static constexpr fortio::Format kDirectShift = fortio::layout<"(' D C CORRECTIONS',/,1X,3F11.6,3F11.4,F11.6)">;
    static constexpr fortio::Format kVcovHeader = fortio::layout<"(/,' DIRECT CELL VARIANCE-COVARIANCE MATRIX',T76,'ROW')">;
    static constexpr fortio::Format kVcovRow = fortio::layout<"(1X,6E12.6,I6)">;
    static constexpr fortio::Format kCorrHeader = fortio::layout<"(/,' DIRECT CELL    CORRELATION      MATRIX',T76,'ROW')">;
    static constexpr fortio::Format kCorrRow = fortio::layout<"(1X,6F12.6,I6)">;

    if (shown) {
        out.write(kCycle, {p.cycleNumber, p.title, "2-", 2.0f * ds.thetaTolerance});
        out.write(kResidual, {-2.0f * q.maxResid, q.maxResidObs, 2.0f * q.sigmaUnit, q.dof});
        out.write(kHeader);
        out.write(kRecip, {w.edgeStar[1], w.edgeStar[2], w.edgeStar[3], deg(w.angleStar[1]), deg(w.angleStar[2]),
                           deg(w.angleStar[3]), w.volumeStar});
    }
    if (final)
        out.write(kRecipEsd, {q.recipEsd[1], q.recipEsd[2], q.recipEsd[3], deg(q.recipEsd[4]), deg(q.recipEsd[5]),
                              deg(q.recipEsd[6])});
    if (shown) {
        out.write(kRecipShift, {q.recipShifts[1], q.recipShifts[2], q.recipShifts[3], deg(q.angleStarShift[1]),
                                deg(q.angleStarShift[2]), deg(q.angleStarShift[3]), q.volumeStarShift});
        out.write(kDirect, {w.edge[1], w.edge[2], w.edge[3], deg(w.angle[1]), deg(w.angle[2]), deg(w.angle[3]), w.volume});
    }
    if (final)
        out.write(kDirectEsd, {p.cellEsdRefined[1], p.cellEsdRefined[2], p.cellEsdRefined[3], p.cellEsdRefined[4],
                               p.cellEsdRefined[5], p.cellEsdRefined[6], p.volumeEsdRefined});
    if (shown)
        out.write(kDirectShift, {q.directShift[1], q.directShift[2], q.directShift[3], deg(q.directShift[4]),
                                 deg(q.directShift[5]), deg(q.directShift[6]), q.volumeShift});
    if (final && ds.control.IPHKL == 0) {
        out.write(kVcovHeader);
        for (int i = 0; i < 6; ++i) {
            const auto& r = q.directVcov[static_cast<std::size_t>(i)];
            out.write(kVcovRow, {r[0], r[1], r[2], r[3], r[4], r[5], int32_t{i + 1}});
        }
    }
    if (final && ds.control.IPHKL != 2) {
        out.write(kCorrHeader);
        std::array<float, 6> s{};
        for (std::size_t i = 0; i < 6; ++i) {
            const float v = q.directVcov[i][i];
            s[i] = v > 1.0e-15f ? std::sqrt(v) : 1.0f;
        }
        for (std::size_t i = 0; i < 6; ++i) {
            fortio::Items row;
            for (std::size_t j = 0; j < 6; ++j) row.emplace_back(q.directVcov[i][j] / (s[i] * s[j]));
            row.emplace_back(static_cast<int32_t>(i + 1));
            out.write(kCorrRow, row);
        }
    }
}

}  // namespace telworn

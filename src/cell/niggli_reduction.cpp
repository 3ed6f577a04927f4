#include "cell/niggli_reduction.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "cell/cell_transformation.hpp"
#include "math/matrix3.hpp"

namespace telworn {

namespace {

// The reduction works on the reduced form in double throughout (see ReducedForm in cell_state.hpp
// for why); the cell it leaves is rounded once to REALs by CELLtr.
constexpr double kDegreesPerRadian = 57.29578;
// A cross term whose angle is this close to 90 degrees is exactly 0: the input cell's right
// angles come back from the transformation a few 1.0E-7 degrees off.
constexpr double kRightAngleTolDeg = 1.0e-4;
// Tolerance of the Niggli conditions, used both relative and absolute (square angstroms).
constexpr double kNiggliTol = 5.0e-4;
// Type-2 repairs c' = a + b + c in one reduction.
constexpr int kMaxTypeTwoRepairs = 2;

// Metric term (i, j) of the form: 1 a, 2 b, 3 c; (1,1) A, (2,2) B, (3,3) C, (2,3) D, (1,3) E, (1,2) F.
double& term(ReducedForm& f, int i, int j) {
    if (i > j) std::swap(i, j);
    if (i == j) return i == 1 ? f.A : i == 2 ? f.B : f.C;
    if (i == 2) return f.D;            // (2,3)
    return j == 3 ? f.E : f.F;         // (1,3), (1,2)
}

// An elementary step: the new axes S in terms of the current ones, recorded in M.
void record(CellState& cs, const Matrix3& S) { cs.transformMatrix = MATprd(S, cs.transformMatrix); }

// The multiple n of a step x + n·y with cross term X and search term Y, as the unit-step search
// chooses it. The search moves from 0 towards -X/Y while |X + n·Y| does not grow, so it stops at
// the whole number nearest to -X/Y, of two equally near the one further from 0: n =
// -sign(X)·floor(|X|/Y + 1/2), taken in one step. The search's own comparisons then settle a tie
// that the rounding of |X|/Y may have moved by one.
double chooseMultiple(double X, double Y) {
    if (!(Y > 0.0) || !std::isfinite(X) || !std::isfinite(Y)) return 0.0;
    const double s = X < 0.0 ? 1.0 : -1.0;
    double n = s * std::floor(std::fabs(X) / Y + 0.5);
    if (!std::isfinite(n)) return 0.0;
    auto accepted = [&](double from, double to) { return std::fabs(X + to * Y) <= std::fabs(X + from * Y); };
    if (accepted(n, n + s)) n += s;
    else if (n != 0.0 && !accepted(n - s, n)) n -= s;
    return n;
}

// Step x := x + n·y of the pair reduction (x, y axis numbers 1..3), n chosen by the search.
void pairStep(CellState& cs, int x, int y) {
    ReducedForm& f = cs.reducedForm;
    const int z = 6 - x - y;
    const double X = term(f, x, y), Y = term(f, y, y);
    const double n = chooseMultiple(X, Y);
    const double xx = term(f, x, x), xz = term(f, x, z), yz = term(f, y, z);
    term(f, x, x) = xx + 2.0 * n * X + n * n * Y;
    term(f, x, y) = X + n * Y;
    term(f, x, z) = xz + n * yz;
    Matrix3 S = Matrix3::identity();
    S(x, y) = static_cast<float>(n);
    record(cs, S);
}

// One round of the pair reduction: the first pair whose cross term is more than half the square
// of one of its edges is reduced both ways. False when no pair needed it.
bool pairRound(CellState& cs) {
    const ReducedForm& f = cs.reducedForm;
    auto exceeds = [](double cross, double square) { return 2.0 * std::fabs(cross) > square; };
    bool stepped = false;
    if ((exceeds(f.D, f.B) || exceeds(f.D, f.C)) && f.D != 0.0) {
        pairStep(cs, 3, 2);  // c + n·b
        stepped = true;
        if (f.D != 0.0) {
            pairStep(cs, 2, 3);  // b + n·c
            return true;
        }
        // D is 0: on with the ac pair in the same round.
    }
    if (exceeds(f.E, f.A) || exceeds(f.E, f.C)) {
        pairStep(cs, 3, 1);  // c + n·a
        pairStep(cs, 1, 3);  // a + n·c
        return true;
    }
    if (exceeds(f.F, f.A) || exceeds(f.F, f.B)) {
        pairStep(cs, 2, 1);  // b + n·a
        pairStep(cs, 1, 2);  // a + n·b
        return true;
    }
    return stepped;
}

// Every pair of the form reduced, up to the tolerance of the Niggli conditions.
bool pairsReduced(const ReducedForm& f) {
    auto within = [](double cross, double square) { return 2.0 * std::fabs(cross) <= square * (1.0 + kNiggliTol); };
    return within(f.D, f.B) && within(f.D, f.C) && within(f.E, f.A) && within(f.E, f.C) && within(f.F, f.A) &&
           within(f.F, f.B);
}

// New axes that are the old ones permuted with signs (rows of S each one ±unit vector): the
// form follows exactly, G' = S·G·S^T.
void signedPermutation(CellState& cs, const Matrix3& S) {
    ReducedForm& f = cs.reducedForm;
    ReducedForm old = f;
    for (int i = 1; i <= 3; ++i)
        for (int j = i; j <= 3; ++j) {
            double sum = 0.0;
            for (int k = 1; k <= 3; ++k)
                for (int l = 1; l <= 3; ++l) sum += static_cast<double>(S(i, k)) * S(j, l) * term(old, k, l);
            term(f, i, j) = sum;
        }
    record(cs, S);
}

// 3. Edges in the order a <= b <= c, right-handed; equal edges are never exchanged.
void orderEdges(CellState& cs) {
    const ReducedForm& f = cs.reducedForm;
    const double a = std::sqrt(f.A), b = std::sqrt(f.B), c = std::sqrt(f.C);
    Matrix3 S;
    if (a > b && a > c && b > c)
        S = Matrix3::rows({0, 0, 1, 0, 1, 0, -1, 0, 0});
    else if (a > b && a > c)
        S = Matrix3::rows({0, 1, 0, 0, 0, 1, 1, 0, 0});
    else if (a > b)
        S = Matrix3::rows({0, 1, 0, 1, 0, 0, 0, 0, -1});
    else if (a > c)
        S = Matrix3::rows({0, 0, 1, 1, 0, 0, 0, 1, 0});
    else if (b > c)
        S = Matrix3::rows({1, 0, 0, 0, 0, 1, 0, -1, 0});
    else
        return;
    signedPermutation(cs, S);
}

bool typeTwoNeedsRepair(const ReducedForm& f) {
    return f.A + f.B < 2.0 * (std::fabs(f.D) + std::fabs(f.E) + std::fabs(f.F));
}

}  // namespace

void REDUCE(Run& run) {
    CellState& cs = run.ds.cell;
    ReducedForm& f = cs.reducedForm;

    // 1. The form of the cell that the last CELLtr made, from the input cell and M in double;
    // right angles give exactly 0.
    const std::array<double, 6> G = transformedMetric(run.ds, cs.transformMatrix);
    auto cross = [](double term, double square1, double square2) {
        const double cosine = std::clamp(term / std::sqrt(square1 * square2), -1.0, 1.0);
        return std::fabs(std::acos(cosine) * kDegreesPerRadian - 90.0) < kRightAngleTolDeg ? 0.0 : term;
    };
    f.A = G[0];
    f.B = G[1];
    f.C = G[2];
    f.D = cross(G[5], G[1], G[2]);
    f.E = cross(G[4], G[0], G[2]);
    f.F = cross(G[3], G[0], G[1]);
    f.type = 0;

    // 2. Pair reduction. A round that reduces a pair shortens one of its edges, so the sum of the
    // squares falls with every round, and the rounds go on while it falls: a long edge over two
    // nearly parallel short ones takes one round for each length of their difference along it,
    // thousands of rounds. Only rounding can stop the fall: a round after which the sum has not
    // fallen is taken back and ends the stage, which fails when a pair is still unreduced.
    double squares = f.A + f.B + f.C;
    for (;;) {
        const ReducedForm before = f;
        const Matrix3 beforeMatrix = cs.transformMatrix;
        if (!pairRound(cs)) break;
        const double now = f.A + f.B + f.C;
        if (now < squares) {
            squares = now;
            continue;
        }
        f = before;
        cs.transformMatrix = beforeMatrix;
        if (!pairsReduced(f)) {
            run.error(41, "REDUCE");
            return;
        }
        break;
    }

    // 3-5. Ordering and signs; a type-2 form with a + b + c shorter than c takes it as c.
    for (int repairs = 0;;) {
        orderEdges(cs);
        NORM(run);
        if (f.type != 2 || repairs == kMaxTypeTwoRepairs || !typeTwoNeedsRepair(f)) break;
        ++repairs;
        const double A = f.A, B = f.B, C = f.C, D = f.D, E = f.E, F = f.F;
        f.C = A + B + C + 2.0 * D + 2.0 * E + 2.0 * F;
        f.D = D + F + B;
        f.E = E + A + F;
        record(cs, Matrix3::rows({1, 0, 0, 0, 1, 0, 1, 1, 1}));
    }

    // 6. The main conditions.
    NIGGLI(run);

    // 7. The special conditions, repaired one transformation at a time.
    for (int applied = 0;;) {
        NORM(run);
        NIGGLI(run);
        if (cs.reductionControl.done == 1) return;
        const int32_t k = cs.reductionControl.transformationNumber;
        if (k < 1 || k > 9) {
            run.error(41, "REDUCE");
            return;
        }
        NIGtrn(run, k);
        if (++applied == kMaxSpecialTransformations) {
            run.error(41, "REDUCE");
            return;
        }
    }
}

void NORM(Run& run) {
    CellState& cs = run.ds.cell;
    ReducedForm& f = cs.reducedForm;
    const double tau = cs.reductionControl.cosineTolerance;
    f.type = 0;
    const double a = std::sqrt(f.A), b = std::sqrt(f.B), c = std::sqrt(f.C);
    const double cosines[3] = {f.D / (b * c), f.E / (a * c), f.F / (a * b)};
    // Sign of each cosine: 0 zero, 1 positive, -1 negative, 9 none (not a number).
    int sign[3];
    int zeros = 0, positives = 0, unclassified = 0;
    for (int i = 0; i < 3; ++i) {
        const double x = cosines[i];
        sign[i] = std::fabs(x) <= tau ? 0 : x > tau ? 1 : x < -tau ? -1 : 9;
        zeros += sign[i] == 0;
        positives += sign[i] == 1;
        unclassified += sign[i] == 9;
    }
    auto flip = [&](int s1, int s2, int s3) {
        Matrix3 S = Matrix3::rows({static_cast<float>(s1), 0, 0, 0, static_cast<float>(s2), 0, 0, 0,
                                   static_cast<float>(s3)});
        record(cs, S);
    };
    auto setSigns = [&](bool positive) {
        f.D = positive ? std::fabs(f.D) : -std::fabs(f.D);
        f.E = positive ? std::fabs(f.E) : -std::fabs(f.E);
        f.F = positive ? std::fabs(f.F) : -std::fabs(f.F);
    };
    if (unclassified == 0 && zeros == 0) {
        if (positives == 3) {
            f.type = 1;
        } else if (positives == 0) {
            f.type = 2;
        } else {
            const bool d = sign[0] == 1, e = sign[1] == 1, ff = sign[2] == 1;
            if (positives == 1) {
                if (d) flip(1, -1, -1);
                else if (e) flip(-1, 1, -1);
                else flip(-1, -1, 1);
                f.type = 1;
            } else {
                if (d && e) flip(-1, -1, 1);
                else if (d && ff) flip(-1, 1, -1);
                else flip(1, -1, -1);
                f.type = 2;
            }
            setSigns(f.type == 1);
        }
    } else if (unclassified == 0) {
        f.type = 2;
        if (positives > 0) {
            const int s1 = sign[0], s2 = sign[1], s3 = sign[2];
            auto is = [&](int x, int y, int z) { return s1 == x && s2 == y && s3 == z; };
            if (is(0, 1, 1) || is(0, 1, 0) || is(-1, 1, 0) || is(-1, 0, 1))
                flip(1, -1, -1);
            else if (is(1, 0, 1) || is(0, 0, 1) || is(1, -1, 0) || is(0, -1, 1))
                flip(-1, 1, -1);
            else  // (+ + 0), (+ 0 0), (+ 0 -), (0 + -)
                flip(-1, -1, 1);
            setSigns(false);
        }
    }
    if (f.type == 0) run.error(39, "NORM");
}

void NIGGLI(Run& run) {
    CellState& cs = run.ds.cell;
    ReductionControl& rc = cs.reductionControl;
    const ReducedForm& f = cs.reducedForm;
    const double t = kNiggliTol;
    const double A = f.A, B = f.B, C = f.C, D = f.D, E = f.E, F = f.F;
    const double aD = std::fabs(D), aE = std::fabs(E), aF = std::fabs(F);
    rc.transformationNumber = 0;
    rc.done = 0;

    if (rc.mainConditionsTested != 1 || f.type == 0) {
        bool hold = A <= B + t && B <= C + t && 2.0 * aD <= B + t && 2.0 * aE <= A + t && 2.0 * aF <= A + t;
        if (f.type != 1) hold = hold && A + B + t >= 2.0 * (aD + aE + aF);
        rc.mainConditionsTested = 1;
        rc.cosineTolerance = kCosineZeroTol;
        if (!hold) run.error(38, "NIGGLI");
        return;
    }

    int32_t k = 0;
    if (f.type == 1) {
        if (std::fabs(A - B) / A <= t && D > E + t) k = 1;
        else if (std::fabs(B - C) / B <= t && E > F + t) k = 2;
        else if (std::fabs(2.0 * D - B) / B <= t && F > 2.0 * E + t) k = 3;
        else if (std::fabs(2.0 * E - A) / A <= t && F > 2.0 * D + t) k = 4;
        else if (std::fabs(2.0 * F - A) / A <= t && E > 2.0 * D + t) k = 5;
    } else {
        // A cross term that NORM has just counted as zero (its cosine within the cosine
        // tolerance) is zero here as well. Tested by its size alone, a term such as F = 8.6E-4
        // with ab = 87 (cosine 1.0E-5) asked for transformation 6, whose type-1 result NORM typed
        // back to type 2: the same transformation again, twenty times, error 41 and a cell
        // twisted away from the reduced one.
        auto nonZero = [&](double term, double square1, double square2) {
            return std::fabs(term) > t && std::fabs(term) / std::sqrt(square1 * square2) > rc.cosineTolerance;
        };
        if (std::fabs(A - B) / A <= t && aD > aE + t) k = 1;
        else if (std::fabs(B - C) / B <= t && aE > aF + t) k = 2;
        else if (std::fabs(2.0 * aD - B) / B <= t && nonZero(F, A, B)) k = 6;
        else if (std::fabs(2.0 * aE - A) / A <= t && nonZero(F, A, B)) k = 7;
        else if (std::fabs(2.0 * aF - A) / A <= t && nonZero(E, A, C)) k = 8;
        else if (std::fabs(A + B - 2.0 * (aD + aE + aF)) / (A + B) <= t && A > 2.0 * aE + aF + t) k = 9;
    }
    rc.transformationNumber = k;
    if (k == 0) rc.done = 1;
}

void NIGtrn(Run& run, int32_t k) {
    CellState& cs = run.ds.cell;
    ReducedForm& f = cs.reducedForm;
    const double d = f.D, e = f.E, ff = f.F;
    const double ad = std::fabs(d), ae = std::fabs(e), af = std::fabs(ff);
    double D = d, E = e, F = ff;
    Matrix3 S;
    switch (k) {
    case 1: S = Matrix3::rows({0, -1, 0, -1, 0, 0, 0, 0, -1}); D = e; E = d; break;   // -b, -a, -c
    case 2: S = Matrix3::rows({-1, 0, 0, 0, 0, -1, 0, -1, 0}); E = ff; F = e; break;  // -a, -c, -b
    case 3: S = Matrix3::rows({-1, 0, 0, 0, -1, 0, 0, -1, 1}); E = ff - e; break;     // -a, -b, c - b
    case 4: S = Matrix3::rows({-1, 0, 0, 0, -1, 0, -1, 0, 1}); D = ff - d; break;     // -a, -b, c - a
    case 5: S = Matrix3::rows({-1, 0, 0, -1, 1, 0, 0, 0, -1}); D = e - d; break;      // -a, b - a, -c
    case 6: S = Matrix3::rows({1, 0, 0, 0, -1, 0, 0, -1, -1}); D = ad; E = ae + af; F = af; break;  // a, -b, -b - c
    case 7: S = Matrix3::rows({-1, 0, 0, 0, 1, 0, -1, 0, -1}); D = ad + af; E = ae; F = af; break;  // -a, b, -a - c
    case 8: S = Matrix3::rows({-1, 0, 0, -1, -1, 0, 0, 0, 1}); D = ad + ae; E = ae; F = af; break;  // -a, -a - b, c
    case 9: S = Matrix3::rows({-1, 0, 0, 0, -1, 0, 1, 1, 1});  // -a, -b, a + b + c
        D = ad + af - f.B;
        E = ae + af - f.A;
        break;
    default: return;
    }
    f.D = D;
    f.E = E;
    f.F = F;
    record(cs, S);
}

}  // namespace telworn

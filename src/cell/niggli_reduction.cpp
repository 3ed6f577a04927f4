#include "cell/niggli_reduction.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "cell/cell_transformation.hpp"
#include "math/matrix3.hpp"

namespace telworn {

namespace {

// The reduction works on the reduced form in double throughout (see ReducedForm in cell_state.hpp
// for why); the cell it leaves is rounded once to REALs by CELLtr.

// Type-2 repairs c' = a + b + c in one reduction.
constexpr int kMaxTypeTwoRepairs = 2;

// Tenfold narrowings of the tolerance when no cell meets the special conditions within it.
constexpr int kMaxToleranceNarrowings = 3;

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
bool pairsReduced(const ReducedForm& f, double eps) {
    auto within = [eps](double cross, double square) { return 2.0 * std::fabs(cross) <= square + eps; };
    return within(f.D, f.B) && within(f.D, f.C) && within(f.E, f.A) && within(f.E, f.C) && within(f.F, f.A) &&
           within(f.F, f.B);
}

// New axes S (rows of small whole numbers) in terms of the current ones: the whole form
// follows, G' = S·G·S^T, so that A, B and C stay the squares of the edges the axes have.
void transformForm(CellState& cs, const Matrix3& S) {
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
    transformForm(cs, S);
}

// Volume squared of the form: the determinant of the metric.
double volumeSquared(const ReducedForm& f) {
    return f.A * f.B * f.C + 2.0 * f.D * f.E * f.F - f.A * f.D * f.D - f.B * f.E * f.E - f.C * f.F * f.F;
}

bool typeTwoNeedsRepair(const ReducedForm& f) {
    return f.A + f.B < 2.0 * (std::fabs(f.D) + std::fabs(f.E) + std::fabs(f.F));
}

// The same form up to the rounding of a few exact steps.
bool sameForm(const ReducedForm& x, const ReducedForm& y) {
    const double scale = 1.0e-12 * (std::fabs(x.A) + std::fabs(x.B) + std::fabs(x.C));
    return x.type == y.type && std::fabs(x.A - y.A) <= scale && std::fabs(x.B - y.B) <= scale &&
           std::fabs(x.C - y.C) <= scale && std::fabs(x.D - y.D) <= scale && std::fabs(x.E - y.E) <= scale &&
           std::fabs(x.F - y.F) <= scale;
}

// A cell of the lattice that meets every condition, searched for among the cells whose axes are
// sums and differences of the current axes (where the repairs cycle, the current cell is reduced
// up to the tolerance, and the short vectors of such a cell have coefficients -1, 0 or 1). The
// axes are taken in a fixed order, the current ones first, and only vectors no longer than the
// current c; the first cell that meets the conditions is kept, true then. Otherwise the form and
// matrix are as they were.
bool searchReducedCell(Run& run) {
    CellState& cs = run.ds.cell;
    const double eps = cs.reductionControl.niggliTolerance;
    const ReducedForm saved = cs.reducedForm;
    const Matrix3 savedMatrix = cs.transformMatrix;
    const ReductionControl savedControl = cs.reductionControl;
    // The vectors, fewest nonzero coefficients first, and their squares.
    struct Vector {
        int v[3];
        double square;
    };
    std::vector<Vector> vectors;
    for (int nonzero = 1; nonzero <= 3; ++nonzero)
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j)
                for (int k = -1; k <= 1; ++k) {
                    if ((i != 0) + (j != 0) + (k != 0) != nonzero) continue;
                    const int v[3] = {i, j, k};
                    double square = 0.0;
                    for (int x = 1; x <= 3; ++x)
                        for (int y = 1; y <= 3; ++y) square += v[x - 1] * v[y - 1] * term(cs.reducedForm, x, y);
                    if (square <= saved.C + eps) vectors.push_back({{i, j, k}, square});
                }
    for (const Vector& u : vectors)
        for (const Vector& v : vectors) {
            if (v.square + eps < u.square) continue;  // a <= b within the tolerance
            for (const Vector& w : vectors) {
                if (w.square + eps < v.square) continue;
                const int det = u.v[0] * (v.v[1] * w.v[2] - v.v[2] * w.v[1]) -
                                u.v[1] * (v.v[0] * w.v[2] - v.v[2] * w.v[0]) +
                                u.v[2] * (v.v[0] * w.v[1] - v.v[1] * w.v[0]);
                if (det != 1) continue;
                const Matrix3 S = Matrix3::rows({static_cast<float>(u.v[0]), static_cast<float>(u.v[1]),
                                                 static_cast<float>(u.v[2]), static_cast<float>(v.v[0]),
                                                 static_cast<float>(v.v[1]), static_cast<float>(v.v[2]),
                                                 static_cast<float>(w.v[0]), static_cast<float>(w.v[1]),
                                                 static_cast<float>(w.v[2])});
                transformForm(cs, S);
                NORM(run);
                if (cs.reducedForm.type != 0) NIGGLI(run);
                if (cs.reducedForm.type != 0 && cs.reductionControl.done == 1) return true;
                cs.reducedForm = saved;
                cs.transformMatrix = savedMatrix;
                cs.reductionControl = savedControl;
            }
        }
    return false;
}

enum class SpecialConditions { met, cycled, failed };

// The special conditions repaired one transformation at a time, at the tolerance in the control
// block: met; cycled when no cell the repairs or the search reach meets them; failed when the
// form cannot be typed.
SpecialConditions repairSpecialConditions(Run& run) {
    CellState& cs = run.ds.cell;
    ReducedForm& f = cs.reducedForm;
    ReducedForm twoBack{}, oneBack{};
    for (int applied = 0;;) {
        NORM(run);
        NIGGLI(run);
        if (cs.reductionControl.done == 1) return SpecialConditions::met;
        const int32_t k = cs.reductionControl.transformationNumber;
        if (k < 1 || k > 9) return SpecialConditions::failed;
        auto searched = [&] { return searchReducedCell(run) ? SpecialConditions::met : SpecialConditions::cycled; };
        // Two cells that the tolerance both refuses can take each other's place for ever: a
        // hexagonal-like cell with 2|F| = A and E just beyond the tolerance becomes, by b' = -a - b,
        // one whose D falls within it, counted as zero, typed back; near a centred orthorhombic
        // lattice the repairs of a right angle and of 2|F| = A undo each other. Another cell of the
        // lattice may still meet every condition: it is searched for.
        if (applied >= 2 && sameForm(f, twoBack)) return searched();
        twoBack = oneBack;
        oneBack = f;
        NIGtrn(run, k);
        if (++applied == kMaxSpecialTransformations) return searched();
    }
}

}  // namespace

void REDUCE(Run& run) {
    CellState& cs = run.ds.cell;
    ReducedForm& f = cs.reducedForm;

    // 1. The form of the cell that the last CELLtr made, from the input cell and M in double.
    // A near right angle keeps its small cross term: the tolerance of the conditions counts it as
    // zero, and a term set to 0 here would make the form another lattice than its axes span, by
    // a term that the long steps of a skew or long cell multiply past the tolerance (90.0001
    // degrees between edges of 12 and 18 A ended 0.002 A^2 away from the cell of the axes).
    const std::array<double, 6> G = transformedMetric(run.ds, cs.transformMatrix);
    f.A = G[0];
    f.B = G[1];
    f.C = G[2];
    f.D = G[5];
    f.E = G[4];
    f.F = G[3];
    f.type = 0;
    // The volume is the same for every cell of the lattice: one tolerance for the whole reduction,
    // from the cell the pair reduction leaves. The determinant of a long skew form cancels its
    // products of 10^19 to 10^13 and lost a few per cent of the volume, while the pairs reduced
    // it is a difference of terms of its own size.
    auto setTolerance = [&] {
        cs.reductionControl.niggliTolerance = niggliTolerance(std::sqrt(std::max(0.0, volumeSquared(f))));
    };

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
        setTolerance();
        if (!pairsReduced(f, cs.reductionControl.niggliTolerance)) {
            run.error(41, "REDUCE");
            return;
        }
        break;
    }
    setTolerance();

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

    // 7. The special conditions. Near a lattice of higher symmetry there may be no cell at all
    // that meets every condition within the tolerance, since the conditions are not monotonic in
    // it: two terms equal within it bring a condition on two others. Near cubic F (edges and
    // angles changed by about the tolerance) each cell of 60 degrees has an edge or a cross term
    // just beyond it where a condition asks for equality, and each cell of 90 and 120 degrees the
    // cross term of its right angle just beyond it, so that the repairs turn every cell into
    // another; near some centred orthorhombic, tetragonal I and hexagonal lattices a right angle
    // and an equality of an edge with twice a cross term do the same.
    // (For such lattices every cell with axes -1, 0, 1 times those of a reduced cell has been
    // tried: none meets the conditions at 1.0E-4 A times the cube root of the volume, and the
    // Krivy-Gruber reduction at that tolerance cycles too.) When the repairs and the search
    // find no cell, the tolerance is narrowed tenfold and the special conditions taken again from
    // the cell the main conditions left; the tolerance that served is kept in the control block
    // and in the record of the reduced cell, which is reduced within it.
    const ReducedForm afterMain = f;
    const Matrix3 afterMainMatrix = cs.transformMatrix;
    const ReductionControl afterMainControl = cs.reductionControl;
    double tolerance = afterMainControl.niggliTolerance;
    for (int narrowed = 0;; ++narrowed) {
        const SpecialConditions outcome = repairSpecialConditions(run);
        if (outcome == SpecialConditions::met) return;
        if (outcome == SpecialConditions::failed || narrowed == kMaxToleranceNarrowings) break;
        tolerance /= 10.0;
        f = afterMain;
        cs.transformMatrix = afterMainMatrix;
        cs.reductionControl = afterMainControl;
        cs.reductionControl.niggliTolerance = tolerance;
    }
    run.error(41, "REDUCE");
}

void NORM(Run& run) {
    CellState& cs = run.ds.cell;
    ReducedForm& f = cs.reducedForm;
    const ReductionControl& rc = cs.reductionControl;
    const double tau = rc.cosineTolerance;
    f.type = 0;
    const double a = std::sqrt(f.A), b = std::sqrt(f.B), c = std::sqrt(f.C);
    const double cosines[3] = {f.D / (b * c), f.E / (a * c), f.F / (a * b)};
    const double terms[3] = {f.D, f.E, f.F};
    // Sign of each cosine: 0 zero, 1 positive, -1 negative, 9 none (not a number). Once the
    // main conditions have been tested, a term is zero as the Niggli conditions count it (within
    // their tolerance), so that the type and the conditions read the form alike.
    int sign[3];
    int zeros = 0, positives = 0, unclassified = 0;
    for (int i = 0; i < 3; ++i) {
        const double x = cosines[i];
        const bool zero = rc.mainConditionsTested == 1 ? crossTermIsZero(terms[i], rc.niggliTolerance)
                                                       : std::fabs(x) <= tau;
        sign[i] = zero ? 0 : x > 0.0 ? 1 : x < 0.0 ? -1 : 9;
        zeros += sign[i] == 0;
        positives += sign[i] == 1;
        unclassified += sign[i] == 9;
    }
    // Two axes change sign; the form follows them exactly, so that a term counted as zero keeps
    // the sign its axes give it (set to minus its size, it would be another lattice's by twice
    // the term, and the steps that follow would carry that on).
    auto flip = [&](int s1, int s2, int s3) {
        transformForm(cs, Matrix3::rows({static_cast<float>(s1), 0, 0, 0, static_cast<float>(s2), 0, 0, 0,
                                         static_cast<float>(s3)}));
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
        }
    }
    if (f.type == 0) run.error(39, "NORM");
}

void NIGGLI(Run& run) {
    CellState& cs = run.ds.cell;
    ReductionControl& rc = cs.reductionControl;
    const ReducedForm& f = cs.reducedForm;
    // Every condition in the terms A, B, C, d = 2D, e = 2E, f = 2F with one tolerance: x exceeds y
    // when x > y + eps, x equals y when neither exceeds the other. A condition that holds only
    // within the tolerance is then repaired or accepted the same way wherever it is tested.
    const double eps = rc.niggliTolerance;
    auto gt = [eps](double x, double y) { return x > y + eps; };
    auto eq = [eps](double x, double y) { return std::fabs(x - y) <= eps; };
    const double A = f.A, B = f.B, C = f.C, d = 2.0 * f.D, e = 2.0 * f.E, ff = 2.0 * f.F;
    const double ad = std::fabs(d), ae = std::fabs(e), af = std::fabs(ff);
    rc.transformationNumber = 0;
    rc.done = 0;

    if (rc.mainConditionsTested != 1 || f.type == 0) {
        bool hold = std::isfinite(A + B + C + d + e + ff + eps) && !gt(A, B) && !gt(B, C) && !gt(ad, B) &&
                    !gt(ae, A) && !gt(af, A);
        if (f.type != 1) hold = hold && !gt(0.0, A + B + d + e + ff);
        rc.mainConditionsTested = 1;
        rc.cosineTolerance = kCosineZeroTol;
        if (!hold) run.error(38, "NIGGLI");
        return;
    }

    // The first condition that fails, in the order of the transformations that repair it; a
    // main condition that a transformation has broken is repaired by the same transformation
    // as the special condition of its boundary.
    int32_t k = 0;
    if (gt(A, B) || (eq(A, B) && gt(ad, ae))) k = 1;
    else if (gt(B, C) || (eq(B, C) && gt(ae, af))) k = 2;
    else if (f.type == 1) {
        if (gt(ad, B) || (eq(d, B) && gt(ff, 2.0 * e))) k = 3;
        else if (gt(ae, A) || (eq(e, A) && gt(ff, 2.0 * d))) k = 4;
        else if (gt(af, A) || (eq(ff, A) && gt(e, 2.0 * d))) k = 5;
    } else {
        const double s = A + B + d + e + ff;
        if (gt(ad, B) || (eq(d, -B) && !eq(ff, 0.0))) k = 6;
        else if (gt(ae, A) || (eq(e, -A) && !eq(ff, 0.0))) k = 7;
        else if (gt(af, A) || (eq(ff, -A) && !eq(e, 0.0))) k = 8;
        else if (gt(0.0, s) || (eq(s, 0.0) && gt(2.0 * A + 2.0 * e + ff, 0.0))) k = 9;
    }
    rc.transformationNumber = k;
    if (k == 0) rc.done = 1;
}

void NIGtrn(Run& run, int32_t k) {
    CellState& cs = run.ds.cell;
    Matrix3 S;
    switch (k) {
    case 1: S = Matrix3::rows({0, -1, 0, -1, 0, 0, 0, 0, -1}); break;   // -b, -a, -c
    case 2: S = Matrix3::rows({-1, 0, 0, 0, 0, -1, 0, -1, 0}); break;   // -a, -c, -b
    case 3: S = Matrix3::rows({-1, 0, 0, 0, -1, 0, 0, -1, 1}); break;   // -a, -b, c - b
    case 4: S = Matrix3::rows({-1, 0, 0, 0, -1, 0, -1, 0, 1}); break;   // -a, -b, c - a
    case 5: S = Matrix3::rows({-1, 0, 0, -1, 1, 0, 0, 0, -1}); break;   // -a, b - a, -c
    case 6: S = Matrix3::rows({1, 0, 0, 0, -1, 0, 0, -1, -1}); break;   // a, -b, -b - c
    case 7: S = Matrix3::rows({-1, 0, 0, 0, 1, 0, -1, 0, -1}); break;   // -a, b, -a - c
    case 8: S = Matrix3::rows({-1, 0, 0, -1, -1, 0, 0, 0, 1}); break;   // -a, -a - b, c
    case 9: S = Matrix3::rows({-1, 0, 0, 0, -1, 0, 1, 1, 1}); break;    // -a, -b, a + b + c
    default: return;
    }
    // The whole form follows the new axes: an equality of a special condition holds only within
    // the tolerance, and A, B, C taken as unchanged would drift from the edges the axes have.
    transformForm(cs, S);
}

double niggliTolerance(double volume) { return kNiggliToleranceLength * std::cbrt(std::max(0.0, volume)); }

bool crossTermIsZero(double term, double tolerance) { return std::fabs(2.0 * term) <= tolerance; }

}  // namespace telworn

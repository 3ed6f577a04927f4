// Niggli reduction of the reduced form, the special transformations and the errors of the reduction.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cell/cell_checks.hpp"
#include "cell/cell_transformation.hpp"
#include "math/matrix3.hpp"
#include "cell/niggli_reduction.hpp"
#include "cell_fixture.hpp"

namespace telworn {
namespace {

using testing::punchCell;
using testing::TestRun;

// Reduces the completed input cell after `start` (the cell to primitive matrix), as the
// reduction driver's first phase does.
void reduce(TestRun& t, char system, const testing::PunchedCell& cell, const Matrix3& start = Matrix3::identity()) {
    punchCell(t.ds, system, cell);
    ASSERT_TRUE(CELLck(t.run)) << t.reportText();
    t.ds.cell.transformMatrix = start;
    CELLtr(t.run);
    t.ds.cell.reductionControl.cosineTolerance = 1.0e-6f;
    t.ds.cell.reductionControl.mainConditionsTested = 0;
    REDUCE(t.run);
    SYMrec(t.run);
}

const Matrix3 kFToPrimitive = Matrix3::rows({0.5f, 0.5f, 0, 0, 0.5f, 0.5f, 0.5f, 0, 0.5f});
const Matrix3 kIToPrimitive = Matrix3::rows({0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f, -0.5f, 0.5f});

TEST(REDUCE, CubicPIsReducedAlready) {
    TestRun t;
    reduce(t, 'C', {"4.0"});
    EXPECT_EQ(t.ds.cell.transformMatrix, Matrix3::identity());
    EXPECT_EQ(t.ds.cell.reducedForm.type, 2);  // zero terms count as type 2
    EXPECT_NEAR(t.ds.cell.reducedForm.D, 0.0, 1e-6);
    EXPECT_EQ(t.ds.cell.reductionControl.done, 1);
    EXPECT_TRUE(t.report().empty());
}

TEST(REDUCE, CubicFGivesThe60DegreeRhombohedron) {
    TestRun t;
    reduce(t, 'C', {"4.0"}, kFToPrimitive);
    const ReducedCellRecord& r = t.ds.cell.reducedCellRecord;
    EXPECT_EQ(t.ds.cell.reducedForm.type, 1);
    for (float e : {r.a, r.b, r.c}) EXPECT_NEAR(e, 2.828427f, 1e-5);
    for (float x : {r.alpha, r.beta, r.gamma}) EXPECT_NEAR(x, 60.0f, 1e-4);
    EXPECT_TRUE(t.report().empty());
}

TEST(REDUCE, HexagonalMeetsSpecialCondition8WithoutTransformation) {
    // a = b = 5, gamma = 120: F = -12.5, 2|F| = A; E = 0, so condition 8 does not fire.
    TestRun t;
    reduce(t, 'H', {"5.0", "", "8.0"});
    const ReducedForm& f = t.ds.cell.reducedForm;
    EXPECT_NEAR(f.F, -12.5, 1e-4);
    EXPECT_NEAR(f.E, 0.0, 1e-6);
    EXPECT_EQ(f.type, 2);
    EXPECT_EQ(t.ds.cell.transformMatrix, Matrix3::identity());
    EXPECT_TRUE(t.report().empty());
}

TEST(REDUCE, ANearRightAngleIsZeroWithinTheTolerance) {
    // The cross term keeps the value the axes give it; it counts as zero (type 2, the acute
    // angles turned obtuse) while twice it lies within the tolerance, 1.0E-4 times the cube root
    // of the volume (5.0E-4 square angstroms here), and as acute beyond it.
    struct Case {
        const char* alpha;
        int32_t type;
    };
    for (const Case& c : {Case{"90.00005", 2}, Case{"89.9998", 2}, Case{"89.99", 1}}) {
        TestRun t;
        reduce(t, 'A', {"4.0", "5.0", "6.0", c.alpha, "80.0", "85.0"});
        EXPECT_EQ(t.ds.cell.reducedForm.type, c.type) << c.alpha;
        EXPECT_NE(t.ds.cell.reducedForm.D, 0.0) << c.alpha;
        EXPECT_TRUE(t.report().empty()) << c.alpha << t.reportText();
    }
}

// The reduced cell's edges within 2E-5 of their length, its angles within 2E-4 degrees.
void expectReducedCell(const ReducedCellRecord& r, const float (&reduced)[6], const std::string& label) {
    const float got[6] = {r.a, r.b, r.c, r.alpha, r.beta, r.gamma};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(got[i], reduced[i], i < 3 ? 2e-5f * reduced[i] : 2e-4f) << label << " " << i;
}

TEST(REDUCE, NearSpecialCellsMeetEveryConditionWithinOneTolerance) {
    // The equalities of the special conditions hold only within the tolerance, and A, B, C
    // taken as unchanged by the transformations drifted: b > c, a > b > c, 2|E| > A. The reduced
    // cells of cctbx and gemmi (both the same); the second is as near the body-centred cubic
    // lattice as the tolerance, where another cell meets every condition too (cctbx's predicate
    // at the tolerance holds for both). The fourth, nearly hexagonal, alternated with b' = -a - b
    // between two cells that the tolerance both refuses (error 41); the search for another cell
    // of the lattice finds its a and b, equal, exchanged (a Niggli cell by cctbx's predicate at
    // the tolerance).
    struct Case {
        testing::PunchedCell cell;
        float reduced[6];
    };
    const Case cases[] = {
        {{"26.76455", "25.30548", "7.45077", "101.4233", "112.1487", "105.1219"},
         {7.45077f, 24.92381f, 24.92971f, 67.90662f, 83.92162f, 84.38445f}},
        {{"15.66380", "15.66380", "25.01309", "115.9991", "100.8283", "143.1301"},
         {6.06669f, 6.06674f, 6.06784f, 109.45670f, 109.45859f, 109.46719f}},
        {{"5.39175", "25.33854", "8.63855", "87.8072", "77.4177", "108.6122"},
         {5.39175f, 8.63855f, 24.16414f, 95.09049f, 96.40424f, 102.58230f}},
        {{"6.13789", "6.13789", "10.48943", "90.0003", "89.9995", "119.9994"},
         {6.13789f, 6.13789f, 10.48943f, 90.00050f, 89.99970f, 119.99940f}},
    };
    for (const Case& c : cases) {
        TestRun t;
        reduce(t, 'A', c.cell);
        const ReducedCellRecord& r = t.ds.cell.reducedCellRecord;
        expectReducedCell(r, c.reduced, c.cell.a);
        EXPECT_LE(r.a, r.b) << c.cell.a;
        EXPECT_LE(r.b, r.c) << c.cell.a;
        EXPECT_TRUE(t.report().empty()) << c.cell.a << t.reportText();
    }
}

TEST(REDUCE, NoCellMeetsTheToleranceNearCubicFOrCentredOrthorhombic) {
    // Near cubic F and near C-centred orthorhombic no cell of the lattice meets every condition
    // at 1.0E-4 A times the cube root of the volume (cctbx's predicate refuses every cell with
    // axes -1, 0, 1 times those of a reduced cell; its Krivy-Gruber reduction cycles): the
    // repairs cycled to error 41. The tolerance is narrowed tenfold; the reduced cells are
    // Niggli cells by cctbx's predicate at that tolerance.
    struct Case {
        testing::PunchedCell cell;
        float reduced[6];
    };
    const Case cases[] = {
        {{"4.30470", "4.30465", "4.30469", "60.0011", "60.0002", "59.9986"},
         {4.30458f, 4.30465f, 4.30469f, 119.99890f, 90.00111f, 119.99873f}},
        {{"3.56731", "3.56731", "4.08998", "90.0004", "90.0003", "124.2908"},
         {3.33350f, 3.56731f, 4.08998f, 89.99960f, 89.99926f, 62.14540f}},
    };
    for (const Case& c : cases) {
        TestRun t;
        reduce(t, 'A', c.cell);
        const ReducedCellRecord& r = t.ds.cell.reducedCellRecord;
        expectReducedCell(r, c.reduced, c.cell.a);
        EXPECT_EQ(t.ds.errorCount, 0) << c.cell.a << t.reportText();
        EXPECT_NEAR(r.niggliTolerance, niggliTolerance(r.volume) / 10.0, 1e-6 * r.niggliTolerance) << c.cell.a;
    }
}

TEST(REDUCE, OrdersTheEdges) {
    TestRun t;
    reduce(t, 'O', {"6.0", "4.0", "5.0"});
    EXPECT_EQ(t.ds.cell.transformMatrix, Matrix3::rows({0, 1, 0, 0, 0, 1, 1, 0, 0}));
    EXPECT_FLOAT_EQ(t.ds.cell.reducedCellRecord.a, 4.0f);
    EXPECT_FLOAT_EQ(t.ds.cell.reducedCellRecord.c, 6.0f);
    // Equal shortest edges keep their order: (5, 4, 4) becomes (4, 4, 5) with b before c.
    TestRun e;
    reduce(e, 'O', {"5.0", "4.0", "4.0"});
    EXPECT_EQ(e.ds.cell.transformMatrix, Matrix3::rows({0, 1, 0, 0, 0, 1, 1, 0, 0}));
}

TEST(REDUCE, LongBodyCentredCellKeepsItsRightAngle) {
    // c = 30a: the terms of the primitive cell are 5.4E4, and the cross term of the right angle
    // must come out 0 (type 2, angles obtuse), not a rounding remainder typed as acute.
    TestRun t;
    reduce(t, 'T', {"15.42834", "", "462.8501"}, kIToPrimitive);
    const ReducedCellRecord& r = t.ds.cell.reducedCellRecord;
    EXPECT_EQ(t.ds.cell.reducedForm.type, 2);
    EXPECT_NEAR(r.a, 15.42834f, 1e-4);
    EXPECT_NEAR(r.b, 15.42834f, 1e-4);
    EXPECT_NEAR(r.c, 231.68205f, 1e-3);
    EXPECT_NEAR(r.alpha, 91.90809f, 1e-3);
    EXPECT_NEAR(r.beta, 91.90809f, 1e-3);
    EXPECT_NEAR(r.gamma, 90.0f, 1e-4);
}

TEST(REDUCE, NearlyTetragonalFDoesNotCycle) {
    // Orthorhombic F with a and b equal to 1.0E-5: in the primitive cell 2|D| = B within the
    // tolerance and F = 8.6E-4 (cosine 1.0E-5). It once applied transformation 6 twenty times
    // (error 41). Twice F is beyond the tolerance (9.2E-4 here): the cell is the acute one, a
    // Niggli cell by cctbx's predicate at the tolerance.
    TestRun t;
    reduce(t, 'O', {"13.18790", "13.18803", "18.06658"}, kFToPrimitive);
    EXPECT_TRUE(t.report().empty()) << t.reportText();
    const ReducedCellRecord& r = t.ds.cell.reducedCellRecord;
    EXPECT_NEAR(r.a, 9.32530f, 1e-4);
    EXPECT_NEAR(r.c, 11.18394f, 1e-4);
    EXPECT_NEAR(r.alpha, 65.36044f, 1e-3);
    EXPECT_NEAR(r.beta, 65.36044f, 1e-3);
    EXPECT_NEAR(r.gamma, 89.99944f, 1e-3);
}

TEST(REDUCE, ManyStepsForASkewCell) {
    // A cell seen through the unimodular matrix (3 4 2 / 1 -1 2 / 3 2 3); cctbx needs 37 steps
    // to its Niggli cell (4.30049, 5.80860, 6.90049, 80.47369, 80.59119, 69.59590).
    TestRun t;
    reduce(t, 'A', {"21.75056", "22.99962", "21.99789", "63.4801", "22.4965", "41.0100"});
    const ReducedCellRecord& r = t.ds.cell.reducedCellRecord;
    EXPECT_TRUE(t.report().empty()) << t.reportText();
    EXPECT_NEAR(r.a, 4.30049f, 4.3e-4);
    EXPECT_NEAR(r.b, 5.80860f, 5.8e-4);
    EXPECT_NEAR(r.c, 6.90049f, 6.9e-4);
    EXPECT_NEAR(r.alpha, 80.47369f, 0.01);
    EXPECT_NEAR(r.beta, 80.59119f, 0.01);
    EXPECT_NEAR(r.gamma, 69.59590f, 0.01);
}

TEST(REDUCE, LongEdgeOverTwoNearlyParallelEdges) {
    // a and b 1 degree apart under c = 2600 A: the pair reduction shortens c by one length of
    // a - b (0.17 A) along it per round, some 11000 rounds. A cap of 10000 rounds once ended it
    // with error 41 and the unreduced cell. cctbx and gemmi (14331 iterations):
    // (0.1745423, 10.0, 1838.4851) with angles of 89.878, 89.99995, 89.828; here the angle of
    // cosine 8E-7 counts as a right angle, so the cell is of type 2 with the others obtuse.
    TestRun t;
    reduce(t, 'A', {"10.000", "10.001", "2600.0", "59.42605", "60.0", "1.0"});
    EXPECT_EQ(t.ds.errorCount, 0) << t.reportText();  // the warnings of the cell check only
    const ReducedCellRecord& r = t.ds.cell.reducedCellRecord;
    EXPECT_NEAR(r.a, 0.1745423f, 2e-5);
    EXPECT_NEAR(r.b, 10.0f, 1e-4);
    EXPECT_NEAR(r.c, 1838.4851f, 0.02);
    EXPECT_EQ(t.ds.cell.reducedForm.type, 2);
    EXPECT_NEAR(r.alpha, 180.0f - 89.878f, 0.01);
    EXPECT_NEAR(r.beta, 90.0f, 0.01);
    EXPECT_NEAR(r.gamma, 180.0f - 89.828f, 0.01);
    // cctbx's volume; the cell check's own volume, computed in single precision, loses 2E-4 of
    // it to the cancellation under the root for a 1 degree angle.
    EXPECT_NEAR(r.volume, 3208.9125f, 1e-4 * 3208.9125f);
}

TEST(REDUCE, LongPeriodPolytype) {
    // Silicon carbide 594R, 594 layers of the 6H spacing: a = 3.0806, c = 594 x 15.1173 / 6 on
    // hexagonal axes. Its primitive cell has three edges of 499 A, 0.35 degrees apart. cctbx:
    // Niggli cell (3.0806, 3.0806, 498.8732, 89.82310, 89.82310, 60.0); the thirds of the matrix
    // to the primitive cell are five-digit values, which move the long edge by 1E-5.
    TestRun t;
    const Matrix3 kHexagonalToRhombohedral = Matrix3::rows(
        {0.33333f, -0.33333f, -0.33333f, -0.66667f, -0.33333f, -0.33333f, 0.33333f, 0.66667f, -0.33333f});
    t.ds.spaceGroupSymbol = "R3m     ";
    reduce(t, 'R', {"3.0806", "", "1496.61"}, kHexagonalToRhombohedral);
    EXPECT_EQ(t.ds.errorCount, 0) << t.reportText();
    const ReducedCellRecord& r = t.ds.cell.reducedCellRecord;
    EXPECT_NEAR(r.a, 3.0806f, 1e-4);
    EXPECT_NEAR(r.b, 3.0806f, 1e-4);
    EXPECT_NEAR(r.c, 498.8732f, 2e-5 * 498.8732f);
    EXPECT_NEAR(r.alpha, 89.82310f, 0.01);
    EXPECT_NEAR(r.beta, 89.82310f, 0.01);
    EXPECT_NEAR(r.gamma, 60.0f, 0.01);
}

TEST(REDUCE, RoundingThatStopsThePairReductionIsError41) {
    // Edges of 1E8 and 1 A: the terms of the centred cell's primitive cell cancel beyond the
    // precision held, the pair rounds stop shortening the edges with a pair still unreduced, and
    // the reduction ends there with error 41.
    TestRun t;
    reduce(t, 'A', {"99999999.", "1.0", "99999999.", "30.0", "150.0", "170.0"}, kIToPrimitive);
    EXPECT_NE(t.reportText().find("PROGRAM FAILS at end of SUBROUTINE REDUC"), std::string::npos) << t.reportText();
    EXPECT_EQ(t.ds.errorCount, 1) << t.reportText();
    EXPECT_EQ(t.ds.cell.reducedForm.type, 0);  // ended in the pair reduction, before the typing
}

TEST(REDUCE, GarbageCellEndsWithItsErrors) {
    // A cell that is no cell (not a number) is reported, never looped on.
    TestRun t;
    punchCell(t.ds, 'A', {"4.0", "5.0", "6.0", "80.0", "85.0", "95.0"});
    t.ds.AI = std::numeric_limits<float>::quiet_NaN();
    t.ds.cell.transformMatrix = Matrix3::identity();
    t.ds.cell.reductionControl.cosineTolerance = 1.0e-6f;
    REDUCE(t.run);
    const std::string text = t.reportText();
    EXPECT_NE(text.find("SUBROUTINE  NORM  FAILED to TYPE CELL"), std::string::npos);
    EXPECT_NE(text.find("FAILED MAIN CONDITIONS for REDUCTION"), std::string::npos);
    EXPECT_NE(text.find("PROGRAM FAILS at end of SUBROUTINE REDUC"), std::string::npos);
    EXPECT_EQ(t.ds.errorCount, 5);  // 39, 38, then 39, 38 in the loop, and 41
}

TEST(NIGGLI, MainConditionsOnceThenSpecialConditions) {
    TestRun t;
    CellState& cs = t.ds.cell;
    cs.reducedForm = {20.0, 16.0, 25.0, -1.0, -1.0, -1.0, 2};  // A > B
    cs.reductionControl.mainConditionsTested = 0;
    NIGGLI(t.run);
    EXPECT_EQ(t.ds.errorCount, 1);
    EXPECT_NE(t.reportText().find("FAILED MAIN CONDITIONS"), std::string::npos);
    EXPECT_EQ(cs.reductionControl.mainConditionsTested, 1);
    EXPECT_FLOAT_EQ(cs.reductionControl.cosineTolerance, 1.0e-5f);
    EXPECT_EQ(cs.reductionControl.done, 0);
    EXPECT_EQ(cs.reductionControl.transformationNumber, 0);

    struct Case {
        ReducedForm form;
        int32_t number;
    };
    const Case cases[] = {
        {{16, 16, 25, 3, 2, 1, 1}, 1},       // A = B, D > E
        {{9, 16, 16, 1, 3, 2, 1}, 2},        // B = C, E > F
        {{9, 16, 25, 8, 1, 3, 1}, 3},        // 2D = B, F > 2E
        {{16, 20, 25, 1, 8, 3, 1}, 4},       // 2E = A, F > 2D
        {{16, 20, 25, 1, 3, 8, 1}, 5},       // 2F = A, E > 2D
        {{9, 16, 25, -8, -1, -2, 2}, 6},     // 2|D| = B, F not 0
        {{16, 20, 25, -1, -8, -2, 2}, 7},    // 2|E| = A, F not 0
        {{16, 20, 25, -1, -2, -8, 2}, 8},    // 2|F| = A, E not 0
        {{16, 20, 25, -7, -4, -7, 2}, 9},    // A + B = 2(|D| + |E| + |F|), A > 2|E| + |F|
        {{16, 20, 25, -7, -6, 0, 2}, 0},     // no condition fails: reduced
    };
    for (const Case& c : cases) {
        cs.reducedForm = c.form;
        NIGGLI(t.run);
        EXPECT_EQ(cs.reductionControl.transformationNumber, c.number) << "expected " << c.number;
        EXPECT_EQ(cs.reductionControl.done, c.number == 0 ? 1 : 0);
    }
}

// Each special transformation with its condition met exactly: the new D, E, F and the unchanged
// A, B, C that NIGtrn states are the metric of the new axes, S·G·S^T.
TEST(NIGtrn, TableAgreesWithItsMatrices) {
    const ReducedForm forms[10] = {
        {},
        {16, 16, 25, 3, 2, 1, 1},      {9, 16, 16, 1, 3, 2, 1},     {9, 16, 25, 8, 1, 3, 1},
        {16, 20, 25, 1, 8, 3, 1},      {16, 20, 25, 1, 3, 8, 1},    {9, 16, 25, -8, -1, -2, 2},
        {16, 20, 25, -1, -8, -2, 2},   {16, 20, 25, -1, -2, -8, 2}, {16, 20, 25, -7, -4, -7, 2},
    };
    for (int k = 1; k <= 9; ++k) {
        TestRun t;
        CellState& cs = t.ds.cell;
        const ReducedForm g = forms[k];
        cs.reducedForm = g;
        cs.transformMatrix = Matrix3::identity();
        NIGtrn(t.run, k);
        const Matrix3& S = cs.transformMatrix;
        const double G[3][3] = {{g.A, g.F, g.E}, {g.F, g.B, g.D}, {g.E, g.D, g.C}};
        auto metric = [&](int i, int j) {
            double sum = 0;
            for (int p = 0; p < 3; ++p)
                for (int q = 0; q < 3; ++q) sum += S(i, p + 1) * S(j, q + 1) * G[p][q];
            return sum;
        };
        const ReducedForm& n = cs.reducedForm;
        EXPECT_DOUBLE_EQ(metric(1, 1), n.A) << k;
        EXPECT_DOUBLE_EQ(metric(2, 2), n.B) << k;
        EXPECT_DOUBLE_EQ(metric(3, 3), n.C) << k;
        EXPECT_DOUBLE_EQ(metric(2, 3), n.D) << k;
        EXPECT_DOUBLE_EQ(metric(1, 3), n.E) << k;
        EXPECT_DOUBLE_EQ(metric(1, 2), n.F) << k;
        const double det = S(1, 1) * (S(2, 2) * S(3, 3) - S(2, 3) * S(3, 2)) -
                           S(1, 2) * (S(2, 1) * S(3, 3) - S(2, 3) * S(3, 1)) +
                           S(1, 3) * (S(2, 1) * S(3, 2) - S(2, 2) * S(3, 1));
        EXPECT_EQ(det, 1.0) << k;
    }
}

TEST(NORM, SignsMadeAlikeAndTyped) {
    struct Case {
        double D, E, F;
        int32_t type;
        float s1, s2, s3;  // diagonal of the sign matrix recorded
    };
    const Case cases[] = {
        {1, 1, 1, 1, 1, 1, 1},     {-1, -1, -1, 2, 1, 1, 1},  {1, -1, -1, 1, 1, -1, -1},
        {-1, 1, -1, 1, -1, 1, -1}, {-1, -1, 1, 1, -1, -1, 1}, {1, 1, -1, 2, -1, -1, 1},
        {1, -1, 1, 2, -1, 1, -1},  {-1, 1, 1, 2, 1, -1, -1},  {0, 1, 1, 2, 1, -1, -1},
        {1, 0, 1, 2, -1, 1, -1},   {1, 1, 0, 2, -1, -1, 1},   {0, 0, 1, 2, -1, 1, -1},
        {0, -1, -1, 2, 1, 1, 1},   {0, 0, 0, 2, 1, 1, 1},
    };
    for (const Case& c : cases) {
        TestRun t;
        CellState& cs = t.ds.cell;
        cs.reducedForm = {16, 20, 25, c.D, c.E, c.F, 0};
        cs.transformMatrix = Matrix3::identity();
        cs.reductionControl.cosineTolerance = 1.0e-5f;
        NORM(t.run);
        EXPECT_EQ(cs.reducedForm.type, c.type) << c.D << " " << c.E << " " << c.F;
        EXPECT_EQ(cs.transformMatrix, Matrix3::rows({c.s1, 0, 0, 0, c.s2, 0, 0, 0, c.s3}))
            << c.D << " " << c.E << " " << c.F;
        const double sign = c.type == 1 ? 1.0 : -1.0;
        EXPECT_EQ(cs.reducedForm.D, sign * std::fabs(c.D));
        EXPECT_EQ(cs.reducedForm.F, sign * std::fabs(c.F));
    }
}

TEST(MATprd, RowsAreNewAxes) {
    const Matrix3 P = Matrix3::rows({0, 1, 0, 0, 0, 1, 1, 0, 0});
    const Matrix3 Q = Matrix3::rows({1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(MATprd(P, Q), Matrix3::rows({4, 5, 6, 7, 8, 9, 1, 2, 3}));
}

}  // namespace
}  // namespace telworn

// Transformation of the input cell through the metric, with the propagated esds.
#include <gtest/gtest.h>

#include <cmath>

#include "cell/cell_checks.hpp"
#include "cell/cell_transformation.hpp"
#include "cell_fixture.hpp"

namespace telworn {
namespace {

using testing::punchCell;
using testing::TestRun;

// A completed input cell as the cell checks leave it.
void completeCell(TestRun& t, char system, const testing::PunchedCell& cell, const std::string& symbol = "") {
    punchCell(t.ds, system, cell, symbol);
    ASSERT_TRUE(CELLck(t.run)) << t.reportText();
}

TEST(CELLtr, IdentityReproducesTheInputCellAndItsEsds) {
    TestRun t;
    completeCell(t, 'A', {"5.1234", "6.2345", "7.3456", "81.23", "95.67", "102.34"});
    for (int i = 1; i <= 6; ++i) t.ds.cellEsd[i] = 0.001f * static_cast<float>(i);
    t.ds.cell.transformMatrix = Matrix3::identity();
    CELLtr(t.run);
    const TransformedCell& c = t.ds.cell.transformedCell;
    EXPECT_FLOAT_EQ(c.a, 5.1234f);
    EXPECT_FLOAT_EQ(c.b, 6.2345f);
    EXPECT_FLOAT_EQ(c.c, 7.3456f);
    EXPECT_NEAR(c.alphaDeg, 81.23f, 1e-4);
    EXPECT_NEAR(c.betaDeg, 95.67f, 1e-4);
    EXPECT_NEAR(c.gammaDeg, 102.34f, 1e-4);
    EXPECT_NEAR(c.alphaRad, 81.23 / 57.29578, 1e-6);
    EXPECT_NEAR(c.volume, t.ds.cell.cellVolume, 1e-6 * t.ds.cell.cellVolume);
    EXPECT_NEAR(c.esdA, 0.001f, 1e-7);
    EXPECT_NEAR(c.esdB, 0.002f, 1e-7);
    EXPECT_NEAR(c.esdC, 0.003f, 1e-7);
    EXPECT_NEAR(c.esdAlpha, 0.004f, 1e-6);
    EXPECT_NEAR(c.esdBeta, 0.005f, 1e-6);
    EXPECT_NEAR(c.esdGamma, 0.006f, 1e-6);
    // metricCross: a'b'cos γ', a'c'cos β', b'c'cos α'
    EXPECT_NEAR(t.ds.cell.metricCross[1], 5.1234 * 6.2345 * std::cos(102.34 / 57.29578), 1e-4);
    EXPECT_NEAR(t.ds.cell.metricCross[3], 6.2345 * 7.3456 * std::cos(81.23 / 57.29578), 1e-4);
}

TEST(CELLtr, CubicFToItsPrimitiveCell) {
    TestRun t;
    completeCell(t, 'C', {"4.0"}, "F");
    t.ds.cellEsd[1] = t.ds.cellEsd[2] = t.ds.cellEsd[3] = 0.002f;
    t.ds.cell.transformMatrix = Matrix3::rows({0.5f, 0.5f, 0, 0, 0.5f, 0.5f, 0.5f, 0, 0.5f});
    CELLtr(t.run);
    const TransformedCell& c = t.ds.cell.transformedCell;
    for (float edge : {c.a, c.b, c.c}) EXPECT_NEAR(edge, 2.828427f, 1e-5);
    for (float angle : {c.alphaDeg, c.betaDeg, c.gammaDeg}) EXPECT_NEAR(angle, 60.0f, 1e-4);
    EXPECT_NEAR(c.volume, 16.0f, 1e-4);
    // a' = sqrt(a² + b²)/2 with independent esds of a and b: σ = sqrt(2)·(a/4a')·σa = σa/2.
    EXPECT_NEAR(c.esdA, 0.001f, 1e-7);
    // Input angle esds are 0 (defaulted angles): the angle esds come from the edges only.
    EXPECT_GT(c.esdAlpha, 0.0f);
}

TEST(CELLtr, DefaultedAnglesContributeNoEsd) {
    TestRun t;
    completeCell(t, 'O', {"4.0", "5.0", "6.0"});
    t.ds.cellEsd[1] = t.ds.cellEsd[2] = t.ds.cellEsd[3] = 0.001f;
    t.ds.cell.transformMatrix = Matrix3::rows({0, 1, 0, 0, 0, 1, 1, 0, 0});
    CELLtr(t.run);
    const TransformedCell& c = t.ds.cell.transformedCell;
    EXPECT_FLOAT_EQ(c.a, 5.0f);
    EXPECT_FLOAT_EQ(c.c, 4.0f);
    // Only the edges carry esds; the angles of 90 (cosine 1.3E-8 with 57.29578 degrees per
    // radian) leave the angle esds at rounding size.
    EXPECT_NEAR(c.esdAlpha, 0.0f, 1e-12);
    EXPECT_NEAR(c.esdBeta, 0.0f, 1e-12);
    EXPECT_NEAR(c.esdGamma, 0.0f, 1e-12);
}

TEST(CELLtr, RhombohedralAxesUseTheClosedForms) {
    // a = 5.0, alpha = 80, esds 0.001 and 0.01 degree: esds of the hexagonal edges
    // 2a·sin(alpha/2) and a·sqrt(3(1 + 2cos alpha)), whatever the matrix.
    for (const Matrix3& m : {Matrix3::identity(), Matrix3::rows({1, -1, 0, -1, 0, 1, -1, -1, -1})}) {
        for (const char* symbol : {"R", "I", "F"}) {
            TestRun t;
            completeCell(t, 'R', {"5.0", "", "", "80.0"}, symbol);
            t.ds.cellEsd[1] = 0.001f;
            t.ds.cellEsd[4] = t.ds.cellEsd[5] = t.ds.cellEsd[6] = 0.01f;
            t.ds.cell.transformMatrix = m;
            CELLtr(t.run);
            const TransformedCell& c = t.ds.cell.transformedCell;
            double esdA = 0.0014489982, esdC = 0.0023846325;
            if (symbol[0] == 'I') esdC /= 2;
            if (symbol[0] == 'F') esdA /= 2;
            EXPECT_NEAR(c.esdA, esdA, 1e-8) << symbol;
            EXPECT_NEAR(c.esdB, esdA, 1e-8) << symbol;
            EXPECT_NEAR(c.esdC, esdC, 1e-8) << symbol;
            EXPECT_FLOAT_EQ(c.esdAlpha, 0.0f);
            EXPECT_FLOAT_EQ(c.esdBeta, 0.0f);
            EXPECT_FLOAT_EQ(c.esdGamma, 0.0f);
        }
    }
    // The hexagonal cell of that rhombohedral cell.
    TestRun t;
    completeCell(t, 'R', {"5.0", "", "", "80.0"});
    t.ds.cell.transformMatrix = Matrix3::rows({1, -1, 0, -1, 0, 1, -1, -1, -1});
    CELLtr(t.run);
    EXPECT_NEAR(t.ds.cell.transformedCell.a, 6.427876f, 2e-6);
    EXPECT_NEAR(t.ds.cell.transformedCell.c, 10.052225f, 2e-6);
    EXPECT_NEAR(t.ds.cell.transformedCell.gammaDeg, 120.0f, 1e-4);
    EXPECT_NEAR(t.ds.cell.transformedCell.volume, 359.6896f, 1e-3);
}

TEST(CELLtr, TetragonalFEsds) {
    TestRun t;
    completeCell(t, 'T', {"8.0", "", "5.0"}, "F");
    t.ds.cellEsd[1] = 0.004f;
    t.ds.cellEsd[3] = 0.003f;
    t.ds.cell.transformMatrix = Matrix3::rows({0.5f, 0.5f, 0, -0.5f, 0.5f, 0, 0, 0, 1});
    CELLtr(t.run);
    const TransformedCell& c = t.ds.cell.transformedCell;
    EXPECT_NEAR(c.a, 5.656854f, 1e-5);
    EXPECT_FLOAT_EQ(c.esdA, static_cast<float>(0.004 / std::sqrt(2.0)));
    EXPECT_FLOAT_EQ(c.esdB, c.esdA);
    EXPECT_FLOAT_EQ(c.esdC, 0.003f);
}

TEST(SYMrec, RecordsTheCellItsFormAndItsMatrix) {
    TestRun t;
    completeCell(t, 'C', {"4.0"}, "F");
    const Matrix3 m = Matrix3::rows({0.5f, 0.5f, 0, 0, 0.5f, 0.5f, 0.5f, 0, 0.5f});
    t.ds.cell.transformMatrix = m;
    SYMrec(t.run);
    const ReducedCellRecord& r = t.ds.cell.reducedCellRecord;
    EXPECT_NEAR(r.a, 2.828427f, 1e-5);
    EXPECT_NEAR(r.gamma, 60.0f, 1e-4);
    EXPECT_NEAR(r.volume, 16.0f, 1e-4);
    EXPECT_NEAR(r.A, 8.0f, 1e-5);
    EXPECT_NEAR(r.C, 8.0f, 1e-5);
    for (float x : {r.D, r.E, r.F}) EXPECT_NEAR(x, 4.0f, 1e-5);
    EXPECT_EQ(r.matrix, m);
}

}  // namespace
}  // namespace telworn

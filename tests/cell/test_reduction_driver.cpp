// Reduction driver: the reduced cell, the cell in the QX setting, card C; the standard-setting
// relabelling and the general matrix product.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cell/cell_checks.hpp"
#include "cell/matrix_multiply.hpp"
#include "cell/reduction_driver.hpp"
#include "cell/standard_setting.hpp"
#include "cell_fixture.hpp"

namespace telworn {
namespace {

using testing::punchCell;
using testing::TestRun;

// The cell block up to the reduction driver, as the job driver runs it.
void runCellBlock(TestRun& t, char system, const testing::PunchedCell& cell, const std::string& symbol,
                  float Z = 4.0f) {
    punchCell(t.ds, system, cell, symbol);
    t.ds.formulaUnitsZ = Z;
    card::put(t.ds.spaceGroupCardText, 1, 8, t.ds.spaceGroupSymbol);
    card::put(t.ds.spaceGroupCardText, 26, 'K');
    ASSERT_TRUE(ERRgen(t.run));
    ASSERT_TRUE(CELLck(t.run)) << t.reportText();
    CELLrd(t.run);
}

std::string reported(const TestRun& t) { return t.reportText(); }

struct QxCase {
    const char* name;
    char system;
    testing::PunchedCell cell;
    const char* symbol;
    float a, b, c, alpha, beta, gamma, det;
    const char* cardC;  // columns 1-61 of card C (62 is the blank after the last element)
};

TEST(CELLrd, CellsInTheQxSetting) {
    const QxCase cases[] = {
        {"monoclinic P21/c b unique", 'M', {"5.0", "10.0", "7.0", "", "100.0"}, "P21/c", 7, 10, 5, 90, 100, 90, 1,
         "1.00:  0.00  0.00  1.00 / 0.00 -1.00  0.00 / 1.00  0.00  0.00"},
        {"orthorhombic 6 4 5", 'O', {"6.0", "4.0", "5.0"}, "P", 5, 6, 4, 90, 90, 90, 1,
         "1.00:  0.00  0.00  1.00 / 1.00  0.00  0.00 / 0.00  1.00  0.00"},
        {"tetragonal F", 'T', {"8.0", "", "5.0"}, "F", 5.656854f, 5.656854f, 5, 90, 90, 90, 0.5f,
         "0.50:  0.50  0.50  0.00 /-0.50  0.50  0.00 / 0.00  0.00  1.00"},
        {"tetragonal C", 'T', {"8.0", "", "5.0"}, "C", 5.656854f, 5.656854f, 5, 90, 90, 90, 0.5f,
         "0.50:  0.50 -0.50  0.00 / 0.50  0.50  0.00 / 0.00  0.00  1.00"},
        {"rhombohedral axes", 'R', {"5.0", "", "", "80.0"}, "R", 6.427876f, 6.427876f, 10.052225f, 90, 90, 120, 3,
         "3.00:  1.00 -1.00  0.00 /-1.00  0.00  1.00 /-1.00 -1.00 -1.00"},
        {"rhombohedral hexagonal axes", 'R', {"4.0", "", "12.0"}, "R", 4, 4, 12, 90, 90, 120, 1,
         "1.00:  1.00  0.00  0.00 / 0.00  1.00  0.00 / 0.00  0.00  1.00"},
        {"cubic F", 'C', {"4.0"}, "F", 4, 4, 4, 90, 90, 90, 1,
         "1.00:  1.00  0.00  0.00 / 0.00  1.00  0.00 / 0.00  0.00  1.00"},
        {"hexagonal", 'H', {"3.0", "", "5.0"}, "P", 3, 3, 5, 90, 90, 120, 1,
         "1.00:  1.00  0.00  0.00 / 0.00  1.00  0.00 / 0.00  0.00  1.00"},
    };
    for (const QxCase& c : cases) {
        TestRun t;
        runCellBlock(t, c.system, c.cell, c.symbol);
        const TransformedCell& q = t.ds.cell.transformedCell;
        EXPECT_NEAR(q.a, c.a, 2e-5) << c.name;
        EXPECT_NEAR(q.b, c.b, 2e-5) << c.name;
        EXPECT_NEAR(q.c, c.c, 2e-5) << c.name;
        EXPECT_NEAR(q.alphaDeg, c.alpha, 1e-3) << c.name;
        EXPECT_NEAR(q.betaDeg, c.beta, 1e-3) << c.name;
        EXPECT_NEAR(q.gammaDeg, c.gamma, 1e-3) << c.name;
        EXPECT_NEAR(t.ds.cell.settingDeterminant, c.det, 1e-6) << c.name;
        EXPECT_NEAR(q.Z, 4.0f * c.det, 1e-5) << c.name;
        EXPECT_NEAR(q.volume, c.det * t.ds.cell.cellVolume, 1e-4 * q.volume) << c.name;
        EXPECT_EQ(card::field(t.ds.matrixCardText, 1, 61), c.cardC) << c.name;
        EXPECT_EQ(card::field(t.ds.matrixCardText, 62, 19), std::string(10, ' ') + "TST0001" + c.system + "C")
            << c.name;
        EXPECT_TRUE(t.ds.present('D')) << c.name;
        EXPECT_EQ(t.ds.count('D'), 1) << c.name;
        EXPECT_TRUE(t.ds.cell.reductionDone);
        EXPECT_EQ(t.ds.cell.qxZFlag, 'K');
        EXPECT_EQ(t.ds.errorCount + t.ds.warningCount, 0) << c.name << "\n" << reported(t);
    }
}

TEST(CELLrd, CubicFReducedTo60DegreesAndBackToCubic) {
    TestRun t;
    runCellBlock(t, 'C', {"4.0"}, "Fm3m");
    const ReducedCellRecord& r = t.ds.cell.reducedCellRecord;
    for (float e : {r.a, r.b, r.c}) EXPECT_NEAR(e, 2.828427f, 1e-5);
    for (float x : {r.alpha, r.beta, r.gamma}) EXPECT_NEAR(x, 60.0f, 1e-4);
    EXPECT_NEAR(r.volume, 16.0f, 1e-4);
    EXPECT_EQ(t.ds.cell.settingMatrix[1], Matrix3::rows({0.5f, 0.5f, 0, 0, 0.5f, 0.5f, 0.5f, 0, 0.5f}));
    EXPECT_EQ(t.ds.cell.settingMatrix[2], Matrix3::identity());
    EXPECT_NEAR(t.ds.cell.transformedCell.a, 4.0f, 1e-6);
    EXPECT_NEAR(t.ds.cell.transformedCell.volume, 64.0f, 1e-4);
}

TEST(CELLrd, RhombohedralOnHexagonalAxesReduced) {
    // a = 4, c = 12 on hexagonal axes: the primitive rhombohedron (through the five-digit thirds
    // of the setting matrix) has edges sqrt(a²/3 + c²/9) = 4.6188, and is reduced further;
    // cctbx: Niggli cell (4.00000, 4.00000, 4.61880, 64.34109, 64.34109, 60.00000).
    TestRun t;
    runCellBlock(t, 'R', {"4.0", "", "12.0"}, "R-3m");
    const ReducedCellRecord& r = t.ds.cell.reducedCellRecord;
    EXPECT_NEAR(r.a, 4.0f, 2e-4);
    EXPECT_NEAR(r.b, 4.0f, 2e-4);
    EXPECT_NEAR(r.c, 4.618802f, 2e-4);
    EXPECT_NEAR(r.alpha, 64.34109f, 0.01);
    EXPECT_NEAR(r.beta, 64.34109f, 0.01);
    EXPECT_NEAR(r.gamma, 60.0f, 0.01);
    EXPECT_NEAR(r.volume, t.ds.cell.cellVolume / 3.0f, 1e-4 * r.volume);
}

TEST(CELLrd, MonoclinicUniqueAxisAndUnusualCentering) {
    // Only alpha punched (a unique) and an A-centred cell: warning 9 and the unique-axis line,
    // two warnings in all, no error.
    TestRun t;
    runCellBlock(t, 'M', {"7.0", "5.0", "9.0", "105.0"}, "A2/m");
    EXPECT_EQ(t.ds.warningCount, 2) << reported(t);
    EXPECT_EQ(t.ds.errorCount, 0) << reported(t);
    EXPECT_NE(reported(t).find("UNUSUAL MONOCLINIC CENTERING INPUT"), std::string::npos);
    EXPECT_NE(reported(t).find("  MONOCLINIC CELL with A -axis UNIQUE"), std::string::npos);
    // The unique edge is back, and it is b of the QX cell.
    EXPECT_FLOAT_EQ(t.ds.AI, 7.0f);
    const TransformedCell& q = t.ds.cell.transformedCell;
    EXPECT_NEAR(q.b, 7.0f, 1e-5);
    EXPECT_NEAR(q.alphaDeg, 90.0f, 1e-3);
    EXPECT_NEAR(q.gammaDeg, 90.0f, 1e-3);
    EXPECT_NEAR(q.volume, std::fabs(t.ds.cell.settingDeterminant) * t.ds.cell.cellVolume, 1e-3);

    // Only gamma punched (c unique), P: the line with "C", one warning.
    TestRun c;
    runCellBlock(c, 'M', {"5.0", "6.0", "7.0", "", "", "110.0"}, "P21/b");
    EXPECT_EQ(c.ds.warningCount, 1);
    EXPECT_NE(reported(c).find("  MONOCLINIC CELL with C -axis UNIQUE"), std::string::npos);
    EXPECT_NEAR(c.ds.cell.transformedCell.b, 7.0f, 1e-5);
    EXPECT_NEAR(c.ds.cell.transformedCell.betaDeg, 110.0f, 1e-3);

    // Flags that name no axis: error 17, b taken.
    TestRun e;
    punchCell(e.ds, 'M', {"5.0", "6.0", "7.0", "", "100.0"}, "P");
    ASSERT_TRUE(CELLck(e.run));
    e.ds.cell.IFA = e.ds.cell.IFB = e.ds.cell.IFC = 1;
    CELLrd(e.run);
    EXPECT_NE(reported(e).find("ERROR in ANGLES on MONOCLINIC CELL RECORD"), std::string::npos);
    EXPECT_NEAR(e.ds.cell.transformedCell.b, 6.0f, 1e-5);
}

TEST(CELLrd, MonoclinicEdgesLongerThanThePlaceholder) {
    // The unique edge stands in as the longest edge while the two others are reduced in their
    // plane: with an edge of 1500 A beside it, 999 A was no longer the longest, and the reduction
    // made the unique axis a. cctbx reduces (1500, 20, beta 100) in the plane to (1477.2117, 20,
    // 90.01832).
    struct Case {
        testing::PunchedCell cell;
        float unique, a, c, beta;
    };
    const Case cases[] = {
        {{"1500.000", "10.000", "20.000", "", "100.00", ""}, 10.0f, 1477.2117f, 20.0f, 90.01832f},
        {{"20.000", "5000.000", "1500.000", "", "100.00", ""}, 5000.0f, 1477.2117f, 20.0f, 90.01832f},
    };
    for (const Case& c : cases) {
        TestRun t;
        runCellBlock(t, 'M', c.cell, "P21/c");
        const TransformedCell& q = t.ds.cell.transformedCell;
        EXPECT_NEAR(q.b, c.unique, 1e-6 * c.unique) << c.cell.a;
        EXPECT_NEAR(q.alphaDeg, 90.0f, 1e-3) << c.cell.a;
        EXPECT_NEAR(q.gammaDeg, 90.0f, 1e-3) << c.cell.a;
        EXPECT_NEAR(q.a, c.a, 1e-5 * c.a) << c.cell.a;
        EXPECT_NEAR(q.c, c.c, 1e-5 * c.c) << c.cell.a;
        EXPECT_NEAR(q.betaDeg, c.beta, 1e-3) << c.cell.a;
        EXPECT_NEAR(q.volume, t.ds.cell.cellVolume, 1e-5 * q.volume) << c.cell.a;
        EXPECT_EQ(t.ds.errorCount, 0) << c.cell.a << "\n" << reported(t);
    }
}

TEST(CELLrd, MonoclinicWithMoreThanOneAngleKeepsTheCellAsPunched) {
    // After error 11 the angles stay as punched; the placeholder edge, not perpendicular to the
    // others, was reduced against them (5, 6, 7, 91, 100, 92 gave card C row 2 "-8.00 -1.00
    // -3.00" and a QX cell 7.0 / 42.0 / 5.0 with alpha 149.4). The QX cell is the cell as
    // punched, and the listing says why. With all three angles blank the cell is 90, 90, 90 and
    // is reduced as before.
    struct Case {
        testing::PunchedCell cell;
        bool asPunched;
    };
    const Case cases[] = {
        {{"5.", "6.", "7.", "91.", "100.", "92."}, true},
        {{"5.", "6.", "7.", "91.", "100.", ""}, true},
        {{"5.", "6.", "7.", "", "", ""}, false},
    };
    for (const Case& c : cases) {
        TestRun t;
        runCellBlock(t, 'M', c.cell, "P21/c");
        const std::string text = reported(t);
        EXPECT_NE(text.find("for MONOCLINIC TWO ANGLES must be INPUT as BLANKS."), std::string::npos);
        EXPECT_EQ(text.find("QX CELL is the CELL as PUNCHED: ANGLES beside UNIQUE B -axis are NOT 90") !=
                      std::string::npos,
                  c.asPunched)
            << c.cell.gamma << "\n" << text;
        const TransformedCell& q = t.ds.cell.transformedCell;
        const float got[6] = {q.a, q.b, q.c, q.alphaDeg, q.betaDeg, q.gammaDeg};
        const float punched[6] = {t.ds.AI, t.ds.BI, t.ds.CI, t.ds.ALPHI, t.ds.BETI, t.ds.GAMI};
        if (c.asPunched) {
            for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], punched[i], 1e-4f * punched[i]) << c.cell.gamma << " " << i;
            EXPECT_EQ(t.ds.matrixCardText.substr(0, 61),
                      "1.00:  1.00  0.00  0.00 / 0.00  1.00  0.00 / 0.00  0.00  1.00");
            EXPECT_EQ(t.ds.warningCount, 1);
        } else {
            EXPECT_NEAR(q.b, 6.0f, 1e-5f);  // the unique edge b, the others relabelled
            EXPECT_NEAR(q.a, 7.0f, 1e-5f);
            EXPECT_NEAR(q.c, 5.0f, 1e-5f);
        }
        EXPECT_NEAR(q.volume, t.ds.cell.cellVolume, 1e-5f * q.volume) << c.cell.gamma;
    }
}

TEST(CELLrd, VolumeAndZCheck) {
    TestRun t;
    punchCell(t.ds, 'O', {"4.0", "5.0", "6.0"}, "P");
    t.ds.formulaUnitsZ = 2.0f;
    ASSERT_TRUE(CELLck(t.run));
    t.ds.cell.cellVolume = 60.0f;  // half the volume of the cell
    CELLrd(t.run);
    EXPECT_NE(reported(t).find("INITIAL and TRANSFORMED VOLUMES and Z'S DO NOT AGREE"), std::string::npos)
        << reported(t);
    // Without Z there is no check.
    TestRun n;
    punchCell(n.ds, 'O', {"4.0", "5.0", "6.0"}, "P");
    ASSERT_TRUE(CELLck(n.run));
    n.ds.cell.cellVolume = 60.0f;
    CELLrd(n.run);
    EXPECT_EQ(n.ds.errorCount, 0);
    EXPECT_EQ(n.ds.cell.transformedCell.Z, 0.0f);
}

TEST(CELLrd, OrthorhombicRelabelledForTheReducedCellOnly) {
    TestRun t;
    punchCell(t.ds, 'O', {"6.0", "4.0", "5.0"}, "C");
    t.ds.IED3[1] = 'T';
    ASSERT_TRUE(CELLck(t.run));
    CELLrd(t.run);
    EXPECT_NE(reported(t).find("INPUT CELL TRANSFORMED to QX SETTING"), std::string::npos);
    EXPECT_FLOAT_EQ(t.ds.AI, 6.0f);  // the punched edges are back
    EXPECT_FLOAT_EQ(t.ds.BI, 4.0f);
    EXPECT_FLOAT_EQ(t.ds.CI, 5.0f);
    EXPECT_NEAR(t.ds.cell.transformedCell.a, 5.0f, 1e-6);
    EXPECT_NEAR(t.ds.cell.transformedCell.c, 4.0f, 1e-6);
}

TEST(SETM, MatricesBySettingIndex) {
    TestRun t;
    ReductionControl& rc = t.ds.cell.reductionControl;
    rc.ISECT = 2;
    rc.settingIndex = 9;
    SETM(t.run);
    EXPECT_EQ(t.ds.cell.transformMatrix,
              Matrix3::rows({0.33333f, -0.33333f, -0.33333f, -0.66667f, -0.33333f, -0.33333f, 0.33333f, 0.66667f,
                             -0.33333f}));
    EXPECT_EQ(t.ds.cell.settingMatrix[2], t.ds.cell.transformMatrix);
    rc.settingIndex = 42;  // any other index: F to primitive
    rc.ISECT = 3;
    SETM(t.run);
    EXPECT_EQ(t.ds.cell.transformMatrix, Matrix3::rows({0.5f, 0.5f, 0, 0, 0.5f, 0.5f, 0.5f, 0, 0.5f}));
    EXPECT_EQ(t.ds.cell.settingMatrix[1], t.ds.cell.transformMatrix);
    EXPECT_EQ(t.ds.errorCount, 1);
    EXPECT_EQ(t.report().back(), "  ****   in SETM   ISECT =  3");
}

TEST(QXtran, RelabelsOrthorhombicEdges) {
    struct Case {
        char system, lattice, ied3;
        float a, b, c;
        float na, nb, nc;
        const char* message;  // nullptr: nothing reported
        int findings;
    };
    const Case cases[] = {
        {'O', 'C', 'T', 6, 4, 5, 5, 6, 4, "INPUT CELL TRANSFORMED to QX SETTING to CALCULATE", 1},
        {'O', 'P', 'T', 6, 4, 5, 6, 4, 5, nullptr, 0},
        {'O', 'P', 'T', 4.00f, 4.03f, 7, 4.00f, 4.03f, 7, "ORIENTATION of ASSIGNED QX SPACE GROUP MAY", 1},
        {'T', 'P', 'T', 4, 4, 7, 4, 4, 7, "IED3(1) = T ONLY ALLOWED for ORHTORHOMBIC", 1},
        {'O', 'C', 'T', 5, 6, 4, 5, 6, 4, nullptr, 0},  // already c < a < b
        {'O', 'C', 'E', 6, 4, 5, 6, 4, 5, nullptr, 0},
        // Equal shortest edges: the last one (b) counts; a and c then warn about the orientation.
        {'O', 'I', 'T', 4, 4, 7, 4, 7, 4, "INPUT CELL TRANSFORMED", 2},
    };
    for (const Case& c : cases) {
        TestRun t;
        t.ds.crystalSystem = c.system;
        t.ds.spaceGroupSymbol = std::string(1, c.lattice) + "       ";
        t.ds.IED3[1] = c.ied3;
        float a = c.a, b = c.b, cc = c.c;
        QXtran(t.run, a, b, cc);
        EXPECT_FLOAT_EQ(a, c.na);
        EXPECT_FLOAT_EQ(b, c.nb);
        EXPECT_FLOAT_EQ(cc, c.nc);
        if (c.message) {
            EXPECT_NE(t.reportText().find(c.message), std::string::npos) << c.a << c.b << c.c;
            EXPECT_EQ(t.ds.warningCount + t.ds.errorCount, c.findings) << t.reportText();
        } else {
            EXPECT_TRUE(t.report().empty()) << t.reportText();
        }
    }
}

TEST(MATmul, ProductAndMismatchedDimensions) {
    TestRun t;
    // A (3 x 3) stored by columns: rows (1 2 3), (4 5 6), (7 8 9).
    const std::vector<float> A = {1, 4, 7, 2, 5, 8, 3, 6, 9};
    const std::vector<float> x = {1, 0, -1};
    std::vector<float> y(3, 99.0f);
    MATmul(t.run, A, 3, 3, x, 3, 1, y);
    EXPECT_EQ(y, (std::vector<float>{-2, -2, -2}));
    MATmul(t.run, A, 3, 3, x, 2, 1, y = {7, 7, 7});
    EXPECT_EQ(y, (std::vector<float>{7, 7, 7}));
    EXPECT_EQ(t.ds.errorCount, 1);
    EXPECT_NE(t.reportText().find("ROWS and COLUMNS MISMATCHED in SUBROUTINE"), std::string::npos);
}

}  // namespace
}  // namespace telworn

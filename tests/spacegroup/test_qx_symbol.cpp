// The space-group symbol in the QX setting: the worked cases, the renaming of glide planes
// under a change of axes, and every monoclinic and orthorhombic row of the table carried through
// the transformations the reduction produces, checked against an independent library.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cell/cell_checks.hpp"
#include "cell/reduction_driver.hpp"
#include "cell/cell_fixture.hpp"
#include "math/matrix3.hpp"
#include "spacegroup/qx_symbol.hpp"
#include "spacegroup/space_group_table.hpp"
#include "support/test_support.hpp"

namespace telworn {
namespace {

using testing::PunchedCell;
using testing::TestRun;

std::string pad8(const std::string& s) {
    std::string t = s;
    t.resize(8, ' ');
    return t;
}

double determinant(const Matrix3& m) {
    return static_cast<double>(m(1, 1)) * (m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2)) -
           static_cast<double>(m(1, 2)) * (m(2, 1) * m(3, 3) - m(2, 3) * m(3, 1)) +
           static_cast<double>(m(1, 3)) * (m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1));
}

// SPACG on a data set whose reduction left `m`; unique axis b unless the angles say otherwise.
struct Symbol {
    std::string qx, punched;
    int errors = 0;
    std::vector<std::string> report;
};
Symbol spacg(char system, const std::string& symbol, const Matrix3& m, char ied3 = ' ', int IFA = 1, int IFB = 0,
             int IFC = 1) {
    TestRun t;
    t.ds.crystalSystem = system;
    t.ds.spaceGroupSymbol = pad8(symbol);
    t.ds.IED3[1] = ied3;
    t.ds.cell.IFA = IFA;
    t.ds.cell.IFB = IFB;
    t.ds.cell.IFC = IFC;
    t.ds.cell.transformMatrix = m;
    t.ds.cell.settingDeterminant = static_cast<float>(determinant(m));
    SPACG(t.run);
    return {t.ds.spaceGroup.qxSpaceGroupSymbol, t.ds.spaceGroupSymbol, t.ds.errorCount, t.report()};
}

const Matrix3 kIdentity = Matrix3::identity();
// Type 3: new axes (b, c, a).
const Matrix3 kCyclic = Matrix3::rows({0, 1, 0, 0, 0, 1, 1, 0, 0});

TEST(SPACG, DirectRulesForCentredTetragonalAndRhombohedralCells) {
    EXPECT_EQ(spacg('T', "C4/mmm", kCyclic).qx, pad8("P4/mmm"));  // no matrix used
    EXPECT_EQ(spacg('T', "F4/MMM", kIdentity).qx, pad8("I4/mmm"));
    EXPECT_EQ(spacg('R', "F3m", kIdentity).qx, pad8("R3m"));
    EXPECT_EQ(spacg('R', "I-3C", kIdentity).qx, pad8("R-3c"));
    EXPECT_EQ(spacg('H', "P63/MMC", kIdentity).qx, pad8("P63/mmc"));
}

TEST(SPACG, OrthorhombicDirectionsFollowTheAxesAndGlidesTheirTranslations) {
    // Kept as punched, the glide letters of Pnma on the axes (b, c, a) would read "Pman" (group
    // 53); the glide a/2 perpendicular to c is c'/2 perpendicular to b' on the new axes: "Pmcn".
    const Symbol pnma = spacg('O', "Pnma", kCyclic);
    EXPECT_EQ(pnma.qx, pad8("Pmcn"));
    EXPECT_EQ(pnma.punched, pad8("Pnma"));
    EXPECT_EQ(pnma.errors, 0);
    // Screw axes only move: any permutation of P212121 is P212121.
    for (const Matrix3& m : {kCyclic, Matrix3::rows({0, 0, 1, 0, -1, 0, 1, 0, 0}), Matrix3::rows({0, 1, 0, 1, 0, 0, 0, 0, -1})})
        EXPECT_EQ(spacg('O', "P212121", m).qx, pad8("P212121"));
    // "21" counts as one direction: Pmc21 on (c, a, b) is P21ma.
    EXPECT_EQ(spacg('O', "Pmc21", Matrix3::rows({0, 0, 1, 1, 0, 0, 0, 1, 0})).qx, pad8("P21ma"));
    // Cmcm with the old (a, b) face as the new (b, c) face: lattice A, glide c/2 becomes a/2.
    EXPECT_EQ(spacg('O', "Cmcm", Matrix3::rows({0, 0, 1, 1, 0, 0, 0, 1, 0})).qx, pad8("Amma"));
    // d glides stay d.
    EXPECT_EQ(spacg('O', "Fdd2", Matrix3::rows({0, 0, 1, 1, 0, 0, 0, 1, 0})).qx, pad8("F2dd"));
}

TEST(SPACG, OrthorhombicMatrixThatIsNoPermutation) {
    const Symbol s = spacg('O', "Pnma", Matrix3::rows({1, 1, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(s.qx, pad8("Pnma"));
    EXPECT_EQ(s.errors, 1);
    ASSERT_FALSE(s.report.empty());
    EXPECT_NE(s.report.back().find("***  ORTHRHOMBIC MATRIX of UNRECOGNIZED TYPE"), std::string::npos);
    EXPECT_EQ(s.report.back().substr(69), "SPACG   ");
}

TEST(SPACG, MonoclinicLatticeAndGlideLetters) {
    // C2/c with a and c exchanged (determinant 1): A centred, the c glide now a/2.
    const Matrix3 swapAC = Matrix3::rows({0, 0, 1, 0, -1, 0, 1, 0, 0});
    EXPECT_EQ(spacg('M', "C2/c", swapAC).qx, pad8("A2/a"));
    // P21/c whose new c is a + c: the glide c/2 is (a' + c')/2 on the new axes, P21/n.
    EXPECT_EQ(spacg('M', "P21/c", Matrix3::rows({1, 0, 0, 0, 1, 0, 1, 0, 1})).qx, pad8("P21/n"));
    EXPECT_EQ(spacg('M', "P21/c", kIdentity).qx, pad8("P21/c"));
    // Lower case after the lattice letter, in the punched symbol too.
    const Symbol upper = spacg('M', "P21/C", kIdentity);
    EXPECT_EQ(upper.qx, pad8("P21/c"));
    EXPECT_EQ(upper.punched, pad8("P21/c"));
    // A QX symbol A2/n takes its preferred name from the table; a P symbol is never looked up.
    EXPECT_EQ(spacg('M', "I2/a", Matrix3::rows({1, 0, 1, 0, 1, 0, 0, 0, 1})).qx, pad8("C2/c"));
    // c unique (gamma punched): the unique axis becomes b and the b glide follows its translation.
    const Matrix3 cToB = Matrix3::rows({1, 0, 0, 0, 0, 1, 0, -1, 0});
    EXPECT_EQ(spacg('M', "P21/b", cToB, ' ', 1, 1, 0).qx, pad8("P21/c"));
}

TEST(SPACG, MonoclinicFCellAndDGlide) {
    // F2/d (b unique) on the axes a' = (a + c)/2, b, c' = (c - a)/2 (the B-to-primitive matrix,
    // relabelled): the centering (a + b)/2 = (a' + b' - c')/2 makes the cell I centred, and the
    // d glide (a + c)/4 = a'/2 is an a glide. The punched symbol keeps its d.
    const Matrix3 bToP = Matrix3::rows({-0.5f, 0, 0.5f, 0.5f, 0, 0.5f, 0, 1, 0});
    const Matrix3 relabel = Matrix3::rows({0, 1, 0, 0, 0, 1, 1, 0, 0});
    const Symbol s = spacg('M', "F2/d", MATprd(relabel, bToP));
    EXPECT_EQ(s.qx, pad8("I2/a"));
    EXPECT_EQ(s.punched, pad8("F2/d"));
    // Centred on the face of the unique axis: primitive.
    EXPECT_EQ(spacg('M', "B21/a", MATprd(relabel, bToP)).qx, pad8("P21/n"));
}

TEST(SPACG, AnorthicDeterminantAndLatticeLetter) {
    const Matrix3 cToP = Matrix3::rows({0.5f, -0.5f, 0, 0.5f, 0.5f, 0, 0, 0, 1});
    EXPECT_EQ(spacg('A', "C1", cToP).qx, pad8("P1"));  // idet 2
    const Symbol kept = spacg('A', "C1", kIdentity);   // idet 1
    EXPECT_EQ(kept.qx, pad8("C1"));
    EXPECT_EQ(kept.errors, 0);
    EXPECT_TRUE(kept.report.empty());
    const Symbol third = spacg('A', "C-1", Matrix3::rows({1, 0, 0, 0, 1, 0, 0, 0, 0.34f}));  // 1/det = 2.94
    EXPECT_EQ(third.errors, 0);  // idet 2: the letter fits
    const Symbol wrong = spacg('A', "C-1", Matrix3::rows({1, 0, 0, 0, 1, 0, 0, 0, 0.3333f}));
    EXPECT_EQ(wrong.qx, pad8("C-1"));
    EXPECT_EQ(wrong.errors, 1);
    ASSERT_EQ(wrong.report.size(), 1u);  // no banner
    EXPECT_EQ(wrong.report[0], "  **  DETERMINANT and LATTICE SYMBOL are INCONSISTENT     1/DET=  3");
}

TEST(SPACG, SettingFlagAndItsEffect) {
    TestRun t;
    t.ds.crystalSystem = 'O';
    t.ds.spaceGroupSymbol = pad8("PNMA");
    t.ds.IED3[1] = 'T';
    t.ds.cell.transformMatrix = kCyclic;
    t.ds.cell.settingDeterminant = 1.0f;
    SPACG(t.run);
    EXPECT_EQ(t.ds.spaceGroup.qxSpaceGroupSymbol, pad8("Pnma"));
    EXPECT_EQ(t.ds.spaceGroup.qxSettingFlag, 'T');
    t.ds.IED3[1] = 'E';
    SPACG(t.run);
    EXPECT_EQ(t.ds.spaceGroup.qxSpaceGroupSymbol, pad8("Pmcn"));
    EXPECT_EQ(t.ds.spaceGroup.qxSettingFlag, 'E');
}

TEST(SPACG, UnknownSystemAndRefusedEquivalence) {
    const Symbol s = spacg('Q', "Pnma", kIdentity);
    EXPECT_EQ(s.qx, pad8("Pnma"));
    EXPECT_EQ(s.errors, 1);
    EXPECT_NE(s.report.back().find("CRYSTAL SYSTEM OTHER THAN A/M/O/T/H/C/R ENCOUNTERED"), std::string::npos);

    TestRun t;
    t.ds.crystalSystem = 'T';
    t.ds.spaceGroup.qxSpaceGroupSymbol = pad8("I4/mmm");
    EQUIV(t.run);
    EXPECT_EQ(t.ds.errorCount, 1);
    std::string expected = "  ILLEGAL ENTRY into SUBROUTINE EQUIV";
    expected.resize(69, ' ');
    EXPECT_EQ(t.report().back(), expected + "EQUIV   ");
    t.ds.crystalSystem = 'O';
    t.ds.spaceGroup.qxSpaceGroupSymbol = pad8("Icab");
    EQUIV(t.run);
    EXPECT_EQ(t.ds.spaceGroup.qxSpaceGroupSymbol, pad8("Ibca"));
    t.ds.crystalSystem = 'M';
    t.ds.spaceGroup.qxSpaceGroupSymbol = pad8("A2/n");
    EQUIV(t.run);
    EXPECT_EQ(t.ds.spaceGroup.qxSpaceGroupSymbol, pad8("A2/a"));
    EXPECT_EQ(t.ds.errorCount, 1);
}

TEST(SPACG, NoTransformationLeavesTheLetters) {
    TestRun t;
    t.ds.crystalSystem = 'O';
    t.ds.spaceGroupSymbol = pad8("Pnma");
    t.ds.cell.transformMatrix = kCyclic;
    t.ds.cell.settingDeterminant = 0.0f;
    SPACG(t.run);
    EXPECT_EQ(t.ds.spaceGroup.qxSpaceGroupSymbol, pad8("Pnma"));
    EXPECT_EQ(t.ds.errorCount, 0);
}

// The cell steps of the job driver up to the QX symbol, on a punched cell.
struct Derived {
    bool accepted = false;
    std::string qx, number;
    Matrix3 matrix;
};
Derived derive(char system, const PunchedCell& cell, const std::string& symbol) {
    TestRun t;
    testing::punchCell(t.ds, system, cell, symbol);
    Derived d;
    if (!ERRgen(t.run) || !CELLck(t.run)) return d;
    ChkSpg(t.run);
    ESDcrd(t.run);
    CELLrd(t.run);
    SPACG(t.run);
    SPGnum(t.run, 2);
    d.accepted = true;
    d.qx = t.ds.spaceGroup.qxSpaceGroupSymbol;
    d.number = t.ds.spaceGroup.qxSpaceGroupNumber;
    d.matrix = t.ds.cell.transformMatrix;
    return d;
}

TEST(SPACG, ThroughTheReduction) {
    // Edges a < b < c: the QX setting (c < a < b) takes the axes (b, c, a).
    const Derived pnma = derive('O', {"4.000", "5.000", "6.000"}, "Pnma");
    ASSERT_TRUE(pnma.accepted);
    EXPECT_EQ(pnma.matrix, kCyclic);
    EXPECT_EQ(pnma.qx, pad8("Pmcn"));
    EXPECT_EQ(pnma.number, " 62D");
    // A P21/c cell whose reduced a and c give c' = a + c is in the P21/n setting.
    const Derived p21c = derive('M', {"5.000", "6.000", "9.000", "", "135.00", ""}, "P21/c");
    ASSERT_TRUE(p21c.accepted);
    EXPECT_EQ(p21c.qx, pad8("P21/n"));
    EXPECT_EQ(p21c.number, " 14C");
}

// Monoclinic cells of several shapes, so that the reduction in the plane of a and c (b unique)
// or of a and b (c unique) produces different matrices: exchanges, c' = a + c, a' = a + 3c, ...
struct MonoclinicShape {
    const char *u1, *u2, *unique, *angle;
};
constexpr MonoclinicShape kShapes[] = {
    {"5.000", "7.000", "6.000", "100.00"}, {"7.000", "5.000", "6.000", "100.00"}, {"5.000", "9.000", "6.000", "135.00"},
    {"9.000", "4.500", "6.000", "120.00"}, {"6.000", "6.500", "6.000", "95.00"},  {"4.000", "11.000", "9.000", "150.00"},
    {"5.000", "7.000", "6.000", "80.00"},  {"11.000", "4.000", "6.000", "160.00"}, {"4.000", "5.000", "6.000", "125.00"},
};
// Orthorhombic edges in the six orders.
constexpr const char* kEdgeOrders[6][3] = {{"4.000", "5.000", "6.000"}, {"4.000", "6.000", "5.000"},
                                           {"5.000", "4.000", "6.000"}, {"5.000", "6.000", "4.000"},
                                           {"6.000", "4.000", "5.000"}, {"6.000", "5.000", "4.000"}};

TEST(SPACG, EveryMonoclinicAndOrthorhombicRowNamesTheTransformedGroup) {
    // For each symbol and each transformation the reduction produces, the library changes the
    // basis of the punched group and the QX symbol must name that group (its origin may move),
    // and the QX symbol must be in the table. Symbols centred on the face of the unique axis or
    // F-centred, which the table does not hold, are built by the oracle from their generators.
    std::string cases;
    std::set<std::string> matrices;
    auto add = [&](const char* kind, const std::string& unique, const std::string& symbol, const Derived& d) {
        ASSERT_TRUE(d.accepted) << symbol;
        std::string m;
        for (int k = 1; k <= 9; ++k) m += " " + std::to_string(d.matrix.element(k));
        matrices.insert(m);
        cases += std::string(kind) + "|" + unique + "|" + symbol + "|" + m + "|" + d.qx + "|" + d.number + "\n";
    };
    std::vector<std::pair<std::string, bool>> monoclinic;  // symbol, c unique
    for (int r = 1; r <= kMainRowCount; ++r) {
        const std::string symbol(spaceGroupTable.main[static_cast<std::size_t>(r - 1)].symbol);
        const RowRange b = spaceGroupSegments('M', false).main, c = spaceGroupSegments('M', true).main;
        if (r >= b.first && r <= b.last) monoclinic.emplace_back(symbol, false);
        if (r >= c.first && r <= c.last) monoclinic.emplace_back(symbol, true);
        const RowRange o = spaceGroupSegments('O', false).main;
        if (r >= o.first && r <= o.last)
            for (const auto& e : kEdgeOrders) add("O", "-", symbol, derive('O', {e[0], e[1], e[2]}, symbol));
    }
    for (const char* s : {"F2/d", "B21/a", "B2/m"}) monoclinic.emplace_back(pad8(s), false);
    for (const char* s : {"C21/a", "F2/d"}) monoclinic.emplace_back(pad8(s), true);
    for (const auto& [symbol, cUnique] : monoclinic)
        for (const MonoclinicShape& s : kShapes) {
            const PunchedCell cell = cUnique ? PunchedCell{s.u1, s.u2, s.unique, "", "", s.angle}
                                             : PunchedCell{s.u1, s.unique, s.u2, "", s.angle, ""};
            add("M", cUnique ? "c" : "b", symbol, derive('M', cell, symbol));
        }
    EXPECT_GE(matrices.size(), 12u);  // the shapes reach many transformations
    testing::TempDir dir;
    dir.write("cases.txt", cases);
    const auto result = testing::runCommand("/usr/bin/python3 " TELWORN_SOURCE_DIR
                                            "/tests/spacegroup/space_group_oracle.py qx " +
                                            dir.path + "/cases.txt 2>&1");
    EXPECT_EQ(result.status, 0) << result.out;
}

}  // namespace
}  // namespace telworn

// Lattice symmetry check: the worked reduced cells, the messages and card D, and the Bravais
// lattice of the metric against an independent library for cells of all fourteen lattices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>

#include "cell/cell_checks.hpp"
#include "cell/lattice_symmetry.hpp"
#include "cell/reduction_driver.hpp"
#include "cell_fixture.hpp"
#include "dataset/card.hpp"
#include "spacegroup/qx_symbol.hpp"
#include "spacegroup/space_group_table.hpp"

namespace telworn {
namespace {

using testing::PunchedCell;
using testing::punchCell;
using testing::TestRun;

constexpr double kDegreesPerRadian = 57.29578;

// The cell block of the job driver and the symmetry check, on a punched cell.
bool runCellSteps(TestRun& t) {
    if (!ERRgen(t.run) || !CELLck(t.run)) return false;
    ChkSpg(t.run);
    ESDcrd(t.run);
    CELLrd(t.run);
    SPACG(t.run);
    SYM(t.run);
    return true;
}

// A reduced cell as the reduction driver records it, with the identity as its matrix.
void recordReducedCell(DataSet& ds, float a, float b, float c, float alpha, float beta, float gamma) {
    ReducedCellRecord& r = ds.cell.reducedCellRecord;
    r.a = a, r.b = b, r.c = c, r.alpha = alpha, r.beta = beta, r.gamma = gamma;
    const double ca = std::cos(alpha / kDegreesPerRadian), cb = std::cos(beta / kDegreesPerRadian),
                 cg = std::cos(gamma / kDegreesPerRadian);
    r.volume = static_cast<float>(static_cast<double>(a) * b * c *
                                  std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg));
    r.A = a * a, r.B = b * b, r.C = c * c;
    r.D = static_cast<float>(static_cast<double>(b) * c * ca);
    r.E = static_cast<float>(static_cast<double>(a) * c * cb);
    r.F = static_cast<float>(static_cast<double>(a) * b * cg);
    r.matrix = Matrix3::identity();
    ds.cell.reductionDone = true;
    ds.dataSetId = "TST0001";
}

void setQxCell(DataSet& ds, float a, float b, float c, float alpha, float beta, float gamma) {
    TransformedCell& q = ds.cell.transformedCell;
    q.a = a, q.b = b, q.c = c, q.alphaDeg = alpha, q.betaDeg = beta, q.gammaDeg = gamma;
}

void declare(DataSet& ds, char system, const char* qxSymbol) {
    ds.crystalSystem = system;
    card::put(ds.cellCardText, 79, system);
    ds.spaceGroup.qxSpaceGroupSymbol = qxSymbol;
    ds.spaceGroup.qxSpaceGroupSymbol.resize(8, ' ');
}

TEST(SYM, CubicFCellIsCharacterOneWithTheCubicConventionalCell) {
    // F-centred cubic a = 4: the reduced cell is a = b = c = √8, angles 60; A = B = C = 8 and
    // D = E = F = 4 = A/2.
    TestRun t;
    punchCell(t.ds, 'C', {"4.000"}, "Fm3m");
    ASSERT_TRUE(runCellSteps(t));
    const LatticeSymmetry& s = t.ds.cell.symmetry;
    EXPECT_TRUE(s.checked);
    EXPECT_EQ(s.latticeCharacter, 1);
    EXPECT_EQ(s.reducedLattice, "CF");
    EXPECT_EQ(s.qxLattice, "CF");
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(s.conventionalCell[i], 4.0f, 1e-5f);
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(s.conventionalCell[i], 90.0f, 1e-3f);
    EXPECT_EQ(s.symmetryFlag, ' ');
    EXPECT_EQ(t.ds.warningCount + t.ds.errorCount, 0) << t.reportText();
    EXPECT_EQ(t.ds.reducedCellCardText,
              "   2.828   2.828   2.828  60.00  60.00  60.00    16.00            1    TST0001CD");
}

TEST(SYM, NearlyRightAnglesAreRightAnglesForTheTests) {
    // 5, 6, 7 with all angles 90.02: D, E, F of the record slightly negative (type II), all small:
    // character 32, "OP"; the orthorhombic rule takes the axes (b, c, a).
    TestRun t;
    recordReducedCell(t.ds, 5, 6, 7, 90.02f, 90.02f, 90.02f);
    declare(t.ds, 'O', "Pnma");
    setQxCell(t.ds, 6, 7, 5, 90.02f, 90.02f, 90.02f);
    SYM(t.run);
    const LatticeSymmetry& s = t.ds.cell.symmetry;
    EXPECT_EQ(s.latticeCharacter, 32);
    EXPECT_EQ(s.reducedLattice, "OP");
    EXPECT_NEAR(s.conventionalCell[0], 6.0f, 1e-5f);
    EXPECT_NEAR(s.conventionalCell[1], 7.0f, 1e-5f);
    EXPECT_NEAR(s.conventionalCell[2], 5.0f, 1e-5f);
    EXPECT_NEAR(s.conventionalCell[3], 90.02f, 1e-3f);  // from the recorded angles
    EXPECT_TRUE(t.report().empty()) << t.reportText();
    // Card D carries the recorded angles, not the rounded ones.
    EXPECT_EQ(t.ds.reducedCellCardText.substr(0, 54), "   5.000   6.000   7.000  90.02  90.02  90.02   210.00");
    EXPECT_EQ(card::field(t.ds.reducedCellCardText, 66, 3), "32 ");

    // A QX cell the conventional cell does not reproduce: warning 27.
    TestRun u;
    recordReducedCell(u.ds, 5, 6, 7, 90.02f, 90.02f, 90.02f);
    declare(u.ds, 'O', "Pnma");
    setQxCell(u.ds, 5, 6, 7, 90, 90, 90);
    SYM(u.run);
    EXPECT_EQ(u.ds.warningCount, 1);
    ASSERT_EQ(u.report().size(), 3u);
    EXPECT_EQ(u.report()[2].substr(0, 44), "   SYM REDUCED FORM does not lead to QX CELL");
    EXPECT_EQ(u.report()[2].substr(69), "SYM     ");
    EXPECT_EQ(card::at(u.ds.reducedCellCardText, 68), 'X');
}

TEST(SYM, RightAnglesJustBelowNinetyMakeTheFormNonPositive) {
    // The same cell with angles of 89.98: the recorded D, E, F are slightly positive, but the
    // angles are right angles for the tests, so the form is of type II and the cell "OP", as at
    // 90.02 (the recorded signs alone would make it type I and anorthic, character 31).
    TestRun t;
    recordReducedCell(t.ds, 5, 6, 7, 89.98f, 89.98f, 89.98f);
    declare(t.ds, 'O', "Pnma");
    setQxCell(t.ds, 6, 7, 5, 89.98f, 89.98f, 89.98f);
    SYM(t.run);
    EXPECT_EQ(t.ds.cell.symmetry.latticeCharacter, 32);
    EXPECT_EQ(t.ds.cell.symmetry.reducedLattice, "OP");
    EXPECT_TRUE(t.report().empty()) << t.reportText();

    // b = c with alpha 60 and the two other angles right angles from just below: the acute alpha
    // is the obtuse 120 on the axes (-a, -b, c), D = -B/2, character 22, hexagonal.
    TestRun u;
    recordReducedCell(u.ds, 4, 5, 5, 60, 89.97f, 89.97f);
    declare(u.ds, 'H', "P6/mmm");
    SYM(u.run);
    EXPECT_EQ(u.ds.cell.symmetry.latticeCharacter, 22);
    EXPECT_EQ(u.ds.cell.symmetry.reducedLattice, "HP");
    const float* cc = u.ds.cell.symmetry.conventionalCell;
    EXPECT_NEAR(cc[0], 5.0f, 1e-4f);
    EXPECT_NEAR(cc[1], 5.0f, 1e-4f);
    EXPECT_NEAR(cc[2], 4.0f, 1e-4f);
    EXPECT_NEAR(cc[5], 120.0f, 1e-3f);
    EXPECT_EQ(u.ds.warningCount, 1);  // the QX cell of this data set was never derived: warning 27 only
    EXPECT_NE(u.reportText().find("SYM REDUCED FORM does not lead to QX CELL"), std::string::npos);
}

TEST(SYM, RecordedTermsBeyondTheSignToleranceTypeTheCell) {
    // Terms all beyond 0.004 square angstroms keep their sign type when the mended cell shows no
    // lattice. A monoclinic C cell near a pseudo-orthorhombic relation: one reduced angle inside
    // the 0.05 degree window, the other outside it with its term beyond "E small" gave 44, "AP"
    // against the declared "MA", for beta 90.05 to 90.14 (cctbx finds C 1 2 1 for any tolerance up
    // to 0.1 degree). An anorthic cell recording D, E, F = 0.029, 6.08, 2.61 carried the all-obtuse
    // character 44. Angles of 89.98 (terms 0.01 to 0.015) are still right angles: "OP".
    struct Case {
        char system;
        PunchedCell cell;
        const char* symbol;
        int32_t character;
        const char* lattice;
        char flag;
    };
    const Case cases[] = {
        {'M', {"5.8816", "16.0204", "23.1208", "", "90.05", ""}, "C2/c", 29, "MA", ' '},
        {'M', {"5.8816", "16.0204", "23.1208", "", "90.10", ""}, "C2/c", 29, "MA", ' '},
        {'M', {"5.8816", "16.0204", "23.1208", "", "90.122", ""}, "C2/c", 29, "MA", ' '},
        {'M', {"5.8816", "16.0204", "23.1208", "", "90.14", ""}, "C2/c", 29, "MA", ' '},
        {'A', {"5.000", "6.000", "7.000", "89.96", "80.00", "85.00"}, "P-1", 31, "AP", ' '},
        {'A', {"5.000", "6.000", "7.000", "89.98", "89.98", "89.98"}, "P-1", 32, "OP", 'X'},
    };
    for (const Case& c : cases) {
        TestRun t;
        punchCell(t.ds, c.system, c.cell, c.symbol);
        ASSERT_TRUE(runCellSteps(t));
        const LatticeSymmetry& s = t.ds.cell.symmetry;
        const std::string where = c.cell.beta + " " + c.cell.alpha;
        EXPECT_EQ(s.latticeCharacter, c.character) << where << "\n" << t.reportText();
        EXPECT_EQ(s.reducedLattice, c.lattice) << where;
        EXPECT_EQ(s.symmetryFlag, c.flag) << where << "\n" << t.reportText();
        EXPECT_EQ(card::field(t.ds.reducedCellCardText, 66, 2), std::to_string(c.character)) << where;
        EXPECT_EQ(t.reportText().find("REDUCED FORM may not be CORRECT"), std::string::npos) << where;
    }
}

TEST(SYM, MetricSymmetryExceedingTheDeclaredSystem) {
    TestRun t;
    recordReducedCell(t.ds, 5, 6, 7, 90.02f, 90.02f, 90.02f);
    declare(t.ds, 'M', "P21/c");
    setQxCell(t.ds, 6, 7, 5, 90.02f, 90.02f, 90.02f);
    SYM(t.run);
    EXPECT_EQ(t.ds.cell.symmetry.qxLattice, "MP");
    EXPECT_EQ(t.ds.warningCount, 1);
    ASSERT_EQ(t.report().size(), 6u);
    EXPECT_EQ(t.report()[1], " ** WARNING ==>");
    EXPECT_EQ(t.report()[2], "   METRIC SYMMETRY EXCEEDS CRYSTAL SYMMETRY");
    EXPECT_EQ(t.report()[3], "      QX BRAVAIS LATTICE = MP  BRAVAIS LATTICE FROM REDUCED CELL=OP");
    EXPECT_EQ(t.report()[4], "      OP CELL PARAMETERS:   6.000   7.000   5.000   90.02   90.02   90.02");
    EXPECT_EQ(t.report()[5], "       MATRIX (INITIAL TO OP):  0.0 1.0 0.0/ 0.0 0.0 1.0/ 1.0 0.0 0.0");
    EXPECT_EQ(card::field(t.ds.reducedCellCardText, 66, 3), "32X");
}

TEST(SYM, HeadlineDependsOnTheDeclaredSystem) {
    // A cubic data set whose reduced cell is rhombohedral (a = 5, angles 75: D = E = F): the
    // reduced form "may not be correct", never "exceeds".
    TestRun t;
    recordReducedCell(t.ds, 5, 5, 5, 75, 75, 75);
    declare(t.ds, 'C', "P23");
    SYM(t.run);
    EXPECT_EQ(t.ds.cell.symmetry.latticeCharacter, 2);
    EXPECT_EQ(t.ds.cell.symmetry.reducedLattice, "RH");
    ASSERT_GE(t.report().size(), 3u);
    EXPECT_EQ(t.report()[2], "   REDUCED FORM may not be CORRECT");
    EXPECT_EQ(t.report()[3], "      QX BRAVAIS LATTICE = CP  BRAVAIS LATTICE FROM REDUCED CELL=RH");

    // The same metric declared anorthic: exceeds.
    TestRun u;
    recordReducedCell(u.ds, 5, 5, 5, 75, 75, 75);
    declare(u.ds, 'A', "P1");
    SYM(u.run);
    EXPECT_EQ(u.report()[2], "   METRIC SYMMETRY EXCEEDS CRYSTAL SYMMETRY");
}

TEST(SYM, MixedSignsAreReportedAndTheCheckGoesOn) {
    TestRun t;
    recordReducedCell(t.ds, 5, 6, 7, 80, 100, 95);
    declare(t.ds, 'A', "P-1");
    // D > 0: the anorthic rule takes the axes (-b, -c, a).
    setQxCell(t.ds, 6, 7, 5, 80, 85, 80);
    SYM(t.run);
    ASSERT_GE(t.report().size(), 3u);
    EXPECT_EQ(t.report()[2].substr(0, 35), "   REDUCED FORM may not be CORRECT ");
    EXPECT_EQ(t.report()[2].substr(69), "SYMtst  ");
    EXPECT_EQ(t.ds.cell.symmetry.latticeCharacter, 31);  // type I: not every angle is obtuse
    EXPECT_EQ(t.ds.cell.symmetry.reducedLattice, "AP");
    EXPECT_EQ(t.ds.warningCount, 1);
}

TEST(SYM, TriclinicCellWithAPunchedRightAngle) {
    // alpha = 89.9995: twice its term (7.3E-4 square angstroms between edges of 6 and 7 A, 0.18
    // between edges of 101 and 102 A) is beyond the reduction's tolerance (1.0E-4 times the cube
    // root of the volume: 5.9E-4 and 0.010), so the reduction types both cells as acute. The
    // anorthic setting rule counts the term the same way, so the conventional cell is the QX
    // cell, however long the edges. The short cell records D = 3.7E-4 inside the sign tolerance
    // of the character tests beside E, F > 0.004: mixed signs, "REDUCED FORM may not be
    // CORRECT"; the long one records D = 0.091, all three acute, and is typed by them (31).
    struct Case {
        PunchedCell cell;
        int32_t warnings;  // besides the long-edge warning of the cell check
        bool mixedSigns;
        int32_t character;
    };
    const Case cases[] = {
        {{"5.000", "6.000", "7.000", "89.9995", "95.00", "96.00"}, 1, true, 44},
        {{"100.000", "101.000", "102.000", "89.9995", "95.00", "96.00"}, 0, false, 31},
    };
    for (const Case& c : cases) {
        TestRun t;
        punchCell(t.ds, 'A', c.cell, "P-1");
        ASSERT_TRUE(runCellSteps(t));
        const LatticeSymmetry& s = t.ds.cell.symmetry;
        const bool longEdges = t.ds.AI > 50.0f;
        EXPECT_EQ(s.latticeCharacter, c.character) << c.cell.a;
        EXPECT_EQ(s.symmetryFlag, ' ') << c.cell.a << "\n" << t.reportText();
        EXPECT_EQ(t.reportText().find("does not lead to QX CELL"), std::string::npos) << c.cell.a;
        EXPECT_EQ(t.reportText().find("may not be CORRECT") != std::string::npos, c.mixedSigns)
            << c.cell.a << "\n" << t.reportText();
        EXPECT_EQ(t.ds.warningCount, c.warnings + (longEdges ? 1 : 0)) << c.cell.a << "\n" << t.reportText();
        const TransformedCell& q = t.ds.cell.transformedCell;
        const float qx[6] = {q.a, q.b, q.c, q.alphaDeg, q.betaDeg, q.gammaDeg};
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(s.conventionalCell[i], qx[i], 1e-3 * qx[i]) << c.cell.a << " " << i;
    }
}

TEST(SYM, RhombohedralCellsOnBothAxes) {
    // On rhombohedral axes and on hexagonal axes the declared lattice is "RH", and the
    // conventional hexagonal cell is the QX cell.
    for (const PunchedCell& cell : {PunchedCell{"5.000", "", "", "80.00"}, PunchedCell{"6.000", "", "14.000"}}) {
        TestRun t;
        punchCell(t.ds, 'R', cell, "R-3m");
        ASSERT_TRUE(runCellSteps(t));
        const LatticeSymmetry& s = t.ds.cell.symmetry;
        EXPECT_EQ(s.qxLattice, "RH");
        EXPECT_EQ(s.reducedLattice, "RH");
        EXPECT_EQ(s.symmetryFlag, ' ') << t.reportText();
        EXPECT_EQ(t.ds.warningCount, 0) << t.reportText();
    }
}

TEST(SYM, MonoclinicCWithShortAIsTurnedToA) {
    // C2/c with a = 5 < c = 9: the conventional C cell has a < c, so a and c are exchanged and
    // the lattice is "MA", as the QX symbol A2/a declares.
    TestRun t;
    punchCell(t.ds, 'M', {"5.000", "8.000", "9.000", "", "100.00", ""}, "C2/c");
    ASSERT_TRUE(runCellSteps(t));
    const LatticeSymmetry& s = t.ds.cell.symmetry;
    EXPECT_EQ(s.latticeCharacter, 14);
    EXPECT_EQ(s.reducedLattice, "MA");
    EXPECT_EQ(s.qxLattice, "MA");
    EXPECT_NEAR(s.conventionalCell[0], 9.0f, 1e-4f);
    EXPECT_NEAR(s.conventionalCell[2], 5.0f, 1e-4f);
    EXPECT_NEAR(s.conventionalCell[4], 100.0f, 1e-3f);
    EXPECT_EQ(t.ds.warningCount, 0) << t.reportText();
}

TEST(SYM, LargeVolumeHasNoDecimalsOnCardD) {
    TestRun t;
    recordReducedCell(t.ds, 100, 100, 100, 90, 90, 90);
    declare(t.ds, 'C', "Pm3m");
    setQxCell(t.ds, 100, 100, 100, 90, 90, 90);
    SYM(t.run);
    EXPECT_EQ(t.ds.cell.symmetry.latticeCharacter, 3);
    EXPECT_EQ(card::field(t.ds.reducedCellCardText, 46, 9), " 1000000.");
    EXPECT_EQ(card::field(t.ds.reducedCellCardText, 66, 15), " 3    TST0001CD");
}

TEST(SYM, SkippedWithoutAReduction) {
    TestRun t;
    recordReducedCell(t.ds, 5, 6, 7, 90, 90, 90);
    t.ds.cell.reductionDone = false;
    declare(t.ds, 'O', "Pnma");
    SYM(t.run);
    EXPECT_FALSE(t.ds.cell.symmetry.checked);
    EXPECT_EQ(t.ds.reducedCellCardText, card::blank());
    EXPECT_TRUE(t.report().empty());
}

// Cells of the fourteen Bravais lattices with exact metrics: the conventional cell as punched
// with its system and centering, and a primitive cell of the same lattice in random axes punched
// as anorthic. The library's lattice symmetry of each must be the check's Bravais lattice.
struct Lattice {
    const char* name;
    char system, letter;
};
constexpr Lattice kLattices[14] = {{"aP", 'A', 'P'}, {"mP", 'M', 'P'}, {"mC", 'M', 'C'}, {"oP", 'O', 'P'},
                                   {"oC", 'O', 'C'}, {"oI", 'O', 'I'}, {"oF", 'O', 'F'}, {"tP", 'T', 'P'},
                                   {"tI", 'T', 'I'}, {"hP", 'H', 'P'}, {"hR", 'R', 'R'}, {"cP", 'C', 'P'},
                                   {"cI", 'C', 'I'}, {"cF", 'C', 'F'}};

struct Random {
    std::mt19937 engine{20240611u};
    double uniform(double lo, double hi) { return lo + (hi - lo) * (engine() / 4294967296.0); }
    int pick(int n) { return static_cast<int>(engine() % static_cast<uint32_t>(n)); }
};

std::string punched(double v, const char* layout) {
    static constexpr fortio::Format kEdge = fortio::layout<"(F9.5)">, kAngle = fortio::layout<"(F8.4)">;
    std::string s = (layout[0] == 'e' ? kEdge : kAngle).write({static_cast<float>(v)}).records.front();
    return s.substr(s.find_first_not_of(' '));
}

struct Metric {
    double G[3][3];
};
Metric metricOf(const double p[6]) {
    const double ca = std::cos(p[3] / kDegreesPerRadian), cb = std::cos(p[4] / kDegreesPerRadian),
                 cg = std::cos(p[5] / kDegreesPerRadian);
    return {{{p[0] * p[0], p[0] * p[1] * cg, p[0] * p[2] * cb},
             {p[0] * p[1] * cg, p[1] * p[1], p[1] * p[2] * ca},
             {p[0] * p[2] * cb, p[1] * p[2] * ca, p[2] * p[2]}}};
}
// Rows of m as new axes: G' = m G mᵀ.
Metric transformed(const Metric& g, const double m[3][3]) {
    Metric out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) out.G[i][j] += m[i][k] * g.G[k][l] * m[j][l];
    return out;
}
void parametersOf(const Metric& g, double p[6]) {
    for (int i = 0; i < 3; ++i) p[i] = std::sqrt(g.G[i][i]);
    p[3] = std::acos(g.G[1][2] / (p[1] * p[2])) * kDegreesPerRadian;
    p[4] = std::acos(g.G[0][2] / (p[0] * p[2])) * kDegreesPerRadian;
    p[5] = std::acos(g.G[0][1] / (p[0] * p[1])) * kDegreesPerRadian;
}

// A conventional cell of the lattice: edges from 3 to 16 angstroms in any order and ratio, so
// that the reduced forms reach many lattice characters of each lattice.
void conventionalCell(const Lattice& l, Random& r, double p[6]) {
    p[0] = r.uniform(3, 16), p[1] = r.uniform(3, 16), p[2] = r.uniform(3, 16);
    p[3] = p[4] = p[5] = 90;
    switch (l.system) {
    case 'A': p[3] = r.uniform(60, 120), p[4] = r.uniform(60, 120), p[5] = r.uniform(60, 120); break;
    case 'M': p[4] = r.uniform(91, 140); break;
    case 'T': p[1] = p[0]; break;
    case 'H':
    case 'R': p[1] = p[0], p[5] = 120; break;
    case 'C': p[1] = p[2] = p[0]; break;
    default: break;
    }
}

// Rows of the primitive cell in terms of the conventional axes.
void primitiveRows(char letter, double m[3][3]) {
    const double third = 1.0 / 3.0;
    const double rows[7][9] = {
        {1, 0, 0, 0, 1, 0, 0, 0, 1},                                   // P
        {0, 0.5, -0.5, 0, 0.5, 0.5, 1, 0, 0},                          // A
        {-0.5, 0, 0.5, 0.5, 0, 0.5, 0, 1, 0},                          // B
        {0.5, -0.5, 0, 0.5, 0.5, 0, 0, 0, 1},                          // C
        {0.5, 0.5, 0, 0, 0.5, 0.5, 0.5, 0, 0.5},                       // F
        {0.5, 0.5, -0.5, -0.5, 0.5, 0.5, 0.5, -0.5, 0.5},              // I
        {2 * third, third, third, -third, third, third, -third, -2 * third, third},  // R, obverse
    };
    const int k = std::string("PABCFIR").find(letter);
    for (int i = 0; i < 9; ++i) m[i / 3][i % 3] = rows[k][i];
}

TEST(SYM, BravaisLatticeOfTheMetricAgreesWithTheLibrary) {
    Random r;
    std::string cases;
    int ran = 0;
    std::set<int> characters;
    auto check = [&](char system, char letter, const double p[6]) {
        PunchedCell cell{punched(p[0], "e"), punched(p[1], "e"), punched(p[2], "e"), punched(p[3], "a"),
                         punched(p[4], "a"), punched(p[5], "a")};
        // Only the parameters the system punches.
        switch (system) {
        case 'M': cell.alpha = cell.gamma = ""; break;
        case 'O': cell.alpha = cell.beta = cell.gamma = ""; break;
        case 'T':
        case 'H': cell.b = "", cell.alpha = cell.beta = cell.gamma = ""; break;
        case 'C': cell.b = cell.c = "", cell.alpha = cell.beta = cell.gamma = ""; break;
        case 'R':
            cell.b = "", cell.beta = cell.gamma = "";
            if (p[5] == 120) cell.alpha = "";  // hexagonal axes: a and c
            else cell.c = "";                  // rhombohedral axes: a and alpha
            break;
        default: break;
        }
        TestRun t;
        punchCell(t.ds, system, cell, std::string(1, letter));
        ASSERT_TRUE(runCellSteps(t)) << t.reportText();
        ASSERT_TRUE(t.ds.cell.symmetry.checked);
        ++ran;
        const LatticeSymmetry& sym = t.ds.cell.symmetry;
        characters.insert(sym.latticeCharacter);
        // When the metric gives the declared lattice, its conventional cell is the QX cell.
        if (sym.reducedLattice == sym.qxLattice) {
            EXPECT_EQ(sym.symmetryFlag, ' ') << system << letter << " " << cell.a << " " << cell.b << " " << cell.c << " "
                                             << cell.alpha << " " << cell.beta << " " << cell.gamma << "\n"
                                             << t.reportText();
        }
        cases += std::string(1, system) + "|" + letter + "|" + std::to_string(t.ds.AI) + " " + std::to_string(t.ds.BI) +
                 " " + std::to_string(t.ds.CI) + " " + std::to_string(t.ds.ALPHI) + " " + std::to_string(t.ds.BETI) +
                 " " + std::to_string(t.ds.GAMI) + "|" + t.ds.cell.symmetry.reducedLattice + "\n";
    };
    for (const Lattice& l : kLattices) {
        for (int n = 0; n < 60; ++n) {
            double p[6];
            conventionalCell(l, r, p);
            check(l.system, l.letter, p);
            if (l.system == 'R') {
                // The same lattice on rhombohedral axes.
                double m[3][3], q[6];
                primitiveRows('R', m);
                parametersOf(transformed(metricOf(p), m), q);
                check('R', 'R', q);
            }
        }
        for (int n = 0; n < 100; ++n) {
            double p[6], m[3][3], q[6];
            conventionalCell(l, r, p);
            primitiveRows(l.letter, m);
            // Random axes of the primitive lattice: up to three shears x += ±y.
            for (int s = r.pick(4); s > 0; --s) {
                const int i = r.pick(3), j = (i + 1 + r.pick(2)) % 3, sign = r.pick(2) ? 1 : -1;
                for (int k = 0; k < 3; ++k) m[i][k] += sign * m[j][k];
            }
            parametersOf(transformed(metricOf(p), m), q);
            check('A', 'P', q);
        }
    }
    testing::TempDir dir;
    dir.write("cells.txt", cases);
    const auto result = testing::runCommand("/usr/bin/python3 " TELWORN_SOURCE_DIR
                                            "/tests/cell/test_lattice_symmetry_oracle.py " +
                                            dir.path + "/cells.txt 2>&1");
    EXPECT_EQ(result.status, 0) << result.out;
    std::string seen;
    for (int c : characters) seen += " " + std::to_string(c);
    std::printf("%d cells, lattice characters%s\n%s", ran, seen.c_str(), result.out.c_str());
}

}  // namespace
}  // namespace telworn

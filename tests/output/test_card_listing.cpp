// The input card listing and the cards it rebuilds: 3 (space group), 4 (QX space group), E (QX
// cell) and K (end card), with the matrix, cell, esd and metric lines between them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/card_listing.hpp"
#include "output_fixtures.hpp"
#include "support/test_support.hpp"

namespace telworn {
namespace {

using testing::at;
using testing::cardImage;
using testing::storeCard;
using testing::TestRun;

// Rock salt, NaCl: a = 5.6402 A, Fm-3m, Z = 4, Dm 2.165, M = 58.44; QX cell = input cell.
void rockSalt(DataSet& ds) {
    // The tests start from this state and change single fields after the call. IJOB 1 and IWHO 2
    // matter to the results: later tests switch IJOB to 3 and IWHO to 1 and expect different
    // contents on card 4.
    ds.control.IJOB = 1;
    ds.control.IWHO = 2;
    // The identifier and the crystal system come first because storeCard copies both into columns
    // 72-79 of each card it frames. A system changed after this function leaves the stored cards
    // with 'C'.
    ds.dataSetId = "0012345";
    ds.crystalSystem = 'C';
    storeCard(ds, ds.cellCardText, "  5.6402", '1');
    storeCard(ds, ds.esdCardText, "  0.0001", '2');
    storeCard(ds, ds.spaceGroupCardText, "Fm-3m", '3');
    // Z and the measured density go in after storeCard, which replaces the whole slot. The space
    // group number (from column 12) and the volume (from column 61) are left blank here, so their
    // presence in the expected card shows that the listing filled them in.
    at(ds.spaceGroupCardText, 20, "     4");
    at(ds.spaceGroupCardText, 30, " 2.165");
    // Card 4 is only marked present and gets no text, since the listing composes it. Card E is not
    // even marked, as the listing has to do that too.
    ds.mark('4');
    storeCard(ds, ds.nameCardTexts[1], "Sodium Chloride", '6');
    storeCard(ds, ds.empiricalFormulaCard, "Cl Na", '8');
    storeCard(ds, ds.matrixCardText, "1.00:  1.00  0.00  0.00 / 0.00  1.00  0.00 / 0.00  0.00  1.00", 'C');
    storeCard(ds, ds.reducedCellCardText, "   3.988   3.988   3.988  60.00  60.00  60.00    44.86", 'D');
    storeCard(ds, ds.endCardText, "END OF DATA SET", 'K');
    // Text right behind the part of the end card that the listing fills in. The second date of the
    // rebuilt card ends in column 49, so "REMAINS" from column 50 on shows that the rest of the
    // card is left alone.
    at(ds.endCardText, 50, "REMAINS");
    ds.spaceGroupSymbol = "Fm-3m   ";
    ds.spaceGroup.spaceGroupNumber = "225 ";
    ds.spaceGroup.qxSpaceGroupSymbol = "Fm-3m   ";
    ds.spaceGroup.qxSpaceGroupNumber = "225 ";
    ds.measuredDensity = 2.165f;
    ds.AI = ds.BI = ds.CI = 5.6402f;
    ds.ALPHI = ds.BETI = ds.GAMI = 90.0f;
    ds.cell.cellVolume = 179.43f;
    // A blank here lets the E-QX line be printed; 'E' drops it. The esds of 0.0001 set below show
    // there as 0.000, because the line has three decimals for the edges.
    ds.cell.esdEstimated = ' ';
    TransformedCell& qx = ds.cell.transformedCell;
    qx.a = qx.b = qx.c = 5.6402f;
    qx.alphaDeg = qx.betaDeg = qx.gammaDeg = 90.0f;
    qx.volume = 179.43f;
    qx.esdA = qx.esdB = qx.esdC = 0.0001f;
    qx.Z = 4.0f;
    ReducedCellRecord& rc = ds.cell.reducedCellRecord;
    // The rows are the half face diagonals of the cubic cell, so each reduced edge is 5.6402 /
    // sqrt(2) = 3.988 and the angles between them are 60 degrees. This is the matrix expected on
    // the T-2 line.
    rc.matrix = Matrix3::rows({0.5f, 0.5f, 0, 0, 0.5f, 0.5f, 0.5f, 0, 0.5f});
    // The dot products of the reduced cell: A, B and C are the squared edges, about 3.988 * 3.988.
    // D, E and F are half of that, because cos 60 = 0.5.
    rc.A = rc.B = rc.C = 15.9047f;
    rc.D = rc.E = rc.F = 7.9524f;
    ds.chem.molecularMass = 58.44f;
    ds.chem.calculatedDensity = 2.1637f;
    ds.chem.approximateDensity = 2.05f;
}

// Builds the report line of a card: a leading blank, card columns 1-71 padded or cut to fit, two
// blanks, the four-letter tag, a blank and the type code, 80 characters in all. The tag and type
// take the place of the card's identifier, system and type. Lines without a type code, such as T-2
// or DOTM, are written out in full by the tests.
std::string tagged(const std::string& columns1to71, const char* tag, char type) {
    std::string l = " " + columns1to71;
    l.resize(72, ' ');
    return l + "  " + tag + " " + type;
}

TEST(CardListing, ListsTheCardsOfTheDataSetWithTheComputedLines) {
    TestRun t;
    rockSalt(t.ds);
    listCards(t.run);
    const std::string id = "0012345C";
    const std::vector<std::string> expected = {
        " 0....:....1....:....2....:....3....:....4....:....5....:....6....:....7.",
        tagged("  5.6402", "CELL", '1'),
        tagged("  0.0001", "ESDS", '2'),
        tagged("Fm-3m      225          4     2.165                            179.43", "SG-I", '3'),
        tagged("Fm-3m      225          4     2.05A   2.164          58.44     179.43", "SG-F", '4'),
        tagged("Sodium Chloride", "NAME", '6'),
        tagged("Cl Na", "EMPR", '8'),
        " T-2    0.50  0.50  0.00 / 0.00  0.50  0.50 / 0.50  0.00  0.50            MATX",
        tagged("1.00:  1.00  0.00  0.00 / 0.00  1.00  0.00 / 0.00  0.00  1.00", "MATX", 'C'),
        "    5.640   5.640   5.640  90.00  90.00  90.00   179.43                   C-IN",
        tagged("   3.988   3.988   3.988  60.00  60.00  60.00    44.86", "C-RD", 'D'),
        tagged("   5.640   5.640   5.640  90.00  90.00  90.00   5.6402", "C-QX", 'E'),
        "    0.000   0.000   0.000   0.00   0.00   0.00                            E-QX",
        "   15.905  15.905  15.905   7.952   7.952   7.952                         DOTM",
        tagged("END OF DATA SET        70/ 1/01  0  0 pc 90/07/12REMAINS", "HIST", 'K'),
    };
    // The whole report is compared, so a missing, extra or misplaced line fails as well. The
    // computed lines have fixed places: T-2 before card C, C-IN before card D, E-QX and DOTM after
    // card E.
    EXPECT_EQ(t.report(), expected);
    // The cards are checked in the data set as well as in the report, since the listing writes its
    // results back. In storage columns 72-80 still hold identifier, system and type, where the
    // report shows the tag.
    EXPECT_EQ(t.ds.spaceGroupCardText,
              "Fm-3m      225          4     2.165                            179.43  " + id + "3");
    EXPECT_EQ(t.ds.finalSpaceGroupCardText,
              "Fm-3m      225          4     2.05A   2.164          58.44     179.43  " + id + "4");
    EXPECT_EQ(t.ds.qxCellCardText,
              "   5.640   5.640   5.640  90.00  90.00  90.00   5.6402                 " + id + "E");
    EXPECT_TRUE(t.ds.present('E'));
    EXPECT_EQ(t.ds.count('E'), 1);
    EXPECT_EQ(t.ds.endCardText,
              "END OF DATA SET        70/ 1/01  0  0 pc 90/07/12REMAINS               " + id + "K");
}

TEST(CardListing, SuppressionNeverStopsTheRebuilding) {
    struct Case {
        int ixqx;
        int warnings;
        bool printed;
    };
    // With IXQX 2 the listing appears only if there are warnings, with 1 it stays away even then,
    // and with 0 it is printed without any. The card checks below are the same for all five cases.
    for (const Case c : {Case{2, 0, false}, Case{2, 1, true}, Case{1, 0, false}, Case{1, 1, false}, Case{0, 0, true}}) {
        TestRun t;
        rockSalt(t.ds);
        t.ds.control.IXQX = c.ixqx;
        t.ds.warningCount = c.warnings;
        // Cleared so that the check after the call proves that listCards itself marks card E, also
        // when it prints nothing.
        t.ds.present('E') = false;
        listCards(t.run);
        EXPECT_EQ(!t.report().empty(), c.printed) << "IXQX " << c.ixqx << " warnings " << c.warnings;
        EXPECT_EQ(card::field(t.ds.spaceGroupCardText, 61, 9), "   179.43");
        EXPECT_EQ(card::field(t.ds.finalSpaceGroupCardText, 51, 8), "   58.44");
        EXPECT_EQ(card::field(t.ds.qxCellCardText, 46, 9), "   5.6402");
        EXPECT_TRUE(t.ds.present('E'));
        // Columns 24-31 hold the date and 32-34 the warning count, so a single warning turns "  0"
        // into "  1" there.
        EXPECT_EQ(card::field(t.ds.endCardText, 24, 14), "70/ 1/01" + std::string(c.warnings ? "  1" : "  0") + "  0");
    }
}

TEST(CardListing, FormatZ) {
    struct Case {
        float z;
        const char* text;
    };
    // The result always fills six columns in these cases. The rounding is not symmetric: 4.04
    // drops its small excess and gives 4, while 4.05 keeps its decimals; 3.96 is just as near to 4
    // but stays 3.96, and only 0.999 goes up to 1. At the low end 0.005 gives blanks, yet 0.01
    // already prints as 0.
    for (const Case c : {Case{4.04f, "     4"}, Case{3.96f, "  3.96"}, Case{0.005f, "      "}, Case{4.0f, "     4"},
                         Case{1.5f, "  1.50"}, Case{0.01f, "     0"}, Case{0.06f, "  0.06"}, Case{12.0f, "    12"}, Case{4.05f, "  4.05"},
                         Case{0.999f, "     1"}})
        EXPECT_EQ(formatZ(c.z), c.text) << c.z;
}

TEST(CardListing, UnknownQxNumberIsBlankedInAZamRun) {
    TestRun t;
    rockSalt(t.ds);
    // The number zero stands for an unknown space group. With IWHO 2 it is blanked both on card 4
    // and in the data set; the second run, with IWHO 1, keeps it on the card.
    t.ds.spaceGroup.qxSpaceGroupNumber = "  0 ";
    listCards(t.run);
    EXPECT_EQ(card::field(t.ds.finalSpaceGroupCardText, 12, 4), "    ");
    EXPECT_EQ(t.ds.spaceGroup.qxSpaceGroupNumber, "    ");
    TestRun u;
    rockSalt(u.ds);
    u.ds.control.IWHO = 1;
    u.ds.spaceGroup.qxSpaceGroupNumber = "  0 ";
    listCards(u.run);
    EXPECT_EQ(card::field(u.ds.finalSpaceGroupCardText, 12, 4), "  0 ");
}

TEST(CardListing, NumericalRunWithoutEmpiricalFormulaKeepsTheCardFraming) {
    TestRun t;
    rockSalt(t.ds);
    t.ds.control.IJOB = 3;
    // Only the presence flag is cleared; the text of card 8 remains in its slot.
    t.ds.present('8') = false;
    listCards(t.run);
    // Columns 27-60 (densities and mass) are blank; identifier, system and type stay.
    EXPECT_EQ(t.ds.finalSpaceGroupCardText,
              "Fm-3m      225          4                                      179.43  0012345C4");
}

TEST(CardListing, DensitiesBelowOneHundredthAreBlank) {
    TestRun t;
    rockSalt(t.ds);
    // Each density has its own way to the card. On card 3 the measured value vanishes, while the
    // X-ray value follows in columns 39-43 with its flag from IED3[3] in column 44. On card 4 both
    // densities vanish, but the flag 'G' still prints in column 44, and the Z flag 'E' stands in
    // column 26 behind the Z.
    t.ds.measuredDensity = 0.0f;
    t.ds.xrayDensity = 2.1640f;
    t.ds.IED3[3] = 'E';
    t.ds.chem.approximateDensity = 0.005f;
    t.ds.chem.calculatedDensity = 0.0f;
    t.ds.chem.calculatedDensityFlag = 'G';
    t.ds.cell.qxZFlag = 'E';
    listCards(t.run);
    EXPECT_EQ(card::field(t.ds.spaceGroupCardText, 30, 15), "         2.164E");
    EXPECT_EQ(card::field(t.ds.finalSpaceGroupCardText, 20, 25), "     4E                 G");
}

TEST(CardListing, LargeVolumesLoseTheirDecimals) {
    TestRun t;
    rockSalt(t.ds);
    // The volume field has nine columns and normally two decimals. 1234567.00 would need ten
    // characters, so the decimals go and the point stays. Both volumes are set because card 3,
    // card 4 and the C-IN line are all checked.
    t.ds.cell.cellVolume = 1234567.0f;
    t.ds.cell.transformedCell.volume = 1234567.0f;
    listCards(t.run);
    EXPECT_EQ(card::field(t.ds.spaceGroupCardText, 61, 9), " 1234567.");
    EXPECT_EQ(card::field(t.ds.finalSpaceGroupCardText, 61, 9), " 1234567.");
    EXPECT_NE(t.reportText().find("  90.00  90.00  90.00 1234567.                   C-IN"), std::string::npos);
}

TEST(CardListing, NoCellMeansNoMatrixAndNoQxCell) {
    TestRun t;
    rockSalt(t.ds);
    // System 'X' means that there is no cell. Cards C and D are still marked present from
    // rockSalt, so their missing tags show that the system decides, not the presence flags.
    t.ds.crystalSystem = 'X';
    t.ds.present('E') = false;
    listCards(t.run);
    const std::string report = t.reportText();
    for (const char* tag : {"MATX", "C-IN", "C-RD", "C-QX", "E-QX", "DOTM"})
        EXPECT_EQ(report.find(tag), std::string::npos) << tag;
    EXPECT_FALSE(t.ds.present('E'));
    EXPECT_EQ(t.ds.qxCellCardText, card::blank());
}

TEST(CardListing, AxialRatiosOfTheQxCell) {
    struct Case {
        char system;
        float a, b, c;
        const char* columns46to62;
    };
    const Case cases[] = {
        {'C', 5.6402f, 5.6402f, 5.6402f, "   5.6402        "},
        {'T', 4.0f, 4.0f, 6.0f, "   1.5000        "},  // c/a
        {'H', 4.0f, 4.0f, 6.0f, "   1.5000        "},
        {'O', 5.0f, 6.0f, 4.0f, "   0.8333  0.6667"},  // a/b, c/b
        {'M', 5.0f, 0.0f, 4.0f, "   0.0000  0.0000"},  // no divisor: 0
    };
    for (const Case& c : cases) {
        TestRun t;
        rockSalt(t.ds);
        // Set after rockSalt, so only cards framed by the listing carry the new system. The check
        // of columns 79-80 relies on this: card E takes the system current at the time of the
        // call.
        t.ds.crystalSystem = c.system;
        TransformedCell& qx = t.ds.cell.transformedCell;
        qx.a = c.a;
        qx.b = c.b;
        qx.c = c.c;
        listCards(t.run);
        EXPECT_EQ(card::field(t.ds.qxCellCardText, 46, 17), c.columns46to62) << c.system;
        EXPECT_EQ(card::field(t.ds.qxCellCardText, 79, 2), std::string(1, c.system) + "E");
    }
}

TEST(CardListing, TransformationShownInverted) {
    // A permutation of the axes (b, c, a): its inverse is the transpose. The cofactors that the
    // inversion negates print as -0.00, as the single-precision run-time prints a negative zero.
    TestRun t;
    rockSalt(t.ds);
    t.ds.cell.transformMatrix = Matrix3::rows({0, 1, 0, 0, 0, 1, 1, 0, 0});
    listCards(t.run);
    EXPECT_NE(t.reportText().find(
                  "\n INV    0.00 -0.00  1.00 / 1.00  0.00 -0.00 / 0.00  1.00  0.00            MATX\n"),
              std::string::npos)
        << t.reportText();
    // The inverse is also stored, in element 1 of settingMatrix, and not just printed.
    EXPECT_EQ(t.ds.cell.settingMatrix[1], Matrix3::rows({0, 0, 1, 1, 0, 0, 0, 1, 0}));

    // Tetragonal F to I: determinant 0.5, inverse (1, -1, 0), (1, 1, 0), (0, 0, 1).
    TestRun f;
    rockSalt(f.ds);
    f.ds.cell.transformMatrix = Matrix3::rows({0.5f, 0.5f, 0, -0.5f, 0.5f, 0, 0, 0, 1});
    listCards(f.run);
    EXPECT_EQ(f.ds.cell.settingMatrix[1], Matrix3::rows({1, -1, 0, 1, 1, 0, 0, 0, 1}));

    // Within the tolerances of the unit matrix: no inverse, the setting matrix is kept.
    TestRun u;
    rockSalt(u.ds);
    u.ds.cell.transformMatrix = Matrix3::rows({1.005f, 0.03f, 0, 0.03f, 0.995f, 0.03f, 0, 0, 1});
    // The sevens are a marker that no inversion could leave behind by chance: if the listing wrote
    // to this matrix at all, the comparison below would fail.
    u.ds.cell.settingMatrix[1] = Matrix3::rows({7, 7, 7, 7, 7, 7, 7, 7, 7});
    listCards(u.run);
    EXPECT_EQ(u.reportText().find(" INV "), std::string::npos);
    EXPECT_EQ(u.ds.cell.settingMatrix[1], Matrix3::rows({7, 7, 7, 7, 7, 7, 7, 7, 7}));

    // A determinant that is not positive: error 35 and the unit matrix.
    TestRun n;
    rockSalt(n.ds);
    // Exchanging two axes gives the determinant -1.
    n.ds.cell.transformMatrix = Matrix3::rows({0, 1, 0, 1, 0, 0, 0, 0, 1});
    n.ds.control.IXQX = 1;  // INVERT runs also when nothing is printed
    listCards(n.run);
    EXPECT_EQ(n.ds.errorCount, 1);
    EXPECT_EQ(n.ds.cell.settingMatrix[1], Matrix3::identity());
    // With IXQX 1 these error lines are the entire report, so suppressing the listing does not
    // suppress the error message.
    const std::vector<std::string> error = {"", " ** ERROR  >==>",
                                            " DETERMINATE NEGATIVE  in  SUBROUTINE INVERT                         INVERT  "};
    EXPECT_EQ(n.report(), error);
}

TEST(CardListing, MetricLineDecimalsFollowTermC) {
    struct Case {
        float C;
        const char* line;
    };
    // Term C alone picks the format of all six terms: three decimals below 999, two from 999 on,
    // and none at 10000. The unchanged A = 15.9047 therefore prints as 15.905, 15.90 or 16.
    const Case cases[] = {
        {998.9f, "   15.905  15.905 998.900   7.952   7.952   7.952                         DOTM"},
        {999.0f, "    15.90   15.90  999.00    7.95    7.95    7.95                         DOTM"},
        {9999.0f, "    15.90   15.90 9999.00    7.95    7.95    7.95                         DOTM"},
        {10000.0f, "      16.     16.  10000.      8.      8.      8.                         DOTM"},
    };
    for (const Case& c : cases) {
        TestRun t;
        rockSalt(t.ds);
        t.ds.cell.reducedCellRecord.C = c.C;
        listCards(t.run);
        // The line breaks on both sides make this a match of the complete line, leading blanks
        // included.
        EXPECT_NE(t.reportText().find(std::string("\n") + c.line + "\n"), std::string::npos) << t.reportText();
    }
}

TEST(CardListing, EsdLineOnlyForEsdsThatWereNotEstimated) {
    TestRun t;
    rockSalt(t.ds);
    t.ds.cell.esdEstimated = 'E';
    listCards(t.run);
    EXPECT_EQ(t.reportText().find("E-QX"), std::string::npos);
}

TEST(CardListing, ReferenceStatusLines) {
    TestRun t;
    rockSalt(t.ds);
    t.ds.control.referenceCheckOn = 1;
    t.ds.referenceCardTexts[1] = cardImage("AMMIAU  12  345 1990", "0012345", 'C', '9');
    t.ds.referenceCardTexts[2] = cardImage("XXXXXX", "0012345", 'C', '9');
    t.ds.mark('9');
    // Two reference cards are stored in slots 1 and 2, so the count is set by hand after the type
    // is marked.
    t.ds.count('9') = 2;
    std::string status = card::blank();
    at(status, 1, "XXXXXX *** CODEN not in the FILE");
    t.ds.referenceStatus[2] = status;
    listCards(t.run);
    const std::vector<std::string>& r = t.report();
    auto first = std::find(r.begin(), r.end(), tagged("AMMIAU  12  345 1990", "REFR", '9'));
    ASSERT_NE(first, r.end());
    // The status of the second reference comes directly above its own card. Nothing else stands
    // between it and the first card, whose status was never set.
    EXPECT_EQ(*(first + 1), " " + status.substr(0, 78));
    EXPECT_EQ(*(first + 2), tagged("XXXXXX", "REFR", '9'));
    // Without the reference check no status line is printed.
    TestRun u;
    rockSalt(u.ds);
    // A status is present here, but rockSalt does not turn referenceCheckOn on, so the text must
    // not show up.
    u.ds.referenceStatus[1] = status;
    u.ds.mark('9');
    listCards(u.run);
    EXPECT_EQ(u.reportText().find("CODEN not in"), std::string::npos);
}

TEST(CardListing, MineralGroupsOfAZamMineral) {
    TestRun t;
    rockSalt(t.ds);
    t.ds.flagCardTexts[1] = cardImage("I MA", "0012345", 'C', '5');
    t.ds.mark('5');
    t.ds.fileSpec[3] = 'M';
    NamesState& n = t.ds.names;
    // The group arrays are used from index 1. The second group gets no subgroup, and its line
    // still shows the "s   =" part with blanks in place of the mnemonic and name.
    n.mineralGroupCount = 2;
    n.mineralGroupMnemonics[1] = "GAR";
    n.mineralGroupNames[1] = "Garnet              ";
    n.mineralSubgroupMnemonics[1] = "PYR";
    n.mineralSubgroupNames[1] = "Pyralspite          ";
    n.mineralGroupMnemonics[2] = "HAL";
    n.mineralGroupNames[2] = "Halite              ";
    listCards(t.run);
    const std::vector<std::string>& r = t.report();
    auto flags = std::find(r.begin(), r.end(), tagged("I MA", "FLGS", '5'));
    ASSERT_NE(flags, r.end());
    EXPECT_EQ(*(flags + 1), " mGAR=Garnet                 sPYR=Pyralspite          ");
    EXPECT_EQ(*(flags + 2), " mHAL=Halite                 s   =                    ");
    // The name card must follow at once, which shows that exactly one line per group is printed,
    // between cards 5 and 6.
    EXPECT_EQ(*(flags + 3), tagged("Sodium Chloride", "NAME", '6'));
}

}  // namespace
}  // namespace telworn

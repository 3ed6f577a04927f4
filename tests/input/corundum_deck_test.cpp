// The shipped example deck: corundum, alpha-Al2O3, R-3c on hexagonal axes, with the lines of its
// powder pattern. The deck is read without a message and every field comes out as punched.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "input/deck_fixture.hpp"

namespace telworn::testing {
namespace {

const std::string kDeck = std::string(TELWORN_SOURCE_DIR) + "/examples/corundum.dat";

// The lines as punched: d, intensity, h, k, l.
struct PunchedLine {
    float d;
    int intensity, h, k, l;
};
const std::vector<PunchedLine> kLines = {
    {3.4800f, 62, 0, 1, 2},  {2.5511f, 96, 1, 0, 4},  {2.3793f, 44, 1, 1, 0},  {2.1655f, 1, 0, 0, 6},
    {2.0854f, 99, 1, 1, 3},  {1.9641f, 2, 2, 0, 2},   {1.7400f, 50, 0, 2, 4},  {1.6015f, 100, 1, 1, 6},
    {1.5466f, 3, 2, 1, 1},   {1.5147f, 3, 1, 2, 2},   {1.5110f, 8, 0, 1, 8},   {1.4045f, 40, 2, 1, 4},
    {1.3737f, 61, 3, 0, 0},  {1.3360f, 1, 1, 2, 5},   {1.2755f, 2, 2, 0, 8},   {1.2392f, 18, 1, 0, 10},
    {1.2342f, 10, 1, 1, 9},  {1.1932f, 1, 2, 1, 7},   {1.1897f, 7, 2, 2, 0},   {1.1600f, 1, 3, 0, 6},
    {1.1472f, 6, 2, 2, 3},   {1.1257f, 4, 3, 1, 2},   {1.1242f, 3, 1, 2, 8},   {1.0990f, 8, 0, 2, 10},
    {1.0827f, 2, 0, 0, 12},  {1.0782f, 10, 1, 3, 4},  {1.0427f, 20, 2, 2, 6},  {1.0176f, 3, 0, 4, 2},
    {0.9977f, 15, 2, 1, 10}, {0.9821f, 3, 4, 0, 4},
};

// Reads the example as the program does: the control card, then the deck.
void readExample(TestRun& t) {
    ASSERT_TRUE(t.run.files.data.openFile(kDeck)) << kDeck;
    static constexpr fortio::Format kControlCard = fortio::layout<"(7I5,5X,5I5,2(4X,I1))">;
    Control& c = t.ds.control;
    const std::string control(t.run.files.data.next().value_or(""));
    ASSERT_TRUE(kControlCard.read(control, {&c.IJOB, &c.INCODN, &c.IBK, &c.IWHO, &c.IOUT, &c.IINPUT, &c.seriesOption,
                                            &c.IFRMT, &c.ITHMX, &c.ICOL, &c.IXQX, &c.IXPD, &c.IPHKL, &c.IDOLSQ}));
    // A ZAM data-bank evaluation with reference codes; the codes themselves are looked up by the
    // reference-code check and are not this test's concern.
    ASSERT_EQ(c.IJOB, 1);
    ASSERT_EQ(c.IWHO, 2);
    c.INCODN = 0;
    readDeck(t.run);
}

TEST(CorundumDeck, IsReadWithoutAMessage) {
    TestRun t;
    readExample(t);
    EXPECT_TRUE(afterHeading(t).empty()) << t.reportText();
    ASSERT_EQ(t.report().size(), 3u);
    EXPECT_EQ(t.report()[1].substr(0, 37), "               *** RHOMBOHEDRAL***   ");
    EXPECT_EQ(t.ds.warningCount, 0);
    EXPECT_EQ(t.ds.errorCount, 0);
    EXPECT_EQ(t.ds.deckStatus, 1);
    EXPECT_EQ(t.ds.patternAnalysisPossible, 1);
}

TEST(CorundumDeck, DecodedFieldsAreThePunchedValues) {
    TestRun t;
    readExample(t);
    const DataSet& ds = t.ds;
    EXPECT_EQ(ds.dataSetId, "S000167");
    EXPECT_EQ(ds.crystalSystem, 'R');
    // Cell on hexagonal axes: a = 4.7587(1), c = 12.9929(4) angstrom.
    EXPECT_FLOAT_EQ(ds.AI, 4.7587f);
    EXPECT_EQ(ds.BI, 0.0f);
    EXPECT_FLOAT_EQ(ds.CI, 12.9929f);
    EXPECT_EQ(ds.ALPHI + ds.BETI + ds.GAMI, 0.0f);
    EXPECT_FLOAT_EQ(ds.cellEsd[1], 0.0001f);
    EXPECT_FLOAT_EQ(ds.cellEsd[3], 0.0004f);
    EXPECT_EQ(ds.spaceGroupSymbol, "R-3c    ");
    EXPECT_FLOAT_EQ(ds.formulaUnitsZ, 6.0f);
    EXPECT_FLOAT_EQ(ds.measuredDensity, 3.98f);
    EXPECT_FLOAT_EQ(ds.xrayDensity, 3.987f);
    EXPECT_EQ(std::string(ds.fileSpec.begin(), ds.fileSpec.end()), "I M ");
    EXPECT_EQ(card::field(ds.nameCardTexts[1], 1, 14), "Aluminum Oxide");
    EXPECT_EQ(card::field(ds.nameCardTexts[2], 1, 13), "Corundum, syn");
    EXPECT_EQ(ds.zamNameCard, 1);
    EXPECT_EQ(ds.mineralNameCard, 2);
    EXPECT_EQ(card::field(ds.regularFormulaCards[1], 1, 6), "Al2 O3");
    EXPECT_EQ(ds.count('7'), 1);
    EXPECT_EQ(card::field(ds.referenceCardTexts[1], 1, 6), "ACACBN");
    EXPECT_EQ(ds.count('B'), 1);

    // Card F: Cu K-alpha-1, d-spacings, diffractometer, internal standard, cut-off 0.98 A.
    EXPECT_FLOAT_EQ(ds.wavelength, 1.5405981f);
    EXPECT_EQ(std::string(ds.IEDF.begin(), ds.IEDF.end()), " MD DI");
    EXPECT_FLOAT_EQ(ds.cutoffD, 0.98f);
    // Card G: diffractometer, peak heights, preliminary mark "S"; the g value takes its default.
    EXPECT_EQ(std::string(ds.IEDG.begin(), ds.IEDG.end()), "DP S  ");
    EXPECT_FLOAT_EQ(ds.gValue, 0.075f);
    EXPECT_EQ(card::field(ds.experimentCard2Text, 5, 6), "  1.00");

    const ObservedLine& l = ds.lines;
    ASSERT_EQ(l.lineCount, static_cast<int>(kLines.size()));
    EXPECT_EQ(ds.count('I'), 10);
    for (int n = 1; n <= l.lineCount; ++n) {
        const PunchedLine& p = kLines[static_cast<std::size_t>(n - 1)];
        EXPECT_FLOAT_EQ(l.dSpacing[n], p.d) << "line " << n;
        EXPECT_EQ(l.intensity[n], p.intensity) << "line " << n;
        EXPECT_EQ(l.hIndex[n], p.h) << "line " << n;
        EXPECT_EQ(l.kIndex[n], p.k) << "line " << n;
        EXPECT_EQ(l.lIndex[n], p.l) << "line " << n;
        EXPECT_EQ(l.intensityFlag[n], ' ');
        EXPECT_EQ(l.indexFlag[n], ' ');
        EXPECT_EQ(l.lineFlag[n], ' ');
        // Bragg's law: theta = arcsin(lambda / 2d).
        double theta = std::asin(1.5405981 / (2.0 * p.d)) * 180.0 / M_PI;
        EXPECT_NEAR(l.theta[n], theta, 2e-6 * theta) << "line " << n;
    }
}

// The d-spacings the reader decoded are those cctbx computes from the cell and the indices the
// reader decoded: a column read one place off, a lost digit or a swapped index shows here.
TEST(CorundumDeck, DecodedLinesAgreeWithTheDecodedCellByCctbx) {
    TestRun t;
    readExample(t);
    const ObservedLine& l = t.ds.lines;
    ASSERT_EQ(l.lineCount, static_cast<int>(kLines.size()));
    std::ostringstream script;
    script.precision(9);
    script << "from cctbx import uctbx\n"
              "u = uctbx.unit_cell(("
           << t.ds.AI << ", " << t.ds.AI << ", " << t.ds.CI
           << ", 90, 90, 120))\n"
              "for hkl in [";
    for (int n = 1; n <= l.lineCount; ++n) script << "(" << l.hIndex[n] << "," << l.kIndex[n] << "," << l.lIndex[n] << "),";
    script << "]: print('%.6f' % u.d(hkl))\n";
    TempDir dir;
    dir.write("d.py", script.str());
    CommandResult r = runCommand("/usr/bin/python3 " + dir.path + "/d.py");
    ASSERT_EQ(r.status, 0) << "cctbx is needed as the oracle of this test";
    std::istringstream out(r.out);
    for (int n = 1; n <= l.lineCount; ++n) {
        double d = 0;
        ASSERT_TRUE(out >> d);
        // Punched with four decimals.
        EXPECT_NEAR(l.dSpacing[n], d, 0.00006) << "line " << n;
    }
}

}  // namespace
}  // namespace telworn::testing

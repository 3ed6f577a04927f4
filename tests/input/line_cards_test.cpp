// Line cards: the conversion of the observed values to Bragg angles and d-spacings, and the
// decoding and checks of the line fields.
#include <gtest/gtest.h>

#include <cstdio>

#include "input/angle_conversion.hpp"
#include "input/deck_fixture.hpp"
#include "input/line_cards.hpp"

namespace telworn::testing {
namespace {

const std::string kErrorBanner = " ** ERROR  >==>";
const std::string kWarningBanner = " ** WARNING ==>";

// Copper K-alpha-1, the wavelength before any card F: lambda/2 = 0.77029905 angstrom.
constexpr float kHalfLambda = 1.5405981f / 2;
// Hand calculation: d of theta 15 degrees, 0.77029905 / sin(15 deg).
constexpr double kD15 = 2.9762069854;
// theta of d = 2 angstrom: arcsin(0.77029905 / 2) in degrees.
constexpr double kTheta2A = 22.6530232699;
// sin**2 of 15 degrees.
constexpr float kSin2Of15 = 0.0669872981f;

// Single precision carries about 7 digits; the angle conversion factor 57.29578 differs from
// 180/pi by 1e-8 relative.
constexpr double kRelTol = 2e-6;

TEST(AngleConversion, FiveInputKindsAgainstHandCalculation) {
    struct Case {
        char kind;
        float value;
        double theta, d;
    };
    const std::vector<Case> cases = {
        {'1', 15.0f, 15.0, kD15},
        {'2', 30.0f, 15.0, kD15},
        {'S', kSin2Of15, 15.0, kD15},
        {'D', 2.0f, kTheta2A, 2.0},
        {'Q', 0.25f, kTheta2A, 2.0},
    };
    for (const Case& c : cases) {
        ConvertedValue v = convertObserved(c.kind, kHalfLambda, c.value);
        EXPECT_FALSE(v.unknown) << c.kind;
        EXPECT_NEAR(v.theta, c.theta, c.theta * kRelTol) << c.kind;
        EXPECT_NEAR(v.d, c.d, c.d * kRelTol) << c.kind;
    }
    EXPECT_TRUE(convertObserved('X', kHalfLambda, 1.0f).unknown);
    EXPECT_TRUE(convertObserved(' ', kHalfLambda, 1.0f).unknown);
}

TEST(AngleConversion, BraggAngleBeyondTheBackReflection) {
    EXPECT_EQ(braggAngle(kHalfLambda, 0.5f), 90.0f);
    EXPECT_EQ(braggAngle(kHalfLambda, kHalfLambda), 90.0f);
    EXPECT_EQ(braggAngle(0.0f, 0.0f), 90.0f);
    // arcsin(0.77029905 / 1.5) = 30.8994289530 degrees.
    EXPECT_NEAR(braggAngle(kHalfLambda, 1.5f), 30.8994289530, 30.9 * kRelTol);
    // A sine squared above 1 has no angle: the back reflection.
    ConvertedValue v = convertObserved('S', kHalfLambda, 1.2f);
    EXPECT_EQ(v.theta, 90.0f);
    EXPECT_FLOAT_EQ(v.d, kHalfLambda);
}

// A line field of 23 columns: value, intensity, intensity flag, h, k, l, index flag, line flag.
std::string field(const char* value, const char* intensity = "", char iflag = ' ', const char* h = "",
                  const char* k = "", const char* l = "", char xflag = ' ', char lflag = ' ') {
    char text[32];
    std::snprintf(text, sizeof text, "%7s%3s%c%3s%3s%3s%c %c", value, intensity, iflag, h, k, l, xflag, lflag);
    return text;
}

std::string lineCard(const std::vector<std::string>& fields, const char* sequence = "") {
    std::string c = punch('I');
    for (std::size_t k = 0; k < fields.size(); ++k) card::put(c, 23 * static_cast<int>(k) + 1, 23, fields[k]);
    card::put(c, 70, 2, sequence);
    return c;
}

// Card F with copper K-alpha-1 and the input kind in column 30.
std::string cardF(char kind) { return punch('F', {{1, "CuKa1"}, {7, "1.5405981"}, {30, std::string_view(&kind, 1)}}); }

// Reads a deck of the cell card, card F, the line cards and the end card.
void readLines(TestRun& t, char kind, const std::vector<std::string>& lineCards, const Control& control = numericalRun()) {
    std::vector<std::string> deck = {cubicCell(), cardF(kind)};
    deck.insert(deck.end(), lineCards.begin(), lineCards.end());
    deck.push_back(punch('K'));
    readCards(t, deck, control);
}

TEST(LineCards, FieldsAreDecoded) {
    TestRun t;
    readLines(t, 'D', {lineCard({field(" 3.2600", " 13", ' ', "  1", "  1", "  1", ' ', '1'),
                                 field(" 2.8200", "100", 'X', "  2", "  0", "  0", 'M', 'E'),
                                 field("1.99400", " 55", '5', "  2", "  2", "  0", '+', ' ')})});
    EXPECT_TRUE(afterHeading(t).empty()) << t.reportText();
    const ObservedLine& l = t.ds.lines;
    ASSERT_EQ(l.lineCount, 3);
    EXPECT_FLOAT_EQ(l.dSpacing[1], 3.26f);
    EXPECT_EQ(l.intensity[2], 100);
    EXPECT_EQ(l.intensityFlag[2], 'X');
    EXPECT_EQ(l.hIndex[2], 2);
    EXPECT_EQ(l.indexFlag[2], 'M');
    EXPECT_EQ(l.lineFlag[2], 'E');
    EXPECT_EQ(l.lIndex[3], 0);
    EXPECT_EQ(l.kIndex[3], 2);
    EXPECT_EQ(l.intensityFlag[3], '5');
    EXPECT_FLOAT_EQ(l.dSpacing[3], 1.994f);
    EXPECT_NEAR(l.theta[1], 13.6675615, 13.67 * kRelTol);  // arcsin(0.77029905 / 3.26)
}

struct LineCase {
    std::string name;
    char kind;
    Control control;
    std::vector<std::string> cards;
    std::vector<std::string> report;
    int warnings, errors, lineCount;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }


std::vector<LineCase> lineCases() {
    Control dataBank = numericalRun();
    dataBank.IJOB = 1;
    dataBank.IWHO = 3;  // no name or mineral checks at the end card
    Control discard = numericalRun();
    discard.IDOLSQ = 1;
    const std::string illegal = "  ILLEGAL ";
    return {
        {"BlankFieldsAddNothing", 'D', numericalRun(), {lineCard({field(" 2.8200", "100")})}, {}, 0, 0, 1},
        {"BackReflection",
         'D',
         numericalRun(),
         {lineCard({field(" 0.5000", " 10")})},
         {"", kWarningBanner, "  **** Lambda/(2*d) EXCEEDS 1.0 FOR LINE WITH d =  0.500"},
         1, 0, 1},
        {"EqualSpacingsAreInOrder",
         'D',
         numericalRun(),
         {lineCard({field(" 2.8200", "100"), field(" 2.8200", " 50"), field(" 2.8201", " 20")})},
         {"", kWarningBanner, "   d-SPACINGS WERE NOT in DECREASING ORDER:  LINE#  3 with d =  2.8201"},
         1, 0, 3},
        {"ZeroIntensityInDataBankRun",
         'D',
         dataBank,
         {lineCard({field(" 2.8200", "  0")})},
         {"", kErrorBanner, "  LINE#  1 WITH d = 2.8200 INPUT WITH ZERO INTENSITY"},
         0, 1, 1},
        {"ZeroIntensityInNumericalRun", 'D', numericalRun(), {lineCard({field(" 2.8200", "  0")})}, {}, 0, 0, 1},
        {"ZeroSpacingWithIndices",
         'D',
         numericalRun(),
         {lineCard({field("       ", " 50", ' ', "  1", "  1", "  1"), field(" 2.8200", "100")})},
         {"", kErrorBanner, "  LINE#   1 with HKL=  1  1  1 INT= 50 INPUT WITH ZERO SPACING"},
         0, 1, 1},
        {"DollarWithIndices",
         'D',
         numericalRun(),
         {lineCard({field(" 2.8200", "100", ' ', "  2", "  0", "  0", ' ', '$')})},
         {"", kErrorBanner, "  BOTH $ CODE and HKL INDEX are PRESENT for LINE d=  2.82000"},
         0, 1, 1},
        {"IllegalFlags",
         'D',
         numericalRun(),
         {lineCard({field(" 2.8200", "100", 'Q', "  2", "  0", "  0", 'Z', 'Y')})},
         {"", kErrorBanner, illegal + "hkl EDITORIAL FLAG \"Z\" on LINE#   1 SPACING=  2.8200",
          illegal + "    EDITORIAL FLAG \"Q\" on LINE#   1 SPACING=  2.8200",
          illegal + "    EDITORIAL FLAG \"Y\" on LINE#   1 SPACING=  2.8200"},
         0, 3, 1},
        {"TwoThetaInput", '2', numericalRun(), {lineCard({field("30.0000", "100")})}, {}, 0, 0, 1},
        {"DiscardedIndices", 'D', discard, {lineCard({field(" 2.8200", "100", ' ', "  2", "  0", "  0")})}, {}, 0, 0, 1},
        {"SineSquaredListed",
         'S',
         numericalRun(),
         {lineCard({"       ", field(".066987", "100")})},
         {"  INPUT DATA IN SIN(THETA)/LAMBDA OR 1.0/D**2", "",
          std::string(" OBSERVED DATA          ") + "  " + " D-VALUE" + "    " + "2-THETA",
          std::string(" -----------------------") + "  " + "--------" + "    " + "-------", "",
          " " + field(".066987", "100") + "  " + "  2.9762" + "    " + " 30.000"},
         0, 0, 1},
        {"OneOverDSquaredListedOnlyWithIXPD0",
         'Q',
         Control{.IXPD = 1},
         {lineCard({field(" 0.2500", "100")})},
         {},
         0, 0, 1},
    };
}

class LineDecks : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineDecks, ReportCountersAndLines) {
    const LineCase& c = GetParam();
    TestRun t;
    readLines(t, c.kind, c.cards, c.control);
    std::vector<std::string> report = afterHeading(t);
    if (c.control.IJOB == 1) {
        // The end checks of the data-bank run come last; only the line findings are compared.
        ASSERT_GE(report.size(), c.report.size());
        report.resize(c.report.size());
    } else {
        EXPECT_EQ(t.ds.errorCount, c.errors);
    }
    EXPECT_EQ(report, c.report);
    EXPECT_EQ(t.ds.warningCount, c.warnings);
    EXPECT_EQ(t.ds.lines.lineCount, c.lineCount);
}

INSTANTIATE_TEST_SUITE_P(Lines, LineDecks, ::testing::ValuesIn(lineCases()),
                         [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST(LineCards, IndexFlagsAfterDecoding) {
    TestRun t;
    readLines(t, 'D', {lineCard({field(" 2.8200", "100", ' ', "  2", "  0", "  0", 'C'), field(" 1.9940", " 55"),
                                 field(" 1.6280", " 15", ' ', "  2", "  2", "  2")})});
    const ObservedLine& l = t.ds.lines;
    ASSERT_EQ(l.lineCount, 3);
    // "C": the editor discards the indices; the value and intensity stay.
    EXPECT_EQ(l.hIndex[1], 0);
    EXPECT_EQ(l.indexFlag[1], 'U');
    EXPECT_FLOAT_EQ(l.dSpacing[1], 2.82f);
    EXPECT_EQ(l.intensity[1], 100);
    EXPECT_EQ(l.indexFlag[2], 'U');  // unindexed
    EXPECT_EQ(l.indexFlag[3], ' ');
    EXPECT_EQ(l.hIndex[3], 2);
}

TEST(LineCards, TwoThetaThirtyIsThetaFifteen) {
    TestRun t;
    readLines(t, '2', {lineCard({field("30.0000", "100")})});
    EXPECT_FLOAT_EQ(t.ds.lines.theta[1], 15.0f);
    EXPECT_NEAR(t.ds.lines.dSpacing[1], kD15, kD15 * kRelTol);
}

TEST(LineCards, ScalingLineIsAKeptLine) {
    TestRun t;
    readLines(t, 'D', {lineCard({field(" 2.8200", "100"), field(" 1.9940", "999", '*'), field("       ", " 10", '*')}),
                       lineCard({field(" 1.6280", " 15")}, " 2")});
    EXPECT_EQ(t.ds.lines.scalingLine, 2);
    EXPECT_EQ(t.ds.lines.lineCount, 3);
    EXPECT_FLOAT_EQ(t.ds.lines.dSpacing[3], 1.628f);
}

TEST(LineCards, LinesBeyondTwoHundredAreWarnedAboutAndDropped) {
    std::vector<std::string> cards;
    for (int c = 1; c <= 68; ++c) {  // 204 lines, d from 10 down
        std::vector<std::string> fields;
        for (int k = 0; k < 3; ++k) {
            char value[16];
            std::snprintf(value, sizeof value, "%7.4f", 10.0 - 0.04 * (3 * (c - 1) + k));
            fields.push_back(field(value, " 10"));
        }
        char sequence[4];
        std::snprintf(sequence, sizeof sequence, "%2d", c % 100);
        cards.push_back(lineCard(fields, sequence));
    }
    TestRun t;
    readLines(t, 'D', cards);
    std::vector<std::string> expected;
    for (int n = 201; n <= 204; ++n) {
        char text[64];
        std::snprintf(text, sizeof text, " ****  Line #%5d  is more than MAXOBS = 200", n);
        expected.insert(expected.end(), {"", kWarningBanner, text});
    }
    EXPECT_EQ(afterHeading(t), expected);
    EXPECT_EQ(t.ds.warningCount, 0);  // not counted
    EXPECT_EQ(t.ds.lines.lineCount, 200);
    EXPECT_FLOAT_EQ(t.ds.lines.dSpacing[200], 2.04f);
}

TEST(LineCards, LineCardSequenceCountsModuloHundredAndTwoHundredCardsAtMost) {
    std::vector<std::string> cards;
    for (int c = 1; c <= 201; ++c) {
        char sequence[4];
        std::snprintf(sequence, sizeof sequence, "%2d", c % 100);
        cards.push_back(lineCard({}, sequence));
    }
    TestRun t;
    readLines(t, 'D', cards);
    std::vector<std::string> expected = {"", kErrorBanner, "  TOO MANY CARDS of Type I  MAX =200"};
    EXPECT_EQ(afterHeading(t), expected);
    EXPECT_EQ(t.ds.count('I'), 200);
    EXPECT_EQ(t.ds.lines.lineCount, 0);
}

TEST(LineCards, CutoffOfCardFIsConvertedWithTheInputKind) {
    TestRun d, twoTheta, generation;
    readCards(d, {cubicCell(), punch('F', {{30, "D"}, {33, " 0.98"}}), punch('K')});
    EXPECT_FLOAT_EQ(d.ds.cutoffD, 0.98f);
    // 2-theta 100 degrees: 0.77029905 / sin(50 deg) = 1.0055539948 angstrom.
    readCards(twoTheta, {cubicCell(), punch('F', {{7, "1.5405981"}, {30, "2"}, {33, "100.0"}}), punch('K')});
    EXPECT_NEAR(twoTheta.ds.cutoffD, 1.0055539948, 1.0056 * kRelTol);
    // Column 31 "D" overrides column 30.
    readCards(d, {cubicCell(), punch('F', {{30, "2"}, {31, "D"}, {33, "  1.2"}}), punch('K')});
    EXPECT_FLOAT_EQ(d.ds.cutoffD, 1.2f);
    // A d-spacing generation run has no cut-off, and a kind is not checked.
    readCards(generation, {cubicCell(), punch('F', {{30, "Z"}, {33, " 10.0"}}), punch('K')}, Control{.IJOB = 2});
    EXPECT_EQ(generation.ds.cutoffD, 0.0f);
    EXPECT_EQ(generation.ds.deckStatus, 1);
}

TEST(LineCards, WavelengthOfCardF) {
    TestRun blank, mo;
    readCards(blank, {cubicCell(), punch('F'), punch('K')});
    EXPECT_FLOAT_EQ(blank.ds.wavelength, 1.5405f);
    EXPECT_FLOAT_EQ(blank.ds.input.halfWavelength, 0.77025f);
    readCards(mo, {cubicCell(), punch('F', {{1, "MoKa1"}, {7, "0.7093"}}), punch('K')});
    EXPECT_FLOAT_EQ(mo.ds.wavelength, 0.7093f);
    TestRun none;
    readCards(none, {cubicCell(), punch('K')});
    EXPECT_EQ(none.ds.wavelength, 1.5405981f);
}

}  // namespace
}  // namespace telworn::testing

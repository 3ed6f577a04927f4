// The data-bank deck: card order, the rebuilt line cards, the index-line cards and the end card.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "output/databank_writer.hpp"
#include "output/line_card.hpp"
#include "output_fixtures.hpp"
#include "support/test_support.hpp"

namespace telworn {
namespace {

using testing::addLine;
using testing::at;
using testing::cardImage;
using testing::storeCard;
using testing::TestRun;

const std::vector<std::string>& deck(const TestRun& t) { return t.run.files.dataBank.records(); }

// A line card from its three 23-column fields and its number.
std::string lineCard(const std::string& f1, const std::string& f2, const std::string& f3, const char* m) {
    std::string c = f1 + f2 + f3 + m + std::string(8, ' ') + "I";
    EXPECT_EQ(c.size(), 80u);
    return c;
}
const std::string kBlankField(23, ' ');

// A ZAM data set with a cell, as the evaluation leaves it: every image carries the identifier.
void typicalDataSet(DataSet& ds) {
    ds.control.IOUT = 2;
    ds.dataSetId = "0012345";
    ds.crystalSystem = 'C';
    storeCard(ds, ds.cellCardText, "  5.64020", '1');
    storeCard(ds, ds.esdCardText, "  0.00010", '2');
    storeCard(ds, ds.spaceGroupCardText, "Fm-3m", '3');
    storeCard(ds, ds.finalSpaceGroupCardText, "Fm-3m", '4');
    storeCard(ds, ds.flagCardTexts[1], "I MA", '5');
    storeCard(ds, ds.nameCardTexts[1], "Sodium Chloride", '6');
    storeCard(ds, ds.regularFormulaCards[1], "Na Cl", '7');
    storeCard(ds, ds.empiricalFormulaCard, "Cl Na", '8');
    storeCard(ds, ds.referenceCardTexts[1], "AMMIAU", '9');
    storeCard(ds, ds.referenceCardTexts[2], "ACCRA9", '9');
    ds.count('9') = 2;
    storeCard(ds, ds.typeCardText, "cF8.00", 'A');
    storeCard(ds, ds.commentCardTexts[1], "Color: colorless", 'B');
    storeCard(ds, ds.matrixCardText, "1.00:", 'C');
    storeCard(ds, ds.reducedCellCardText, "  3.988", 'D');
    storeCard(ds, ds.qxCellCardText, "   5.640", 'E');
    storeCard(ds, ds.experimentCard1Text, "CuKa1  1.54060", 'F');
    storeCard(ds, ds.experimentCard2Text, "D P", 'G');
    card::put(ds.experimentCard2Text, 25, 'S');
    storeCard(ds, ds.extinctionCardText, "", 'H');
    storeCard(ds, ds.jCardTexts[1], "REVISED", 'J');
    storeCard(ds, ds.lCardText, "FUNCTION", 'L');
    storeCard(ds, ds.endCardText, "END", 'K');
    at(ds.endCardText, 32, " 77 88");
    at(ds.endCardText, 50, "KEPT");
    card::put(ds.experimentCard1Text, 30, 'D');
    ds.IEDF[3] = 'D';
    ds.mark('I');
    addLine(ds, 3.2564f, 13, ' ', 1, 1, 1);
    addLine(ds, 2.8201f, 100, ' ', 2, 0, 0);
}

TEST(DataBankWriter, CardsInTypeOrderWithoutIdentifier) {
    TestRun t;
    typicalDataSet(t.ds);
    t.ds.warningCount = 3;
    t.ds.errorCount = 12;
    WRfile(t.run);
    const std::vector<std::string>& out = deck(t);
    std::string types;
    for (const std::string& r : out) {
        ASSERT_EQ(r.size(), 80u) << r;
        types += r.back();
    }
    EXPECT_EQ(types, "1234567899ABCDEFGHI+*JLK");
    EXPECT_EQ(out[0], t.ds.cellCardText) << "the cell card keeps identifier and crystal system";
    EXPECT_EQ(card::field(out[0], 72, 8), "0012345C");
    for (std::size_t i = 1; i < out.size(); ++i)
        EXPECT_EQ(card::field(out[i], 72, 8), "        ") << "card " << i + 1 << ": " << out[i];
    // The stored images lose their identifier too (the form page reads only the cell card's).
    EXPECT_EQ(card::field(t.ds.spaceGroupCardText, 72, 8), "        ");
    // The end card shows the counts at the time of writing, in columns 32-37.
    EXPECT_EQ(out.back(), cardImage("END", "", ' ', 'K').replace(31, 6, "  3 12").replace(49, 4, "KEPT"));
    EXPECT_EQ(out[1], cardImage("  0.00010", "", ' ', '2'));
}

TEST(DataBankWriter, SevenLinesMakeThreeNumberedCards) {
    TestRun t;
    DataSet& ds = t.ds;
    ds.control.IOUT = 2;
    ds.crystalSystem = 'O';
    ds.mark('I');
    addLine(ds, 12.3f, 100, ' ', 1, 0, 0);           // four decimals from 10 angstroms
    addLine(ds, 3.5f, 50, ' ', 0, 0, 0, ' ', 'E');    // unindexed: columns 12-21 blank
    addLine(ds, 0.95f, 7, 'B', 2, 2, -1, 'M', '5');   // six decimals below 1
    addLine(ds, 150.25f, 3, ' ', 0, 0, 1);            // three decimals from 100
    addLine(ds, 2.0f, 20, 'L', 1, 1, 1, '+');
    addLine(ds, 1.5f, 999, '*', 3, 1, 0, 'E', '$');
    addLine(ds, 1.2f, 1, ' ', 10, 11, 12);
    WRfile(t.run);
    std::vector<std::string> cards;
    for (const std::string& r : deck(t))
        if (r.back() == 'I') cards.push_back(r);
    ASSERT_EQ(cards.size(), 3u);
    //                                 d      I  f  h  k  l  f   lf
    EXPECT_EQ(cards[0], lineCard("12.3000100   1  0  0   ", "3.50000 50            E", ".950000  7B  2  2 -1M 5", " 1"));
    EXPECT_EQ(cards[1], lineCard("150.250  3   0  0  1   ", "2.00000 20L  1  1  1+  ", "1.50000999*  3  1  0E $", " 2"));
    EXPECT_EQ(cards[2], lineCard("1.20000  1  10 11 12   ", kBlankField, kBlankField, " 3"));
    EXPECT_EQ(ds.count('I'), 3);
}

TEST(DataBankWriter, SpacingsThatWouldOverflowSevenColumnsLoseADecimal) {
    TestRun t;
    addLine(t.ds, 9.999996f, 10, ' ', 1, 0, 0);   // 10.00000 with five decimals
    addLine(t.ds, 0.9999996f, 10, ' ', 1, 0, 0);  // 1.000000 with six
    addLine(t.ds, 1234.5f, 10);                   // a thousand angstroms
    EXPECT_EQ(lineField(t.ds.lines, 1), "10.0000 10   1  0  0   ");
    EXPECT_EQ(lineField(t.ds.lines, 2), "1.00000 10   1  0  0   ");
    EXPECT_EQ(lineField(t.ds.lines, 3), "1234.50 10             ");
}

TEST(DataBankWriter, NoCellDropsMatrixCardsAndTheFiguresOfCardG) {
    TestRun t;
    typicalDataSet(t.ds);
    t.ds.crystalSystem = 'X';
    std::string& g = t.ds.experimentCard2Text;
    at(g, 34, "  25. 0.012 30 123   20. 1.23 2");
    WRfile(t.run);
    std::string types;
    std::string cardG;
    for (const std::string& r : deck(t)) {
        types += r.back();
        if (r.back() == 'G') cardG = r;
    }
    EXPECT_EQ(types, "1234567899ABFGHI+*JLK");
    std::string expected = cardImage("D P", "", ' ', 'G');
    card::put(expected, 24, 2, "SS");  // the blank preliminary mark takes the final one
    EXPECT_EQ(cardG, expected);
    // The line cards are also shown in the report.
    ASSERT_EQ(t.report().size(), 1u);
    EXPECT_EQ(t.report()[0], " " + deck(t)[15].substr(0, 79));
    EXPECT_EQ(deck(t)[15].back(), 'I');
    // ... but not with IXPD 2.
    TestRun u;
    typicalDataSet(u.ds);
    u.ds.crystalSystem = 'X';
    u.ds.control.IXPD = 2;
    WRfile(u.run);
    EXPECT_TRUE(u.report().empty());
}

TEST(DataBankWriter, PreliminaryMarkTakesTheFinalOneWhenBlank) {
    TestRun t;
    typicalDataSet(t.ds);
    card::put(t.ds.experimentCard2Text, 25, 'C');
    WRfile(t.run);
    EXPECT_EQ(card::field(t.ds.experimentCard2Text, 24, 2), "CC");
    TestRun u;
    typicalDataSet(u.ds);
    card::put(u.ds.experimentCard2Text, 24, 'I');
    WRfile(u.run);
    EXPECT_EQ(card::field(u.ds.experimentCard2Text, 24, 2), "IS");
}

TEST(DataBankWriter, IndexLineCards) {
    TestRun t;
    typicalDataSet(t.ds);
    t.ds.qualityMark = 'S';
    t.ds.IED1[1] = 'C';  // written as blank
    const char* strong[] = {"2.82/X", "1.99/6", "1.63/2", "3.26/1", "1.15/2", "1.41/1", "2.30/1", "1.29/1", "1.26/1", "0.00/1"};
    for (int k = 1; k <= 10; ++k) {
        t.ds.output.hanawaltLines[k] = strong[k - 1];
        t.ds.output.maxDLines[k] = strong[10 - k];
    }
    WRfile(t.run);
    const std::vector<std::string>& out = deck(t);
    auto it = std::find_if(out.begin(), out.end(), [](const std::string& r) { return r.back() == '+'; });
    ASSERT_NE(it, out.end());
    EXPECT_EQ(*it, "S 2.82/X 1.99/6 1.63/2 3.26/1 1.15/2 1.41/1 2.30/1 1.29/1 1.26/1 0.00/1        +");
    EXPECT_EQ(*(it + 1), "S 0.00/1 1.26/1 1.29/1 2.30/1 1.41/1 1.15/2 3.26/1 1.63/2 1.99/6 2.82/X        *");
    // Without lines there are no index-line cards and no line cards.
    TestRun u;
    typicalDataSet(u.ds);
    u.ds.lines.lineCount = 0;
    u.ds.IED1[1] = 'E';
    WRfile(u.run);
    std::string types;
    for (const std::string& r : deck(u)) types += r.back();
    EXPECT_EQ(types, "1234567899ABCDEFGHJLK");
    EXPECT_EQ(u.ds.count('I'), 0);
}

TEST(DataBankWriter, LinesOfAnotherKindAreMarkedAsDSpacings) {
    // Lines punched as 2-theta go out as d-spacings: card F says so in column 31, and its cut-off
    // becomes the d-spacing it stands for.
    TestRun t;
    typicalDataSet(t.ds);
    std::string& f = t.ds.experimentCard1Text;
    card::put(f, 30, '2');
    t.ds.IEDF[3] = '2';
    at(f, 33, " 90.0");
    t.ds.cutoffD = 1.0893f;
    WRfile(t.run);
    EXPECT_EQ(card::at(f, 30), '2');
    EXPECT_EQ(card::at(f, 31), 'D');
    EXPECT_EQ(card::field(f, 33, 5), "  1.1");
    EXPECT_EQ(card::field(f, 1, 14), "CuKa1  1.54060");
    // Lines punched as d-spacings leave card F as it is.
    TestRun u;
    typicalDataSet(u.ds);
    at(u.ds.experimentCard1Text, 33, " 1.00");
    const std::string before = u.ds.experimentCard1Text;
    WRfile(u.run);
    EXPECT_EQ(card::field(u.ds.experimentCard1Text, 1, 71), card::field(before, 1, 71));
}

TEST(DataBankWriter, CardsMadeFromNothingGetTheirType) {
    // Card G produced by the evaluation for a deck without one, and a counted second cell card
    // that was never stored.
    TestRun t;
    typicalDataSet(t.ds);
    t.ds.experimentCard2Text = card::blank();
    at(t.ds.experimentCard2Text, 22, "R SS");
    t.ds.count('1') = 2;
    WRfile(t.run);
    std::string types;
    for (const std::string& r : deck(t)) types += r.back();
    EXPECT_EQ(types, "1234567899ABCDEFGHI+*JLK");
    EXPECT_EQ(deck(t)[16], cardImage(std::string(21, ' ') + "R SS", "", ' ', 'G'));
}

TEST(DataBankWriter, NothingIsWrittenWithIOUT0) {
    TestRun t;
    typicalDataSet(t.ds);
    t.ds.control.IOUT = 0;
    WRfile(t.run);
    EXPECT_TRUE(deck(t).empty());
    EXPECT_EQ(card::field(t.ds.experimentCard2Text, 24, 2), "SS");
    EXPECT_EQ(card::field(t.ds.experimentCard2Text, 72, 8), "        ");
}

}  // namespace
}  // namespace telworn

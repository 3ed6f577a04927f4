// The card deck reader on whole decks: framing, order and counts of the cards, rejection of the
// data set, the end checks. Each case compares the exact report after the data set heading.
#include <gtest/gtest.h>

#include "input/deck_fixture.hpp"

namespace telworn::testing {
namespace {

const std::string kBlankLine = "";
const std::string kErrorBanner = " ** ERROR  >==>";
const std::string kWarningBanner = " ** WARNING ==>";

// A card as the reader lists it: carriage control and columns 1-79.
std::string listed(const std::string& card) { return " " + card.substr(0, 79); }

struct DeckCase {
    std::string name;
    Control control;
    std::vector<std::string> cards;
    std::vector<std::string> report;  // after the heading
    int warnings = 0;
    int errors = 0;
    int deckStatus = 1;
};

// Test listings name a case by its name, not by the bytes of the record.
void PrintTo(const DeckCase& c, std::ostream* os) { *os << c.name; }


std::vector<DeckCase> deckCases() {
    const std::string cell = cubicCell();
    const std::string end = punch('K');
    std::vector<DeckCase> cases;

    cases.push_back({"MinimalDeckIsSilent", numericalRun(), {cell, end}, {}, 0, 0, 1});
    {
        std::string flag = punch('5'), name = punch('6');
        cases.push_back({"WrongFirstCardRejectsAndListsUpToEndCard",
                         numericalRun(),
                         {punch('3'), flag, end, punch('6')},
                         {" Problem MUST BEGIN with CARD 1", "  Remaining CARDS for problem are:", listed(flag),
                          listed(end)},
                         0, 1, 0});
    }
    {
        std::string q = punch('Q');
        cases.push_back({"InvalidFirstTypeCode",
                         numericalRun(),
                         {punch('Z'), q, end, cell},
                         {" Card TYPE CODE INVALID (CHECK COL 80)", "  Remaining CARDS for problem are:",
                          " Card TYPE CODE INVALID (CHECK COL 80)", listed(q), listed(end)},
                         0, 1, 0});
    }
    cases.push_back({"EndCardAsFirstCardEndsTheDeck",
                     numericalRun(),
                     {end, cell},
                     {" Problem MUST BEGIN with CARD 1", "  Remaining CARDS for problem are:"},
                     0, 1, 0});
    cases.push_back({"ChangedIdRejects",
                     numericalRun(),
                     {cell, punchFramed('5', {}, "OTHER01", 'C'), punch('6'), end},
                     {" ID CHANGED from 'STEST01' TO 'OTHER01'", "  Remaining CARDS for problem are:",
                      listed(punch('6')), listed(end)},
                     0, 1, 0});
    cases.push_back({"ChangedIdOnEndCardEndsTheDeck",
                     numericalRun(),
                     {cell, punchFramed('K', {}, "OTHER01", 'C'), punch('6')},
                     {" ID CHANGED from 'STEST01' TO 'OTHER01'", "  Remaining CARDS for problem are:"},
                     0, 1, 0});
    cases.push_back({"InheritedIdAndSystemAreSilent",
                     numericalRun(),
                     {cell, punchBare('3', {{1, "Fm3m"}}), punchBare('K')},
                     {},
                     0, 0, 1});
    cases.push_back({"ChangedCrystalSystemSkipsTheCard",
                     numericalRun(),
                     {cell, punchFramed('3', {{1, "Fm3m"}}, kTestId, 'H'), punchFramed('5', {}, kTestId, ' '), end},
                     {kBlankLine, kErrorBanner, "  **  CRYSTAL SYSTEM CHANGED from \"C\" TO \"H\"", kBlankLine,
                      kErrorBanner, "  **  CRYSTAL SYSTEM CHANGED from \"C\" TO \" \""},
                     0, 2, 1});
    cases.push_back({"ChangedCrystalSystemOnEndCardStillEnds",
                     numericalRun(),
                     {cell, punchFramed('K', {}, kTestId, 'H'), punch('Z')},
                     {kBlankLine, kErrorBanner, "  **  CRYSTAL SYSTEM CHANGED from \"C\" TO \"H\""},
                     0, 1, 1});
    cases.push_back({"OutOfSequence",
                     numericalRun(),
                     {cell, punch('B'), punch('A', {{1, "cF    8.0E"}}), end},
                     {kBlankLine, kErrorBanner,
                      "  CARDS out of SEQUENCE (col 80)     Previous CARD= \"B\"     Current CARD=\"A\""},
                     0, 1, 1});
    cases.push_back({"CardAfterEndCardIsNeverRead",
                     numericalRun(),
                     {cell, end, punch('L'), punch('Z'), end},
                     {},
                     0, 0, 1});
    cases.push_back({"ReferenceSubSequenceError",
                     numericalRun(),
                     {cell, punch('9', {{71, "1"}}), punch('9', {{71, "3"}}), end},
                     {kBlankLine, kErrorBanner, "  Sub SEQUENCE Error on CARD Type  9"},
                     0, 1, 1});
    cases.push_back({"ContinuationExpectedThenCardExaminedAgain",
                     numericalRun(),
                     {cell, punch('9', {{70, "C"}, {71, "1"}}), punch('A', {{1, "cF    8.0E"}}), end},
                     {kBlankLine, kErrorBanner, "  CONTINUATION card EXPECTED but NOT FOUNDfor CARD TYPE9'"},
                     0, 1, 1});
    cases.push_back({"ContinuedReferenceIsAccepted",
                     numericalRun(),
                     {cell, punch('9', {{70, "C"}, {71, "1"}}), punch('9', {{71, "2"}}), end},
                     {},
                     0, 0, 1});
    cases.push_back({"SecondCardF",
                     numericalRun(),
                     {cell, punch('F'), punch('F'), end},
                     {kBlankLine, kErrorBanner, " **  More than ONE CARD Read for TYPE  F"},
                     0, 1, 1});
    {
        std::vector<std::string> deck = {cell};
        for (int i = 0; i < 11; ++i) deck.push_back(punch('9'));
        deck.push_back(end);
        cases.push_back({"EleventhReferenceCard",
                         numericalRun(),
                         deck,
                         {kBlankLine, kErrorBanner, "  TOO MANY CARDS of Type 9  MAX = 10"},
                         0, 1, 1});
    }
    cases.push_back({"SecondCellCardInQxRun",
                     Control{.IJOB = 0, .IWHO = 1},
                     {cell, punch('1', {{1, "  5.64100"}}), end},
                     {kBlankLine, kErrorBanner, "  TOO MANY CARDS of Type 1  MAX =  1"},
                     0, 1, 1});
    {
        // A QX entry written back after a refinement: column 54 "L", the refined cell and its
        // standard deviations as the second cards 1 and 2.
        const std::string refinedCell = punch('1', {{1, "  5.64020"}, {54, "L"}, {69, "N"}});
        cases.push_back({"RefinedCellCardsInQxRun",
                         Control{.IJOB = 0, .IWHO = 1},
                         {refinedCell, punch('1', {{1, "  5.64100"}}), punch('2', {{1, "  0.00010"}}),
                          punch('2', {{1, "  0.00003"}}), end},
                         {},
                         0, 0, 1});
        cases.push_back({"ThirdCellCardInQxRun",
                         Control{.IJOB = 0, .IWHO = 1},
                         {refinedCell, punch('1', {{1, "  5.64100"}}), punch('1', {{1, "  5.64200"}}), end},
                         {kBlankLine, kErrorBanner, "  TOO MANY CARDS of Type 1  MAX =  2"},
                         0, 1, 1});
    }
    cases.push_back({"LineCardBeforeCardF",
                     numericalRun(),
                     {cell, punch('I', {{1, " 2.8200100"}}), punch('J'), end},
                     {" CARD Types F NOT READ BEFORE TYPE I", "  Remaining CARDS for problem are:", listed(punch('J')),
                      listed(end)},
                     0, 1, 0});
    {
        std::string bad = punch('Z', {{1, "stray card"}});
        cases.push_back({"InvalidTypeCodeAfterFirstCard",
                         numericalRun(),
                         {cell, bad, end},
                         {kBlankLine, kErrorBanner, "  ****  INVALID CARD TYPE CODE(COL 80) on CARD:", listed(bad)},
                         0, 1, 1});
    }
    {
        std::string high = punch('K');
        high[79] = static_cast<char>(0xC4);  // a byte above 127 in the type column
        cases.push_back({"ByteAbove127InTypeColumn",
                         numericalRun(),
                         {cell, high, end},
                         {kBlankLine, kErrorBanner, "  ****  INVALID CARD TYPE CODE(COL 80) on CARD:", listed(high)},
                         0, 1, 1});
    }
    {
        std::string remark = punchFramed(' ', {{1, "punched by the editor"}}, "       ", ' ');
        cases.push_back({"RemarkAndIgnoredCards",
                         numericalRun(),
                         {cell, punch('+'), punch('*'), remark, end},
                         {" **REMARK** ", listed(remark)},
                         0, 0, 1});
    }
    {
        std::string seq = punch('6', {{1, "Sodium Chloride"}, {71, "x"}});
        cases.push_back({"SequenceDigitNotNumeric",
                         numericalRun(),
                         {cell, seq, end},
                         {kBlankLine, kErrorBanner, " ** ILLEGAL CHARACTER on Card TYPE 6  CARD READ WAS:", listed(seq)},
                         0, 1, 1});
    }
    {
        std::string mark = punch('6', {{1, "Sodium Chloride"}, {70, "X"}});
        cases.push_back({"InvalidContinuationMark",
                         numericalRun(),
                         {cell, mark, punch('7'), end},
                         {kBlankLine, kErrorBanner, " ****    ILLEGAL CHARACTER IN COL 69 ON CARD:", listed(mark)},
                         0, 1, 1});
    }
    cases.push_back({"ReadFailureRejects",
                     numericalRun(),
                     {cell, std::string("\0binary", 7), end},
                     {" **ERROR**  on READ - Preceding CARD Col 73-80: STEST01C1", "  Remaining CARDS for problem are:",
                      listed(end)},
                     0, 1, 0});
    cases.push_back({"NoEndCard", numericalRun(), {cell, punch('5')}, {}, 0, 0, 2});
    cases.push_back({"NoEndCardAfterRejection",
                     numericalRun(),
                     {punch('5'), punch('6')},
                     {" Problem MUST BEGIN with CARD 1", "  Remaining CARDS for problem are:", listed(punch('6'))},
                     0, 1, 2});
    cases.push_back({"EmptyFile", numericalRun(), {}, {}, 0, 0, 2});
    cases.push_back({"EmpiricalFormulaColumn69",
                     numericalRun(),
                     {cell, punch('8', {{1, "Cl Na"}, {69, "Z"}}), end},
                     {kBlankLine, kErrorBanner, "  COLUMN 69 OF CARD TYPE 8 (EMPIRICALFORMULA) = \" Z \" NOT ALLOWED"},
                     0, 1, 1});
    cases.push_back({"LCardIsStoredAndAnnounced",
                     numericalRun(),
                     {cell, punch('L', {{1, "free text"}}), end},
                     {"  cHECKING hAS nOT yET bEEN iMPLEMENTED ! !", "     free text" + std::string(61, ' ')},
                     0, 0, 1});

    // End checks.
    const std::string table1 = "      CARD TYPES:  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F  G  H  I  J  L  K";
    cases.push_back({"ZamDataBankMissingCards",
                     zamDataBankRun(),
                     {punch('1', {{1, "  5.64020"}, {69, "N"}}), end},
                     {kBlankLine, kErrorBanner, " ****    ZAM NAME NOT ENTERED   ****", kBlankLine, kErrorBanner,
                      " CARDS 1,5,6,7,9,F,G,I,K, NEEDED TO BUILD ZAM DATA BANK", table1,
                      "      CARDS READ:  T  F  F  F  F  F  F  F  F  F  F  F  F  F  F  F  F  F  F  F  T"},
                     0, 2, 1});
    cases.push_back({"QxDataBankMineralNameWithoutFileFlag",
                     qxDataBankRun(),
                     {punch('1', {{1, "  5.64020"}, {69, "N"}}), punch('5', {{1, "I"}}), punch('6', {{1, "Halite"}, {69, "M"}}),
                      punch('7', {{1, "Na Cl"}}), punch('9', {{1, "AMMIAY"}}), end},
                     {kBlankLine, kErrorBanner, " MINERAL NAME or MINERAL FILE flag NOT ENTERED"},
                     0, 1, 1});
    cases.push_back({"DSpacingGenerationWithoutCardF",
                     Control{.IJOB = 2},
                     {cell, end},
                     {kBlankLine, kErrorBanner, " *FATAL ERROR*  D-SPACING GENERATION REQUIRES CARDS 1,F,G,K", table1,
                      "      CARDS READ:  T  F  F  F  F  F  F  F  F  F  F  F  F  F  F  F  F  F  F  F  T"},
                     0, 1, 0});
    return cases;
}

class DeckCases : public ::testing::TestWithParam<DeckCase> {};

TEST_P(DeckCases, ReportCountersAndStatus) {
    const DeckCase& c = GetParam();
    TestRun t;
    readCards(t, c.cards, c.control);
    std::vector<std::string> report = afterHeading(t);
    ASSERT_EQ(report.size(), c.report.size()) << t.reportText();
    for (std::size_t i = 0; i < report.size(); ++i) EXPECT_EQ(report[i], c.report[i]) << "report line " << i + 1;
    EXPECT_EQ(t.ds.warningCount, c.warnings);
    EXPECT_EQ(t.ds.errorCount, c.errors);
    EXPECT_EQ(t.ds.deckStatus, c.deckStatus);
}

INSTANTIATE_TEST_SUITE_P(Decks, DeckCases, ::testing::ValuesIn(deckCases()),
                         [](const ::testing::TestParamInfo<DeckCase>& info) { return info.param.name; });

TEST(DeckReader, InheritedFrameIsWrittenIntoTheStoredCard) {
    TestRun t;
    readCards(t, {cubicCell(), punchBare('3', {{1, "Fm3m"}}), punchBare('K')});
    EXPECT_EQ(card::field(t.ds.spaceGroupCardText, 72, 9), "STEST01C3");
    EXPECT_EQ(card::field(t.ds.endCardText, 72, 9), "STEST01CK");
    EXPECT_TRUE(t.ds.present('3'));
}

TEST(DeckReader, RefinedCellCardsAreKeptAsTheyStand) {
    // In every kind of run the second cards 1 and 2 go to the slots of the refined cell, not
    // decoded, so that a run that does not refine again still writes them back.
    const std::string refinedCell = punch('1', {{1, "  5.64020"}, {54, "L"}, {69, "N"}});
    const std::string second = punch('1', {{1, "  5.64100   5.64100   5.64100  90.000  90.000  90.000   179.51 2.164"}});
    const std::string secondEsd = punch('2', {{1, "  0.00003"}});
    for (const Control& control : {numericalRun(), zamDataBankRun(), qxDataBankRun()}) {
        SCOPED_TRACE(control.IWHO);
        TestRun t;
        readCards(t, {refinedCell, second, punch('2', {{1, "  0.00010"}}), secondEsd, punch('K')}, control);
        EXPECT_EQ(t.ds.count('1'), 2);
        EXPECT_EQ(t.ds.count('2'), 2);
        EXPECT_EQ(t.ds.refinedCellCardText, second);
        EXPECT_EQ(t.ds.refinedEsdCardText, secondEsd);
        EXPECT_FLOAT_EQ(t.ds.AI, 5.6402f);
        EXPECT_FLOAT_EQ(t.ds.cellEsd[1], 0.0001f);
        // The cell block marks card 2 produced; the refined card stays counted.
        t.ds.mark('2');
        EXPECT_EQ(t.ds.count('2'), 2);
    }
}

TEST(DeckReader, RefusedCardsAreNotStoredOrCounted) {
    TestRun t;
    std::vector<std::string> deck = {cubicCell()};
    std::vector<std::string> codes;
    for (int i = 1; i <= 11; ++i) codes.push_back("REF" + std::to_string(i));
    for (const std::string& code : codes) deck.push_back(punch('9', {{1, code}}));
    deck.push_back(punch('F', {{1, "CuKa1"}}));
    deck.push_back(punch('F', {{1, "MoKa1"}}));
    deck.push_back(punch('K'));
    readCards(t, deck);
    EXPECT_EQ(card::field(t.ds.experimentCard1Text, 1, 5), "CuKa1");
    EXPECT_EQ(t.ds.count('F'), 1);
    EXPECT_EQ(t.ds.count('9'), 10);
    EXPECT_EQ(card::field(t.ds.referenceCardTexts[10], 1, 5), "REF10");
}

TEST(DeckReader, EndCardWithChangedSystemIsTheEndCard) {
    TestRun t;
    readCards(t, {cubicCell(), punchFramed('K', {}, kTestId, 'H')});
    EXPECT_TRUE(t.ds.present('K'));
    EXPECT_EQ(t.ds.crystalSystem, 'C');  // the data set keeps the system of its cell card
}

TEST(DeckReader, NothingIsReadPastTheFirstEndCard) {
    TestRun t;
    readCards(t, {cubicCell(), punch('K'), punch('5'), punch('K')});
    EXPECT_FALSE(t.ds.present('5'));
    EXPECT_FALSE(t.run.files.data.atEnd());
    EXPECT_EQ(t.run.files.data.next().value_or(""), punch('5'));
}

TEST(DeckReader, LongCardsAreCutAndTabsKept) {
    TestRun t;
    std::string name = punch('6', {{1, "Sodium\tChloride"}});
    readCards(t, {cubicCell() + "columns past eighty", name + "xyz", punch('K')});
    EXPECT_EQ(t.ds.deckStatus, 1);
    EXPECT_EQ(t.ds.errorCount, 0);
    EXPECT_EQ(t.ds.nameCardTexts[1], name);
    EXPECT_EQ(t.ds.cellCardText.size(), 80u);
}

TEST(DeckReader, ShortRecordsArePaddedAndInherit) {
    TestRun t;
    // Records as an editor types them: trailing blanks dropped, frame only on the cell card.
    readCards(t, {"  5.64020" + std::string(62, ' ') + "STEST01C1", "Fm3m", std::string(79, ' ') + "K"});
    EXPECT_EQ(t.ds.errorCount, 0);
    // The second record has a blank type column: a remark, not a card.
    EXPECT_EQ(afterHeading(t).front(), " **REMARK** ");
    EXPECT_EQ(t.ds.deckStatus, 1);
}

TEST(DeckReader, TypeTwoIsIgnoredWithoutCell) {
    TestRun t;
    readCards(t, {punchFramed('1', {}, kTestId, 'X'), punchFramed('2', {{1, "  0.00100"}}, kTestId, 'X'),
                  punchFramed('K', {}, kTestId, 'X')});
    EXPECT_FALSE(t.ds.present('2'));
    EXPECT_EQ(t.ds.cellEsd[1], 0.0f);
    EXPECT_EQ(t.ds.patternAnalysisPossible, 0);
}

TEST(DeckReader, SecondEsdCardIsCountedButIgnored) {
    TestRun t;
    readCards(t, {cubicCell(), punch('2', {{1, "  0.00100"}, {71, "1"}}), punch('2', {{1, "  0.00900"}, {71, "2"}}),
                  punch('K')});
    EXPECT_EQ(t.ds.count('2'), 2);
    EXPECT_FLOAT_EQ(t.ds.cellEsd[1], 0.001f);
    EXPECT_EQ(card::field(t.ds.esdCardText, 1, 9), "  0.00100");
}

TEST(DeckReader, PatternAnalysisNeedsCardFACellAndNoX) {
    struct Case {
        std::vector<std::string> cards;
        int possible;
        float g;
    };
    const std::string cell = cubicCell(), f = punch('F'), end = punch('K');
    const std::vector<Case> cases = {
        {{cell, end}, 0, 0.0f},
        {{cell, f, end}, 1, 0.075f},
        {{cell, f, punch('G', {{17, "0.05"}}), end}, 1, 0.05f},
        {{cell, f, punch('G', {{26, "X"}}), end}, 0, 0.0f},
        {{punchFramed('1', {}, kTestId, 'X'), punchFramed('F', {}, kTestId, 'X'), punchFramed('K', {}, kTestId, 'X')}, 0,
         0.0f},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        TestRun t;
        readCards(t, cases[i].cards);
        EXPECT_EQ(t.ds.patternAnalysisPossible, cases[i].possible) << "case " << i;
        EXPECT_FLOAT_EQ(t.ds.gValue, cases[i].g) << "case " << i;
    }
}

TEST(DeckReader, NameCardIndices) {
    TestRun zam;
    readCards(zam,
              {punch('1', {{1, "  5.64020"}}), punch('6', {{1, "Halite"}, {69, "M"}, {71, "1"}}),
               punch('6', {{1, "Sodium Chloride"}, {69, "P"}, {71, "2"}}), punch('6', {{1, "Salt"}, {69, "P"}, {71, "3"}}),
               punch('K')},
              Control{.IWHO = 2});
    EXPECT_EQ(zam.ds.zamNameCard, 2);
    EXPECT_EQ(zam.ds.mineralNameCard, 1);
    EXPECT_EQ(zam.ds.qxNameCard, 0);
    EXPECT_EQ(zam.ds.nameFlag[3], 'P');

    TestRun qx;
    readCards(qx, {cubicCell(), punch('6', {{1, "Sodium Chloride"}, {69, "P"}}), punch('6', {{1, "Natrium chloride"}}),
                   punch('K')},
              Control{.IWHO = 1});
    EXPECT_EQ(qx.ds.qxNameCard, 2);
    EXPECT_EQ(qx.ds.zamNameCard, 0);
}

TEST(DeckReader, StoredSlotsOfTheMultiCardTypes) {
    TestRun t;
    readCards(t, {cubicCell(), punch('5', {{1, "I  A"}}), punch('7', {{1, "Na Cl"}, {68, "G"}, {69, "D"}}),
                  punch('8', {{1, "Cl Na"}, {68, "G"}, {69, "E"}}), punch('B', {{1, "first comment"}}),
                  punch('B', {{1, "second comment"}}), punch('J', {{1, "j text"}}), punch('K')});
    EXPECT_EQ(t.ds.fileSpec[1], 'I');
    EXPECT_EQ(t.ds.fileSpec[4], 'A');
    EXPECT_EQ(t.ds.formulaFlags[1][0], 'G');
    EXPECT_EQ(t.ds.formulaFlags[1][1], 'D');
    EXPECT_EQ(t.ds.empiricalFlag, 'G');
    EXPECT_TRUE(t.ds.present('8'));
    EXPECT_EQ(card::field(t.ds.commentCardTexts[2], 1, 14), "second comment");
    EXPECT_EQ(card::field(t.ds.jCardTexts[1], 1, 6), "j text");
}

TEST(DeckReader, EmpiricalFormulaWithoutMarkIsNotPresent) {
    TestRun t;
    readCards(t, {cubicCell(), punch('8', {{1, "Cl Na"}}), punch('K')});
    EXPECT_FALSE(t.ds.present('8'));
    EXPECT_EQ(t.ds.count('8'), 0);
    EXPECT_EQ(card::field(t.ds.empiricalFormulaCard, 1, 5), "Cl Na");
    EXPECT_EQ(t.ds.errorCount, 0);
}

TEST(DeckReader, TypeCardWithoutFlagLosesPearsonData) {
    TestRun kept, blanked, dropped;
    readCards(kept, {cubicCell(), punch('A', {{1, "cF    8.0E"}, {11, "NaCl"}}), punch('K')});
    EXPECT_TRUE(kept.ds.present('A'));
    EXPECT_EQ(card::field(kept.ds.typeCardText, 1, 10), "cF    8.0E");
    EXPECT_FLOAT_EQ(kept.ds.pearsonAtoms, 8.0f);

    readCards(blanked, {cubicCell(), punch('A', {{1, "cF    8.0"}, {11, "NaCl"}}), punch('K')});
    EXPECT_TRUE(blanked.ds.present('A'));
    EXPECT_EQ(card::field(blanked.ds.typeCardText, 1, 16), "          NaCl  ");

    readCards(dropped, {cubicCell(), punch('A', {{1, "cF    8.0"}}), punch('K')});
    EXPECT_FALSE(dropped.ds.present('A'));
    EXPECT_EQ(dropped.ds.count('A'), 0);
}

TEST(DeckReader, ExtinctionDigits) {
    TestRun t;
    readCards(t, {cubicCell(), punch('H', {{21, "123456789012345678901234567"}, {49, "5"}}), punch('K')});
    EXPECT_EQ(t.ds.extinctionDigits[1], 1);
    EXPECT_EQ(t.ds.extinctionDigits[10], 0);
    EXPECT_EQ(t.ds.extinctionDigits[27], 7);
    EXPECT_EQ(t.ds.errorCount, 0);
}

TEST(DeckReader, UnknownInputKindOnCardFRejects) {
    TestRun t;
    readCards(t, {cubicCell(), punch('F', {{30, "Z"}, {33, " 10.0"}}), punch('K')});
    std::vector<std::string> expected = {" IEDF(3) Col 30 of CARD F UNRECOGNIZED. IEDF(3)= Z",
                                         "  Remaining CARDS for problem are:", listed(punch('K'))};
    EXPECT_EQ(afterHeading(t), expected);
    EXPECT_EQ(t.ds.deckStatus, 0);
}

TEST(DeckReader, UnknownInputKindAtTheFirstLineCardEndsTheRun) {
    TestRun t;
    // Without a cut-off the kind is first needed by the line cards.
    t.run.files.data.openRecords({cubicCell(), punch('F', {{30, "Z"}}), punch('I', {{1, " 2.8200100"}}), punch('K')});
    try {
        readDeck(t.run);
        FAIL() << "the run goes on";
    } catch (const StopRun& stop) {
        EXPECT_EQ(stop.status(), 1);
    }
    ASSERT_FALSE(t.console.records().empty());
    EXPECT_EQ(t.console.records().back(), " iedf(3)  col 30 of CARDF  UNRECOGNIZED");
    EXPECT_EQ(t.ds.unitTable.keyboard, 5);  // the input unit is restored
}

}  // namespace
}  // namespace telworn::testing

namespace telworn::testing {
namespace {

// Decks of shuffled, damaged and random cards: the reader always ends normally, never reads past
// the first end card and never stores more cards of a type than the type has slots.
TEST(DeckReader, ArbitraryDecksEndNormally) {
    std::uint32_t state = 12345u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const std::string types = "123456789ABCDEFGHIJLK+* Z";
    const std::string alphabet = " 0123456789.-+CXKEPMNSDI*$\t\xE9";
    const Control controls[] = {numericalRun(), zamDataBankRun(), qxDataBankRun(), Control{.IJOB = 2}};
    for (int deckNumber = 0; deckNumber < 3000; ++deckNumber) {
        std::vector<std::string> deck;
        if (next() % 4 != 0) deck.push_back(cubicCell());
        const int cards = static_cast<int>(next() % 40);
        for (int c = 0; c < cards; ++c) {
            std::string card = punch(types[next() % types.size()]);
            const int damaged = static_cast<int>(next() % 12);
            for (int d = 0; d < damaged; ++d) card[next() % 79] = alphabet[next() % alphabet.size()];
            if (next() % 5 == 0) card.resize(next() % 90);
            deck.push_back(card);
        }
        TestRun t;
        t.ds.control = controls[deckNumber % 4];
        t.run.files.data.openRecords(deck);
        try {
            readDeck(t.run);
        } catch (const StopRun& stop) {
            EXPECT_EQ(stop.status(), 1);  // an unknown input kind at a line card
            continue;
        }
        ASSERT_TRUE(t.ds.deckStatus >= 0 && t.ds.deckStatus <= 2) << deckNumber;
        for (int type = 1; type <= kCardTypes; ++type)
            ASSERT_LE(t.ds.cardCount[type], maximumCards(cardTypeCodes[static_cast<std::size_t>(type - 1)], t.ds))
                << deckNumber << " type " << cardTypeCodes[static_cast<std::size_t>(type - 1)];
        ASSERT_LE(t.ds.lines.lineCount, MAXOBS);
        if (t.ds.deckStatus != 2) {
            // The last card read was an end card.
            std::size_t read = 0;
            while (!t.run.files.data.atEnd()) {
                (void)t.run.files.data.next();
                ++read;
            }
            ASSERT_LT(read, deck.size()) << deckNumber;
            ASSERT_EQ(card::at(deck[deck.size() - read - 1], 80), 'K') << deckNumber;
        }
    }
}

}  // namespace
}  // namespace telworn::testing

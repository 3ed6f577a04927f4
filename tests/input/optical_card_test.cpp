// The optical data card: the parser's fields, faults and messages, the reader's count of optical
// cards, and the text tools the parser is built on.
#include <gtest/gtest.h>

#include "dataset/card.hpp"
#include "input/deck_fixture.hpp"
#include "input/optical_card.hpp"
#include "input/text_tokens.hpp"

namespace telworn::testing {
namespace {

const std::string kWarningBanner = " ** WARNING ==>";

std::string segment(const std::string& shown) { return " **  Optical Data card segment '" + shown + "' in error"; }
std::vector<std::string> tooLong(const std::string& maximum, const std::string& shown) {
    return {" ** Field on Optical Data card longer than the maximum of " + maximum + " chars.",
            "         Field including tag: \" " + shown + " \""};
}
const std::string kLongValue = " PHOPTI-W-LONG Length of optical data field is >9 chars";

// The values of the optical record: A, B, Q, sign, 2V.
struct Values {
    std::string a, b, q, sign, twoV;
};

std::string record(const Values& v) {
    std::string r = card::blank();
    card::put(r, 1, 10, v.a);
    card::put(r, 11, 10, v.b);
    card::put(r, 21, 10, v.q);
    card::put(r, 31, 3, v.sign);
    card::put(r, 34, 12, v.twoV);
    return r;
}

std::vector<std::string> lines(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct ParseCase {
    std::string name;
    std::string text;
    Values values;
    int32_t result;
    std::vector<std::string> report;
};

TEST(OpticalCard, ParsesFieldsAndReportsFaults) {
    const std::vector<ParseCase> cases = {
        {"AllFiveFieldsInOrder", "A=1.544,B=1.553,Q=1.561,SIGN=+,2V=82(2)", {"1.544", "1.553", "1.561", "+", "82(2)"}, 0, {}},
        {"LowerCaseTagsAndBlanksDropped", "a = 1.5 44, b=1.553 ,sign = -,2v=45 deg",
         {"1.544", "1.553", "", "$MI", "45 deg"}, 0, {}},
        {"SignOfThreeCharacters", "SIGN=(+)", {"", "", "", "(+)", ""}, 0, {}},
        {"SignOfFourCharactersTooLong", "SIGN=+/-?", {}, 1, tooLong(" 3", "SIGN=+/-?")},
        {"FieldOutOfOrderThenAcceptedAgain", "B=1.6,A=1.5,A=1.7", {"1.7", "1.6", "", "", ""}, 1, {segment("A=1.5")}},
        {"ValueOfExactlyTenCharacters", "Q=1.23456789", {"", "", "1.23456789", "", ""}, 2, {kLongValue}},
        {"ValueOfElevenCharacters", "A=1.234567890", {}, 1, tooLong("10", "A=1.234567890")},
        {"FieldLongerThanTheTokenKept", "A=1.555555555555555555555", {}, 1, tooLong("10", "A=1.5555555555555555")},
        {"TagOnlyEmptyFieldAndSignWithoutValue", "A=,,SIGN=", {}, 1,
         {segment("A="), segment(""), segment("SIGN=")}},
        {"BlankFieldBetweenCommas", "A=1.5, ,B=1.6", {"1.5", "1.6", "", "", ""}, 1, {segment("")}},
        {"UnknownTag", "X=5,A=1.5", {"1.5", "", "", "", ""}, 1, {segment("X=5")}},
        {"MissingEqualsSign", "A:1.5,B=1.6", {"", "1.6", "", "", ""}, 1, {segment("A:1.5")}},
        {"TwoVOfTwelveCharactersThenBlanksAndIgnoredFields", "2V=123456789012   ,Q=1.5,junk",
         {"", "", "", "", "123456789012"}, 0, {}},
        {"TwoVTooLong", "2V=1234567890123", {}, 1, tooLong("12", "2V=1234567890123")},
        {"AfterAFailedTwoVNothingIsExamined", "2V=1234567890123,A=1.5", {}, 1, tooLong("12", "2V=1234567890123")},
        {"LastFaultDecidesTheResultLong", "B=,A=1.23456789", {"1.23456789", "", "", "", ""}, 2,
         {segment("B="), kLongValue}},
        {"LastFaultDecidesTheResultError", "A=1.23456789,B=", {"1.23456789", "", "", "", ""}, 1,
         {kLongValue, segment("B=")}},
        {"TrailingCommaIsNoField", "A=1.5,", {"1.5", "", "", "", ""}, 0, {}},
        {"BlankText", "", {}, 0, {}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestRun t;
        std::string out(80, '#');
        int32_t result = -1;
        PHOPTI(t.run, c.text, "TOVI", result, out);
        EXPECT_EQ(out, record(c.values));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(t.report(), c.report);
        EXPECT_TRUE(t.console.records().empty());
        EXPECT_EQ(t.ds.warningCount, 0);  // the parser never counts; the reader does
    }
}

TEST(OpticalCard, MessagesGoToTheConsoleForOtherCallers) {
    TestRun t;
    std::string out = card::blank();
    int32_t result = 0;
    PHOPTI(t.run, "X=5", "CALL", result, out);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(t.report().empty());
    EXPECT_EQ(t.console.records(), std::vector<std::string>{segment("X=5")});
}

TEST(OpticalCard, RecordShorterThanACard) {
    TestRun t;
    std::string out(40, '#');
    int32_t result = 0;
    PHOPTI(t.run, "A=1.5", "TOVI", result, out);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(out, std::string(40, '#'));
    EXPECT_EQ(t.report(), std::vector<std::string>{" PHOPTI-E-SHORT Length of output string is 40 chars"});
}

// A comment card with the optical text in columns 1-67 and "OP" in columns 68-69.
std::string opticalCard(const std::string& text) {
    std::string c = punch('B', {{1, text}, {68, "OP"}});
    return c;
}

struct ReaderCase {
    std::string name;
    int32_t IJOB;
    std::vector<std::string> comments;
    std::vector<std::string> report;
    int32_t opticalCards;
    int32_t warnings;
};

TEST(OpticalCard, ReaderCountsOneWarningPerCardAndOneOpticalCard) {
    const std::string good = opticalCard("A=1.544,B=1.553");
    const std::string faulty = opticalCard("B=1.6,A=1.5,X=1,SIGN=");
    const std::string plain = punch('B', {{1, "A=1.5 is not optical data"}});
    const std::vector<ReaderCase> cases = {
        {"GoodCardIsSilent", 1, {good}, {}, 1, 0},
        {"ThreeFaultsAreOneWarning", 1, {faulty}, {segment("A=1.5"), segment("X=1"), segment("SIGN=")}, 1, 1},
        {"SecondOpticalCardIsNotParsed", 1, {good, faulty},
         {"", kWarningBanner, "  More than one optical data card found;  only one is allowed."}, 2, 1},
        {"ThirdCardWarnedAgain", 1, {good, good, good},
         lines({{"", kWarningBanner, "  More than one optical data card found;  only one is allowed."},
                {"", kWarningBanner, "  More than one optical data card found;  only one is allowed."}}),
         3, 2},
        {"OrdinaryCommentCard", 1, {plain, good}, {}, 1, 0},
        {"NumericalRunDoesNotCount", 2, {faulty, faulty}, {}, 0, 0},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestRun t;
        t.ds.control.IJOB = c.IJOB;
        for (std::size_t i = 0; i < c.comments.size(); ++i) {
            int n = static_cast<int>(i) + 1;
            t.ds.commentCardTexts[n] = c.comments[i];
            PHOPTI(t.run, n);
            EXPECT_EQ(t.ds.commentCardTexts[n], c.comments[i]);  // stored as punched
        }
        EXPECT_EQ(t.report(), c.report);
        EXPECT_EQ(t.ds.input.opticalCardCount, c.opticalCards);
        EXPECT_EQ(t.ds.warningCount, c.warnings);
        EXPECT_EQ(t.ds.errorCount, 0);
    }
}

TEST(TextTokens, FieldsLengthsAndTheEnd) {
    TokenState s;
    startTokens(s, "  ab ,, c d  ,e", ",");
    std::string token(3, '#');
    int32_t n = 0;
    struct Step {
        std::string token;
        int32_t length;
    };
    // Leading blanks are skipped, the blanks before a separator counted, long fields cut.
    const std::vector<Step> steps = {{"ab ", 3}, {"   ", 0}, {"c d", 5}, {"e  ", 1}, {"   ", -1}};
    for (const Step& step : steps) {
        nextToken(s, token, n);
        EXPECT_EQ(token, step.token);
        EXPECT_EQ(n, step.length);
    }
}

TEST(TextTokens, RemoveBlanksAndUpperCase) {
    std::string text = " a b\tc  ";
    EXPECT_EQ(removeBlanks(text), 4);
    EXPECT_EQ(text, "ab\tc    ");
    toUpperCase(text);
    EXPECT_EQ(text, "AB\tC    ");
    std::string mixed = "sign=+z9";
    toUpperCase(std::span<char>(mixed).subspan(1, 3));
    EXPECT_EQ(mixed, "sIGN=+z9");
    std::string blank(5, ' ');
    EXPECT_EQ(removeBlanks(blank), 0);
}

// A QX data-bank deck with everything the end checks ask for, and two optical data cards.
TEST(OpticalCard, ReaderHandsTheOpticalCardsOfADeckToTheParser) {
    const std::string first = punch('B', {{1, "A=1.544,B=1.553,SIGN=,Q=1.561"}, {68, "OP"}, {71, "1"}});
    const std::string comment = punch('B', {{1, "Colourless prisms."}, {71, "2"}});
    const std::string second = punch('B', {{1, "A=1.6"}, {68, "OP"}, {71, "3"}});
    const std::vector<std::string> deck = {
        punch('1', {{1, "  5.64020"}, {69, "N"}}), punch('5', {{1, "I"}}), punch('7', {{1, "Na Cl"}}),
        punch('9', {{1, "AMMIAY"}, {22, "Author, A. (1985)."}}), first, comment, second, punch('K')};
    TestRun t;
    readCards(t, deck, qxDataBankRun());
    EXPECT_EQ(afterHeading(t), (std::vector<std::string>{
                                   segment("SIGN="), segment("Q=1.561"), "", kWarningBanner,
                                   "  More than one optical data card found;  only one is allowed."}));
    EXPECT_EQ(t.ds.input.opticalCardCount, 2);
    EXPECT_EQ(t.ds.warningCount, 2);
    EXPECT_EQ(t.ds.errorCount, 0);
    EXPECT_EQ(t.ds.count('B'), 3);
    EXPECT_EQ(t.ds.commentCardTexts[1], first);
    EXPECT_EQ(t.ds.commentCardTexts[3], second);
}

}  // namespace
}  // namespace telworn::testing

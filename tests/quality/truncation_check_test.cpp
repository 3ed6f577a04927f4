// Possible truncation errors of the last observed lines, marked in card F column 32.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataset/card.hpp"
#include "quality/truncation_check.hpp"
#include "support/test_support.hpp"

namespace telworn::testing {
namespace {

std::vector<std::string> warning(int number) {
    std::string text = number == 29 ? " ****  ENTRY POSSIBLY SUBJECT to TRUNCATION ERRORS > 0.04 DEG"
                                    : " ***  CORRECTED ENTRY retains POSSIBLE TRUNCATION ERRORS > 0.04 DEG";
    text.resize(69, ' ');
    return {"", " ** WARNING ==>", text + "TRUNC   "};
}

struct TruncCase {
    const char* name;
    std::vector<float> d;  // d-spacings of the lines, in line order
    char before;           // card F column 32
    char after;
    int warningNumber;     // 0 none
};

TEST(TruncationCheck, LastThreeLines) {
    const std::vector<TruncCase> cases = {
        {"pattern ends above 1.2", {2.5f, 1.45f, 1.3f}, ' ', 'N', 0},
        {"above 1.2 whatever the mark", {2.5f, 1.45f, 1.3f}, 'T', 'N', 0},
        {"three decimals at most", {2.0f, 1.154f, 1.102f, 1.0850f}, ' ', 'T', 29},
        {"a fourth decimal", {2.0f, 1.154f, 1.1023f, 1.085f}, ' ', 'N', 0},
        {"a fourth decimal on the third line from the end", {2.0f, 1.1541f, 1.102f, 1.085f}, 'R', 'N', 0},
        {"a fourth decimal before the last three does not count", {1.2001f, 1.154f, 1.102f, 1.085f}, ' ', 'T', 29},
        {"last line exactly 1.2", {1.5f, 1.3f, 1.2f}, ' ', 'T', 29},
        {"corrected entry still truncated", {1.154f, 1.102f, 1.085f}, 'R', 'X', 30},
        {"judged again after correction", {1.154f, 1.102f, 1.085f}, 'X', 'T', 29},
        {"already marked", {1.154f, 1.102f, 1.085f}, 'T', 'T', 0},
        {"any other mark", {1.154f, 1.102f, 1.085f}, 'N', 'N', 0},
        {"two lines only", {1.15f, 1.085f}, ' ', 'T', 29},
        {"one line with four decimals", {1.0851f}, ' ', 'N', 0},
    };
    for (const TruncCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestRun t;
        card::put(t.ds.experimentCard1Text, 32, c.before);
        for (float d : c.d) t.ds.lines.dSpacing[++t.ds.lines.lineCount] = d;
        const std::string before = t.ds.experimentCard1Text;
        TRUNC(t.run);
        EXPECT_EQ(card::at(t.ds.experimentCard1Text, 32), c.after);
        EXPECT_EQ(t.report(), c.warningNumber == 0 ? std::vector<std::string>{} : warning(c.warningNumber));
        EXPECT_EQ(t.ds.warningCount, c.warningNumber == 0 ? 0 : 1);
        // Nothing else of the card changes.
        std::string rest = t.ds.experimentCard1Text;
        card::put(rest, 32, c.before);
        EXPECT_EQ(rest, before);
    }
}

TEST(TruncationCheck, CorrectedEntryJudgedTwice) {
    TestRun t;
    card::put(t.ds.experimentCard1Text, 32, 'R');
    for (float d : {1.154f, 1.102f, 1.085f}) t.ds.lines.dSpacing[++t.ds.lines.lineCount] = d;
    TRUNC(t.run);
    TRUNC(t.run);
    EXPECT_EQ(card::at(t.ds.experimentCard1Text, 32), 'T');
    std::vector<std::string> expected = warning(30);
    const std::vector<std::string> second = warning(29);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(t.report(), expected);
    EXPECT_EQ(t.ds.warningCount, 2);
}

TEST(TruncationCheck, WithoutLinesNothingIsJudged) {
    TestRun t;
    card::put(t.ds.experimentCard1Text, 32, 'R');
    TRUNC(t.run);
    EXPECT_EQ(card::at(t.ds.experimentCard1Text, 32), 'R');
    EXPECT_TRUE(t.report().empty());
    EXPECT_EQ(t.ds.warningCount, 0);
}

}  // namespace
}  // namespace telworn::testing

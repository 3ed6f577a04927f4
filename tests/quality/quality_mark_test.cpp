// The quality mark of a powder pattern from the agreement of its lines with the calculated
// pattern: the choice of the lines, the statistics, the marks and the report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quality/quality_mark.hpp"
#include "support/test_support.hpp"

namespace telworn::testing {
namespace {

// A ZAM entry whose cell indexes its lines; lines are added with their theta, intensity, index
// flag and 2-theta difference.
struct Pattern {
    TestRun t;
    explicit Pattern(char preliminary, char finalMark = ' ', float themx = 40.0f) {
        t.ds.control.IJOB = 1;
        t.ds.control.IWHO = 2;
        t.ds.IEDG[4] = preliminary;
        t.ds.qualityMark = finalMark;
        t.ds.pattern.cellIndexesLines = 1;
        t.ds.pattern.THEMX = themx;
        t.ds.dataSetId = "1234567";
    }
    int line(float theta, int32_t intensity, char indexFlag, float delta, char lineFlag = ' ') {
        ObservedLine& o = t.ds.lines;
        const int n = ++o.lineCount;
        o.theta[n] = theta;
        o.intensity[n] = intensity;
        o.indexFlag[n] = indexFlag;
        o.lineFlag[n] = lineFlag;
        t.ds.pattern.lineDelta2Theta[n] = delta;
        return n;
    }
    // Eight indexed lines of intensity 50 from theta 7 to 21 degrees with the given differences.
    void eight(const std::vector<float>& deltas) {
        for (std::size_t k = 0; k < deltas.size(); ++k) line(7.0f + 2.0f * static_cast<float>(k), 50, ' ', deltas[k]);
    }
    std::vector<std::string> report() const { return t.report(); }
};

// The criteria block as the report shows it; numbers as printed (F7.2, I1, I3, F7.3).
std::vector<std::string> criteria(const std::string& twoTheta, const std::string& intensity,
                                  const std::string& used, const std::string& maxd, const std::string& avg) {
    return {"",
            " ------  QUALITY MARK ASSIGNMENT USED LINES MEETING FOLLOWING CRITERIA  ------",
            "",
            "          2-Theta LIMIT =" + twoTheta + "    /    INTENSITY LIMIT = " + intensity,
            "                   # of LINES WITHIN LIMITS =  " + used,
            "         ABSOLUTE MAXIMUM DELTA  2-Theta =" + maxd,
            "          AVERAGE( ABS(DELTA  2-Theta) ) =" + avg};
}

// Error 40 with the routine name in columns 70-77.
const std::string kError40 = [] {
    std::string text = "  BAD AGREEMENT for CALCULATED PATTERN.  QUALITY MARK NOT ASSIGNED";
    text.resize(69, ' ');
    return text + "zamMRK  ";
}();

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<float> kClose = {0.02f, -0.02f, 0.03f, 0.01f, 0.02f, -0.02f, 0.02f, 0.02f};  // MAXD .03, AVG .02
const std::vector<float> kOneBig = {0.25f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f};  // AVG .04
const std::vector<float> kFair = {0.07f, 0.03f, 0.03f, -0.04f, 0.05f, 0.03f, 0.03f, 0.04f};    // MAXD .07, AVG .04

TEST(QualityMark, CloseAgreementConfirmsS) {
    Pattern p('S');
    p.eight(kClose);
    zamMRK(p.t.run);
    EXPECT_EQ(p.report(), plus(criteria("  80.00", "0", "  8", "  0.030", "  0.020"),
                               {"         FINAL QUALITY MARK set at \" S \""}));
    EXPECT_EQ(p.t.ds.qualityMark, 'S');
    EXPECT_EQ(p.t.ds.errorCount, 0);
    EXPECT_EQ(p.t.ds.warningCount, 0);
}

TEST(QualityMark, FairAgreementLowersSToI) {
    Pattern p('S');
    p.eight(kFair);
    zamMRK(p.t.run);
    EXPECT_EQ(p.report(), plus(criteria("  80.00", "0", "  8", "  0.070", "  0.040"),
                               {"         ***  PATTERN QUALITY MARK LOWERED from \"S\" to \"I\""}));
    EXPECT_EQ(p.t.ds.qualityMark, 'I');
}

TEST(QualityMark, UnindexedStrongLinesAreReported) {
    // Line 2 is the strongest and unindexed, line 6 the fifth strongest: never "I", and NS13 = 1
    // gives "O". The "$" line is not counted.
    Pattern p('S');
    p.eight(kClose);
    p.t.ds.lines.indexFlag[2] = 'U';
    p.t.ds.lines.indexFlag[6] = 'N';
    p.t.ds.lines.indexFlag[8] = '*';
    p.t.ds.lines.lineFlag[8] = '$';
    const int32_t strongest[8] = {2, 1, 3, 4, 6, 5, 7, 8};
    for (int k = 1; k <= 8; ++k) p.t.ds.output.strongestLines[k] = strongest[k - 1];
    zamMRK(p.t.run);
    // Used: lines 1, 3, 4, 5, 7 with 0.02, 0.03, 0.01, 0.02, 0.02: AVG 0.02.
    EXPECT_EQ(p.report(), plus(criteria("  80.00", "0", "  5", "  0.030", "  0.020"),
                               {"          2 INCLUDED UNINDEXED LINES",
                                "          1 of 1ST-3RD STRONGEST and  1 of 4-8TH STRONGEST  UNINDEXED",
                                "         ***  PATTERN QUALITY MARK LOWERED from \"S\" to \"O\""}));
    EXPECT_EQ(p.t.ds.qualityMark, 'O');
}

TEST(QualityMark, BlankPreliminaryIsJudgedAsS) {
    Pattern p(' ');
    p.eight(kFair);
    zamMRK(p.t.run);
    EXPECT_EQ(p.report(), plus(criteria("  80.00", "0", "  8", "  0.070", "  0.040"),
                               {" Assuming PRELIMINARY QUALITY MARK = 'S' PROGRAM would have ASSIGNED  'I'"}));
    EXPECT_EQ(p.t.ds.qualityMark, ' ');
}

TEST(QualityMark, EditorForcedMarkStays) {
    // Two unindexed lines (not among the strongest) and one difference of 0.25: NBIG 3, "B".
    Pattern p('E', 'I');
    p.eight({0.02f, 0.25f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f});
    p.line(25.0f, 10, 'U', 0.0f);
    p.line(27.0f, 10, 'U', 0.0f);
    zamMRK(p.t.run);
    // Ten lines: the limits (min(60, THEMX), 2). Used 8: sum 0.33, AVG 0.04125.
    EXPECT_EQ(p.report(), plus(criteria("  80.00", "2", "  8", "  0.250", "  0.041"),
                               {"          3 INCLUDED UNINDEXED LINES",
                                "         ***  EDITOR FORCED QUALITY MARK to be \" I \" (PROGRAM CALCULATED \" B \")"}));
    EXPECT_EQ(p.t.ds.qualityMark, 'I');
}

TEST(QualityMark, ReportLinesSuppressedWithIXPD2) {
    {
        Pattern p('S');
        p.t.ds.control.IXPD = 2;
        p.eight(kFair);
        zamMRK(p.t.run);
        EXPECT_TRUE(p.report().empty());
        EXPECT_EQ(p.t.ds.qualityMark, 'I');
    }
    {
        // The line of the assumed mark is written all the same.
        Pattern p(' ');
        p.t.ds.control.IXPD = 2;
        p.eight(kClose);
        zamMRK(p.t.run);
        EXPECT_EQ(p.report(),
                  (std::vector<std::string>{" Assuming PRELIMINARY QUALITY MARK = 'S' PROGRAM would have ASSIGNED  'S'"}));
    }
}

struct MarkCase {
    const char* name;
    char preliminary, punched;
    std::vector<float> deltas;
    int unindexed;  // unindexed lines added after the eight (not among the strongest)
    char mark;      // qualityMark after the step
    std::string result;  // the last report line
};

TEST(QualityMark, MarksOfTheDecisionTable) {
    const std::string lowered = "         ***  PATTERN QUALITY MARK LOWERED from ";
    const std::string final = "         FINAL QUALITY MARK set at ";
    const std::vector<MarkCase> cases = {
        {"C close", 'C', ' ', kClose, 0, 'C', final + "\" C \""},
        {"C fair, not a grant pattern: general rule", 'C', ' ', kFair, 0, 'I', lowered + "\"C\" to \"I\""},
        {"C fair with final O punched: judged as O", 'C', 'O', kFair, 0, 'O', final + "\" O \""},
        {"C close but one unindexed line", 'C', ' ', kClose, 1, 'I', lowered + "\"C\" to \"I\""},
        {"S close with an unindexed line", 'S', ' ', kClose, 1, 'I', lowered + "\"S\" to \"I\""},
        {"I fair", 'I', ' ', kFair, 0, 'I', final + "\" I \""},
        {"I, AVG above 0.06", 'I', ' ', {0.07f, 0.07f, 0.07f, 0.07f, 0.07f, 0.07f, 0.07f, 0.07f}, 0, 'B',
         lowered + "\"I\" to \"B\""},
        {"I with three differences above 0.2", 'I', ' ',
         {0.21f, 0.21f, 0.21f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f}, 0, 'B', lowered + "\"I\" to \"B\""},
        {"I with two differences above 0.2", 'I', ' ', {0.21f, 0.21f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f}, 0, 'I',
         final + "\" I \""},
        {"B is never raised", 'B', ' ', kClose, 0, 'B', final + "\" B \""},
        {"O is never raised", 'O', ' ', kClose, 0, 'O', final + "\" O \""},
        {"three unindexed lines give O", 'S', ' ', kClose, 3, 'O', lowered + "\"S\" to \"O\""},
        {"two unindexed lines and a difference of 0.25 give B", 'S', ' ', kOneBig, 2, 'B', lowered + "\"S\" to \"B\""},
        {"two unindexed lines with O", 'O', ' ', kOneBig, 2, 'O', final + "\" O \""},
        {"two unindexed lines without a big difference: I", 'S', ' ', kFair, 2, 'I', lowered + "\"S\" to \"I\""},
        {"E without a final mark", 'E', ' ', kClose, 0, ' ',
         " Assuming PRELIMINARY QUALITY MARK = 'S' PROGRAM would have ASSIGNED  'S'"},
        {"E with final S, close", 'E', 'S', kClose, 0, 'S',
         "         ***  EDITOR FORCED QUALITY MARK to be \" S \" (PROGRAM CALCULATED \" S \")"},
        {"E with final C, fair", 'E', 'C', kFair, 0, 'C',
         "         ***  EDITOR FORCED QUALITY MARK to be \" C \" (PROGRAM CALCULATED \" I \")"},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.name);
        Pattern p(c.preliminary, c.punched);
        p.eight(c.deltas);
        for (int k = 0; k < c.unindexed; ++k) p.line(30.0f + static_cast<float>(k), 20, 'U', 0.0f);
        zamMRK(p.t.run);
        ASSERT_FALSE(p.report().empty());
        EXPECT_EQ(p.report().back(), c.result);
        EXPECT_EQ(p.t.ds.qualityMark, c.mark);
        EXPECT_EQ(p.t.ds.errorCount, 0);
    }
}

TEST(QualityMark, CalculatedGrantPatternFailingIsError40) {
    for (const std::string id : {"P01ABCD", "P33    ", "P17 123"}) {
        SCOPED_TRACE(id);
        Pattern p('C', 'I');
        p.t.ds.dataSetId = id;
        p.eight(kFair);
        zamMRK(p.t.run);
        EXPECT_EQ(p.report(),
                  plus(criteria("  80.00", "0", "  8", "  0.070", "  0.040"),
                       {"", " ** ERROR  >==>",
                        kError40}));
        EXPECT_EQ(p.t.ds.qualityMark, ' ');
        EXPECT_EQ(p.t.ds.errorCount, 1);
    }
    // Outside the series the general rule applies.
    for (const std::string id : {"P34ABCD", "P00ABCD", "Q01ABCD", "p01ABCD"}) {
        SCOPED_TRACE(id);
        Pattern p('C');
        p.t.ds.dataSetId = id;
        p.eight(kFair);
        zamMRK(p.t.run);
        EXPECT_EQ(p.t.ds.qualityMark, 'I');
        EXPECT_EQ(p.t.ds.errorCount, 0);
    }
    {
        // With IXPD 2 only the heading and the error remain.
        Pattern p('C');
        p.t.ds.control.IXPD = 2;
        p.t.ds.dataSetId = "P05    ";
        p.eight(kFair);
        zamMRK(p.t.run);
        EXPECT_EQ(p.report(), (std::vector<std::string>{
                                  "", " ------  QUALITY MARK ASSIGNMENT USED LINES MEETING FOLLOWING CRITERIA  ------",
                                  "", " ** ERROR  >==>",
                                  kError40}));
    }
}

TEST(QualityMark, UnindexedPattern) {
    for (char mark : {'O', 'B'}) {
        Pattern p(mark);
        p.t.ds.pattern.cellIndexesLines = 0;
        p.eight(kClose);
        zamMRK(p.t.run);
        EXPECT_EQ(p.report(), (std::vector<std::string>{"", " ** QUALITY MARK ASSIGNMENT  --  UNINDEXED PATTERN **",
                                                        "         FINAL QUALITY MARK set at \" " + std::string(1, mark) +
                                                            " \""}));
        EXPECT_EQ(p.t.ds.qualityMark, mark);
        EXPECT_EQ(p.t.ds.errorCount, 0);
    }
    {
        Pattern p('O');
        p.t.ds.control.IXPD = 2;
        p.t.ds.pattern.cellIndexesLines = 0;
        zamMRK(p.t.run);
        EXPECT_TRUE(p.report().empty());
        EXPECT_EQ(p.t.ds.qualityMark, 'O');
    }
    for (char mark : {'S', 'I', 'C', ' '}) {
        Pattern p(mark, 'I');
        p.t.ds.pattern.cellIndexesLines = 0;
        p.t.ds.control.IXPD = 2;  // the error is printed all the same
        zamMRK(p.t.run);
        EXPECT_EQ(p.report(), (std::vector<std::string>{
                                  "", " ** ERROR  >==>",
                                  " PRELIMINARY MARK of \" " + std::string(1, mark) +
                                      " \" for UNINDEXED PATTERNS .NE. \" O \" OR \" B \""}));
        EXPECT_EQ(p.t.ds.qualityMark, ' ');
        EXPECT_EQ(p.t.ds.errorCount, 1);
    }
}

TEST(QualityMark, TwentyStrongLinesToTwoThetaNinety) {
    // 25 lines, 22 of them of intensity 5 or more within theta 45: limits (45, 5).
    Pattern p('S', ' ', 60.0f);
    for (int k = 0; k < 22; ++k) p.line(10.0f + static_cast<float>(k), 40, ' ', 0.01f);
    p.line(33.0f, 4, ' ', 0.5f);   // too weak
    p.line(46.0f, 40, ' ', 0.5f);  // beyond theta 45
    p.line(50.0f, 40, 'U', 0.0f);  // beyond theta 45, not counted as unindexed
    zamMRK(p.t.run);
    EXPECT_EQ(p.report(), plus(criteria("  90.00", "5", " 22", "  0.010", "  0.010"),
                               {"         FINAL QUALITY MARK set at \" S \""}));
}

TEST(QualityMark, TwentyLinesOfWhichTooFewStrong) {
    // 25 lines, only 15 of intensity 5 or more: the second trial, 15 lines of intensity 2 or more
    // within theta 60, gives (60, 2); THEMX below 60 lowers the limit to THEMX.
    for (float themx : {70.0f, 55.0f}) {
        SCOPED_TRACE(themx);
        Pattern p('S', ' ', themx);
        for (int k = 0; k < 15; ++k) p.line(10.0f + static_cast<float>(k), 10, ' ', 0.01f);
        for (int k = 0; k < 10; ++k) p.line(30.0f + static_cast<float>(k), 1, ' ', 0.5f);
        zamMRK(p.t.run);
        ASSERT_GE(p.report().size(), 5u);
        EXPECT_EQ(p.report()[3], themx == 70.0f
                                     ? "          2-Theta LIMIT = 120.00    /    INTENSITY LIMIT = 2"
                                     : "          2-Theta LIMIT = 110.00    /    INTENSITY LIMIT = 2");
        EXPECT_EQ(p.report()[4], "                   # of LINES WITHIN LIMITS =   15");
        EXPECT_EQ(p.t.ds.qualityMark, 'S');
    }
}

TEST(QualityMark, PairOfMultipleEntriesCountsOnce) {
    // Two consecutive "M" entries with differences 0.30 and 0.01 are one entry with D 0.01.
    Pattern p('S');
    p.line(10.0f, 50, ' ', 0.02f);
    p.line(12.0f, 50, 'M', 0.30f);
    p.line(12.0f, 50, 'M', -0.01f);
    p.line(14.0f, 50, '+', 0.04f);  // a "+" after the pair, followed by another flag: on its own
    p.line(16.0f, 50, ' ', 0.01f);
    zamMRK(p.t.run);
    // Used: 0.02, 0.01, 0.04, 0.01.
    EXPECT_EQ(p.report(), plus(criteria("  80.00", "0", "  4", "  0.040", "  0.020"),
                               {"         FINAL QUALITY MARK set at \" S \""}));
}

TEST(QualityMark, PairRuleInTheTrialCount) {
    // 21 entries of intensity 40 within theta 45. With one "M" pair among them 20 count and the
    // limits are (45, 5); with two pairs 19 count and the second trial gives (min(60, THEMX), 2).
    for (int pairs : {1, 2}) {
        SCOPED_TRACE(pairs);
        Pattern p('S', ' ', 50.0f);
        float theta = 10.0f;
        for (int k = 0; k < pairs; ++k, theta += 1.0f) {
            p.line(theta, 40, 'M', 0.01f);
            p.line(theta, 40, 'M', 0.01f);
        }
        while (p.t.ds.lines.lineCount < 21) p.line(theta++, 40, ' ', 0.01f);
        zamMRK(p.t.run);
        ASSERT_GE(p.report().size(), 5u);
        EXPECT_EQ(p.report()[3], pairs == 1 ? "          2-Theta LIMIT =  90.00    /    INTENSITY LIMIT = 5"
                                            : "          2-Theta LIMIT = 100.00    /    INTENSITY LIMIT = 2");
        EXPECT_EQ(p.report()[4], pairs == 1 ? "                   # of LINES WITHIN LIMITS =   20"
                                            : "                   # of LINES WITHIN LIMITS =   19");
    }
}

TEST(QualityMark, EveryChosenLineUnindexed) {
    // No difference taken: the average is taken as 0, and the unindexed lines decide ("O").
    Pattern p('S');
    for (int k = 0; k < 4; ++k) p.line(10.0f + static_cast<float>(k), 50, 'U', 0.0f);
    zamMRK(p.t.run);
    EXPECT_EQ(p.report(), plus(criteria("  80.00", "0", "  0", "  0.000", "  0.000"),
                               {"          4 INCLUDED UNINDEXED LINES",
                                "         ***  PATTERN QUALITY MARK LOWERED from \"S\" to \"O\""}));
    EXPECT_EQ(p.t.ds.qualityMark, 'O');
}

TEST(QualityMark, PrintedDifferencesAreCut) {
    Pattern p('B');
    p.eight({150.0f, 150.0f, 150.0f, 150.0f, 150.0f, 150.0f, 150.0f, 150.0f});
    zamMRK(p.t.run);
    EXPECT_EQ(p.report(), plus(criteria("  80.00", "0", "  8", " 99.999", " 99.999"),
                               {"          8 INCLUDED UNINDEXED LINES", "         FINAL QUALITY MARK set at \" B \""}));
}

}  // namespace
}  // namespace telworn::testing

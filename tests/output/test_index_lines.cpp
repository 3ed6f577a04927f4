// The search-index lines: the ten strongest and the ten largest-d lines, and the mark of strong
// lines that the cell does not index.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/index_lines.hpp"
#include "output_fixtures.hpp"
#include "support/test_support.hpp"

namespace telworn {
namespace {

using testing::addLine;
using testing::TestRun;

std::vector<std::string> texts(const OneBased<std::string, kIndexLines>& list) {
    return std::vector<std::string>(list.begin(), list.end());
}

const std::string kEmpty = "0.00/1";  // an entry without a line: d 0 and intensity -1

TEST(IndexLines, FirstThreeStrongestLieAboveTwoThetaNinety) {
    // dL = 1.5406 / 1.4142134 = 1.0894: the line at 1.00 is passed over for the first three.
    TestRun t;
    t.ds.wavelength = 1.5406f;
    addLine(t.ds, 4.00f, 30, ' ', 1, 0, 0);
    addLine(t.ds, 3.00f, 100, ' ', 1, 1, 0);
    addLine(t.ds, 2.00f, 60, ' ', 1, 1, 1);
    addLine(t.ds, 1.00f, 80, ' ', 2, 2, 0);
    selectIndexLines(t.run);
    const OutputState& o = t.ds.output;
    EXPECT_EQ(texts(o.hanawaltLines), (std::vector<std::string>{"3.00/X", "2.00/6", "4.00/3", "1.00/8", kEmpty,
                                                                kEmpty, kEmpty, kEmpty, kEmpty, kEmpty}));
    EXPECT_EQ(texts(o.maxDLines), (std::vector<std::string>{"4.00/3", "3.00/X", "2.00/6", "1.00/8", kEmpty,
                                                            kEmpty, kEmpty, kEmpty, kEmpty, kEmpty}));
    EXPECT_EQ(std::vector<int32_t>(o.strongestLines.begin(), o.strongestLines.end()),
              (std::vector<int32_t>{2, 3, 1, 4, 0, 0, 0, 0}));
    EXPECT_EQ(t.ds.warningCount, 0);
    EXPECT_EQ(t.ds.errorCount, 0);
    const std::vector<std::string> expected = {
        "",
        "  ZAM INDEX LINES:",
        "      for HANAWALT =",
        "         3.00/X 2.00/6 4.00/3 1.00/8 0.00/1 0.00/1 0.00/1 0.00/1 0.00/1 0.00/1",
        "         for MAX-D =",
        "         4.00/3 3.00/X 2.00/6 1.00/8 0.00/1 0.00/1 0.00/1 0.00/1 0.00/1 0.00/1",
    };
    EXPECT_EQ(t.report(), expected);
}

TEST(IndexLines, ListsAreNotPrintedWithIXPD2) {
    TestRun t;
    t.ds.control.IXPD = 2;
    addLine(t.ds, 4.00f, 30);
    addLine(t.ds, 3.00f, 100);
    addLine(t.ds, 2.00f, 60);
    selectIndexLines(t.run);
    EXPECT_TRUE(t.report().empty());
    EXPECT_EQ(t.ds.output.hanawaltLines[1], "3.00/X");
}

TEST(IndexLines, LinesOfOneDKeyCountOnce) {
    // 3.004 and 2.996 both have the key 300: only the stronger is a strongest line; in the
    // largest-d list they are one entry (the first line's d) with the larger intensity.
    TestRun t;
    addLine(t.ds, 3.004f, 50);
    addLine(t.ds, 2.996f, 80);
    addLine(t.ds, 2.50f, 40);
    addLine(t.ds, 2.00f, 30);
    selectIndexLines(t.run);
    const OutputState& o = t.ds.output;
    EXPECT_EQ(o.hanawaltLines[1], "3.00/8");
    EXPECT_EQ(o.hanawaltLines[2], "2.50/4");
    EXPECT_EQ(o.hanawaltLines[3], "2.00/3");
    EXPECT_EQ(o.strongestLines[1], 2);
    EXPECT_EQ(o.maxDLines[1], "3.00/8");
    EXPECT_EQ(o.maxDLines[2], "2.50/4");
    EXPECT_EQ(o.maxDLines[3], "2.00/3");
    EXPECT_EQ(o.maxDLines[4], kEmpty);
    // From ten angstroms on the key counts tenths: 12.36 has the key 1240, 12.34 and 12.31 both
    // have 1230.
    TestRun u;
    addLine(u.ds, 12.36f, 50);
    addLine(u.ds, 12.34f, 60);
    addLine(u.ds, 12.31f, 70);
    selectIndexLines(u.run);
    EXPECT_EQ(texts(u.ds.output.maxDLines)[0], "12.4/5");
    EXPECT_EQ(texts(u.ds.output.maxDLines)[1], "12.3/7");
    EXPECT_EQ(texts(u.ds.output.maxDLines)[2], kEmpty);
}

TEST(IndexLines, AllLinesBelowTheLimitSwitchItOff) {
    TestRun t;
    t.ds.wavelength = 1.5406f;
    addLine(t.ds, 1.00f, 50);
    addLine(t.ds, 0.90f, 100);
    addLine(t.ds, 0.80f, 20);
    selectIndexLines(t.run);
    EXPECT_EQ(t.ds.output.hanawaltLines[1], "0.90/X");
    EXPECT_EQ(t.ds.output.hanawaltLines[2], "1.00/5");
    EXPECT_EQ(t.ds.output.hanawaltLines[3], "0.80/2");
    // One line above the limit: it is the strongest, the limit then goes off for the second.
    TestRun u;
    u.ds.wavelength = 1.5406f;
    addLine(u.ds, 2.00f, 10);
    addLine(u.ds, 1.00f, 100);
    addLine(u.ds, 0.90f, 50);
    selectIndexLines(u.run);
    EXPECT_EQ(u.ds.output.hanawaltLines[1], "2.00/1");
    EXPECT_EQ(u.ds.output.hanawaltLines[2], "1.00/X");
    EXPECT_EQ(u.ds.output.hanawaltLines[3], "0.90/5");
}

TEST(IndexLines, TextsOfDSpacingAndIntensity) {
    struct Case {
        float d;
        int32_t intensity;
        const char* text;
    };
    const Case cases[] = {
        {3.0f, 110, "3.00/G"}, {3.0f, 105, "3.00/G"}, {3.0f, 104, "3.00/X"}, {3.0f, 95, "3.00/X"},
        {3.0f, 94, "3.00/9"},  {3.0f, 4, "3.00/1"},   {3.0f, 0, "3.00/1"},   {3.0f, 15, "3.00/2"},
        {12.345f, 50, "12.3/5"}, {123.4f, 50, "123./5"}, {9.996f, 50, "10.0/5"},
    };
    for (const Case& c : cases) {
        TestRun t;
        addLine(t.ds, c.d, c.intensity);
        selectIndexLines(t.run);
        EXPECT_EQ(t.ds.output.hanawaltLines[1], c.text) << c.d << " " << c.intensity;
    }
}

TEST(IndexLines, UnresolvedLinesMakeOneLineAtTheirMeanD) {
    // Lines flagged "U" with equal intensities are one line. In the strongest list a member that
    // repeats the d of a multiply indexed line before it does not weigh in the mean.
    TestRun t;
    addLine(t.ds, 3.10f, 50, 'U', 1, 0, 0, 'M');
    addLine(t.ds, 3.10f, 50, 'U', 0, 1, 0, 'M');
    addLine(t.ds, 3.01f, 50, 'U', 0, 0, 1);
    addLine(t.ds, 2.00f, 100, ' ', 1, 1, 0);
    addLine(t.ds, 1.90f, 60, 'U', 1, 1, 1);  // a different intensity: a group of its own
    addLine(t.ds, 1.80f, 60, 'U', 2, 0, 0);
    selectIndexLines(t.run);
    const OutputState& o = t.ds.output;
    EXPECT_EQ(o.hanawaltLines[1], "2.00/X");
    EXPECT_EQ(o.hanawaltLines[2], "1.85/6");  // (1.90 + 1.80) / 2
    EXPECT_EQ(o.hanawaltLines[3], "3.06/5");  // (3.10 + 3.01) / 2
    EXPECT_EQ(o.hanawaltLines[4], kEmpty);
    EXPECT_EQ((std::vector<int32_t>{o.strongestLines[1], o.strongestLines[2], o.strongestLines[3]}),
              (std::vector<int32_t>{4, 5, 1}));
    EXPECT_EQ(o.maxDLines[1], "3.07/5");  // (3.10 + 3.10 + 3.01) / 3
    EXPECT_EQ(o.maxDLines[2], "2.00/X");
    EXPECT_EQ(o.maxDLines[3], "1.85/6");
    EXPECT_EQ(o.maxDLines[4], kEmpty);
}

TEST(IndexLines, FewerThanThreeStrongestLines) {
    TestRun t;
    addLine(t.ds, 3.00f, 100);
    selectIndexLines(t.run);
    EXPECT_EQ(t.ds.warningCount, 1);
    EXPECT_EQ(t.ds.errorCount, 0);
    EXPECT_NE(t.reportText().find("   FAILED to FIND 3 STRONGEST LINES"), std::string::npos);
    // Entries 2 and 3 take the line of entry 1 but keep no d and no intensity.
    EXPECT_EQ(t.ds.output.strongestLines[2], 1);
    EXPECT_EQ(t.ds.output.strongestLines[3], 1);
    EXPECT_EQ(t.ds.output.hanawaltLines[1], "3.00/X");
    EXPECT_EQ(t.ds.output.hanawaltLines[2], kEmpty);

    // No line at all: warning 26 and error 46, and nothing else changes.
    TestRun u;
    u.ds.output.hanawaltLines[1] = "kept  ";
    u.ds.experimentCard2Text[64] = '#';
    selectIndexLines(u.run);
    EXPECT_EQ(u.ds.warningCount, 1);
    EXPECT_EQ(u.ds.errorCount, 1);
    EXPECT_NE(u.reportText().find("   FAILED to find any STRONG LINES"), std::string::npos);
    EXPECT_EQ(u.ds.output.hanawaltLines[1], "kept  ");
    EXPECT_EQ(u.ds.experimentCard2Text[64], '#');
    EXPECT_EQ(u.reportText().find("ZAM INDEX LINES"), std::string::npos);
}

TEST(IndexLines, StrongLinesTheCellDoesNotIndex) {
    auto pattern = [](TestRun& t) {
        addLine(t.ds, 4.0f, 100, ' ', 1, 0, 0);
        addLine(t.ds, 3.5f, 90);                 // 2nd strongest, unindexed
        addLine(t.ds, 3.0f, 80, ' ', 1, 1, 0);
        addLine(t.ds, 2.5f, 70, ' ', 1, 1, 1);
        addLine(t.ds, 2.0f, 60, ' ', 1, 1, 1, 'N');  // 5th
        addLine(t.ds, 1.8f, 9, ' ', 2, 0, 0, '*');   // 6th, weaker than 10
    };
    TestRun t;
    pattern(t);
    t.ds.pattern.cellIndexesLines = 1;
    selectIndexLines(t.run);
    EXPECT_EQ(t.ds.experimentCard2Text[64], '*');
    EXPECT_EQ(t.ds.warningCount, 3);
    const std::string report = t.reportText();
    const std::string banner = "\n ** WARNING ==>\n";
    EXPECT_NE(report.find(banner + "   STRONG LINE# 2 is UNINDEXED, an IMPURITY or SPACE GROUP EXTINCT\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find(banner + "   STRONG LINE# 5 is UNINDEXED"), std::string::npos);
    EXPECT_NE(report.find(banner + "   STRONG LINE# 6 is UNINDEXED"), std::string::npos);

    // Only later strong lines unindexed: "#" needs an intensity of 10 or more.
    TestRun u;
    addLine(u.ds, 4.0f, 100, ' ', 1, 0, 0);
    addLine(u.ds, 3.5f, 90, ' ', 1, 1, 0);
    addLine(u.ds, 3.0f, 80, ' ', 1, 1, 1);
    addLine(u.ds, 2.5f, 9);
    addLine(u.ds, 2.0f, 8, ' ', 2, 0, 0);
    u.ds.pattern.cellIndexesLines = 1;
    selectIndexLines(u.run);
    EXPECT_EQ(u.ds.experimentCard2Text[64], ' ');
    EXPECT_EQ(u.ds.warningCount, 1);
    TestRun v;
    addLine(v.ds, 4.0f, 100, ' ', 1, 0, 0);
    addLine(v.ds, 3.5f, 90, ' ', 1, 1, 0);
    addLine(v.ds, 3.0f, 80, ' ', 1, 1, 1);
    addLine(v.ds, 2.5f, 10);
    v.ds.pattern.cellIndexesLines = 1;
    selectIndexLines(v.run);
    EXPECT_EQ(v.ds.experimentCard2Text[64], '#');

    // A cell that indexes nothing marks nothing, and column 65 is cleared.
    TestRun w;
    pattern(w);
    w.ds.experimentCard2Text[64] = '*';
    selectIndexLines(w.run);
    EXPECT_EQ(w.ds.experimentCard2Text[64], ' ');
    EXPECT_EQ(w.ds.warningCount, 0);
}

}  // namespace
}  // namespace telworn

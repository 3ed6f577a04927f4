// Observed lines sorted by d-spacing and their intensities scaled.
#include <gtest/gtest.h>

#include "input/intensity_scaling.hpp"
#include "support/test_support.hpp"

namespace telworn::testing {
namespace {

const std::string kErrorBanner = " ** ERROR  >==>";

std::vector<std::string> intsclError(std::string text) {
    text.resize(69, ' ');
    return {"", kErrorBanner, text + "INTscl  "};
}
const std::string kNotLargest = " The REFLECTION MARKED for SCALING to INTENSITY=999 is NOT LARGEST";
const std::string kZero = " STRONGEST INTENSITY is ZERO";
const std::string kAbove999 = " SCALED INTENSITY EXCEEDS INTENSITY = 999 ";

void setIntensities(DataSet& ds, const std::vector<int32_t>& intensities, int32_t scalingLine) {
    ds.lines.lineCount = static_cast<int32_t>(intensities.size());
    for (int i = 1; i <= ds.lines.lineCount; ++i) {
        ds.lines.intensity[i] = intensities[static_cast<std::size_t>(i - 1)];
        ds.lines.intensityFlag[i] = i == scalingLine ? '*' : ' ';
    }
    ds.lines.scalingLine = scalingLine;
}

std::vector<int32_t> intensities(const DataSet& ds) {
    std::vector<int32_t> v;
    for (int i = 1; i <= ds.lines.lineCount; ++i) v.push_back(ds.lines.intensity[i]);
    return v;
}
std::string flags(const DataSet& ds) {
    std::string s;
    for (int i = 1; i <= ds.lines.lineCount; ++i) s += ds.lines.intensityFlag[i];
    return s;
}

struct ScaleCase {
    std::string name;
    int32_t IJOB;
    std::vector<int32_t> before;
    int32_t scalingLine;
    std::vector<int32_t> after;
    std::string flagsAfter;
    std::vector<std::string> report;
    int errors;
};

TEST(IntensityScaling, ScalingCases) {
    const std::vector<std::string> above999 = intsclError(kAbove999);
    const std::vector<ScaleCase> cases = {
        {"StrongestTo100", 1, {50, 25, 10}, 0, {100, 50, 20}, "   ", {}, 0},
        {"HalfRoundsUp", 1, {200, 1}, 0, {100, 1}, "  ", {}, 0},
        {"VanishingLineKeptAs1WithL", 1, {400, 1}, 0, {100, 1}, " L", {}, 0},
        {"ZeroIntensityBecomes1WithL", 1, {80, 0}, 0, {100, 1}, " L", {}, 0},
        {"AlreadyAt100NothingChanges", 1, {100, 0, 3}, 0, {100, 0, 3}, "   ", {}, 0},
        {"MarkedLineTo999", 1, {40, 80, 20}, 2, {500, 999, 250}, " * ", {}, 0},
        // 999/50 is 19.97999954 in single precision; 25 times it rounds to 499.5 in single
        // precision, which the 0.5 takes to 500.
        {"MarkedLineSinglePrecisionFactor", 1, {50, 25, 0}, 1, {999, 500, 1}, "* L", {}, 0},
        // 100/24 is 4.1666665; 3 times it is exactly half-way and rounds to 12.5, so 13.
        {"SinglePrecisionHalf", 1, {24, 3}, 0, {100, 13}, "  ", {}, 0},
        {"MarkedLineNotTheStrongest", 1, {60, 50, 10}, 2, {60, 50, 10}, " * ", intsclError(kNotLargest), 1},
        {"MarkedLineAt999NothingMoves", 1, {999, 400}, 1, {999, 400}, "* ", {}, 0},
        {"AllZeroInADataBankRun", 1, {0, 0}, 0, {0, 0}, "  ", intsclError(kZero), 1},
        {"AllZeroInANumericalRun", 0, {0, 0}, 0, {0, 0}, "  ", {}, 0},
        {"MarkedZeroLineInADataBankRun", 1, {0, 0}, 1, {0, 0}, "* ", intsclError(kZero), 1},
        // Negative punched intensities scale beyond 999: reported per line, kept as computed.
        {"ScaledAbove999", 0, {-1, -2, -3}, 1, {999, 1998, 2997}, "*  ",
         {above999[0], above999[1], above999[2], above999[0], above999[1], above999[2]}, 2},
        {"NoLines", 1, {}, 0, {}, "", intsclError(kZero), 1},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestRun t;
        setIntensities(t.ds, c.before, c.scalingLine);
        INTscl(t.run, c.IJOB);
        EXPECT_EQ(intensities(t.ds), c.after);
        EXPECT_EQ(flags(t.ds), c.flagsAfter);
        EXPECT_EQ(t.report(), c.report);
        EXPECT_EQ(t.ds.errorCount, c.errors);
        EXPECT_EQ(t.ds.warningCount, 0);
    }
}

struct Line {
    float d;
    float theta;
    int32_t intensity;
    char intensityFlag, indexFlag, lineFlag;
    int32_t h, k, l;
    bool operator==(const Line&) const = default;
};

void setLines(DataSet& ds, const std::vector<Line>& lines) {
    ds.lines.lineCount = static_cast<int32_t>(lines.size());
    for (int i = 1; i <= ds.lines.lineCount; ++i) {
        const Line& l = lines[static_cast<std::size_t>(i - 1)];
        ds.lines.dSpacing[i] = l.d;
        ds.lines.theta[i] = l.theta;
        ds.lines.intensity[i] = l.intensity;
        ds.lines.intensityFlag[i] = l.intensityFlag;
        ds.lines.indexFlag[i] = l.indexFlag;
        ds.lines.lineFlag[i] = l.lineFlag;
        ds.lines.hIndex[i] = l.h;
        ds.lines.kIndex[i] = l.k;
        ds.lines.lIndex[i] = l.l;
    }
}

std::vector<Line> getLines(const DataSet& ds) {
    std::vector<Line> v;
    for (int i = 1; i <= ds.lines.lineCount; ++i)
        v.push_back({ds.lines.dSpacing[i], ds.lines.theta[i], ds.lines.intensity[i], ds.lines.intensityFlag[i],
                     ds.lines.indexFlag[i], ds.lines.lineFlag[i], ds.lines.hIndex[i], ds.lines.kIndex[i],
                     ds.lines.lIndex[i]});
    return v;
}

TEST(IntensityScaling, SortByDecreasingDKeepsLinesWholeAndTheMark) {
    const Line a{2.0f, 22.6f, 10, ' ', ' ', ' ', 1, 1, 1};
    const Line b{3.0f, 14.9f, 100, '*', 'M', ' ', 1, 0, 0};  // the line marked for scaling
    const Line c{3.0f, 14.9f, 40, ' ', ' ', '$', 0, 1, 0};   // same d as b: stays after it
    const Line d{1.0f, 50.4f, 5, 'L', '+', 'E', 3, 1, 1};
    const Line e{4.0f, 11.1f, 60, 'B', ' ', '7', 0, 0, 1};
    struct SortCase {
        std::string name;
        std::vector<Line> before;
        int32_t scalingLine;
        std::vector<Line> after;
        int32_t scalingLineAfter;
    };
    const std::vector<SortCase> cases = {
        {"Mixed", {a, b, c, d, e}, 2, {e, b, c, a, d}, 2},
        {"Reversed", {d, a, c, b, e}, 4, {e, c, b, a, d}, 3},
        {"AlreadySorted", {e, b, c, a, d}, 2, {e, b, c, a, d}, 2},
        {"MarkOnTheLastLine", {d, b}, 2, {b, d}, 1},
        {"NoMark", {a, e}, 0, {e, a}, 0},
        {"OneLine", {d}, 1, {d}, 1},
        {"NoLines", {}, 0, {}, 0},
    };
    for (const SortCase& s : cases) {
        SCOPED_TRACE(s.name);
        TestRun t;
        setLines(t.ds, s.before);
        t.ds.lines.scalingLine = s.scalingLine;
        sortLines(t.run);
        EXPECT_EQ(getLines(t.ds), s.after);
        EXPECT_EQ(t.ds.lines.scalingLine, s.scalingLineAfter);
        EXPECT_TRUE(t.report().empty());
    }
}

// The line table holds at most MAXOBS lines, whatever the count says.
TEST(IntensityScaling, CountBeyondTheTableStaysInside) {
    TestRun t;
    t.ds.lines.lineCount = MAXOBS + 50;
    for (int i = 1; i <= MAXOBS; ++i) {
        t.ds.lines.dSpacing[i] = static_cast<float>(i);
        t.ds.lines.intensity[i] = i;
    }
    sortLines(t.run);
    INTscl(t.run, 1);
    EXPECT_EQ(t.ds.lines.dSpacing[1], static_cast<float>(MAXOBS));
    EXPECT_EQ(t.ds.lines.intensity[1], 100);
    EXPECT_EQ(t.ds.errorCount, 0);
}

}  // namespace
}  // namespace telworn::testing

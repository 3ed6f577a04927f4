// The pattern analysis of small decks set up in memory: the figures of merit against their
// definitions, the final line list's index assignment, the centering tests and the edge cases of
// the analysis driver.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <string>
#include <vector>

#include "dataset/card.hpp"
#include "pattern/cell_refinement.hpp"
#include "pattern/centering_tests.hpp"
#include "pattern/figures_of_merit.hpp"
#include "pattern/final_line_list.hpp"
#include "pattern/line_indexing.hpp"
#include "pattern/pattern_fixture.hpp"
#include "pattern/pattern_driver.hpp"
#include "support/test_support.hpp"

namespace telworn {
namespace {

using testing::TestRun;

constexpr double kLambda = 1.5405981;
constexpr double kDeg = 57.29577951308232;

struct Obs {
    int h, k, l;
    double delta2Theta;  // observed 2θ minus calculated 2θ, degrees
    char flag = ' ';
};

// A primitive cubic data set (a in angstroms) with lines at the calculated positions of their
// triples shifted by the given 2θ offsets.
void cubicDataSet(TestRun& t, double a, const std::vector<Obs>& obs, int32_t ITHMX = 100) {
    DataSet& ds = t.ds;
    ds.crystalSystem = 'C';
    ds.AI = ds.BI = ds.CI = static_cast<float>(a);
    ds.ALPHI = ds.BETI = ds.GAMI = 90.0f;
    ds.spaceGroupSymbol = "P       ";
    ds.wavelength = static_cast<float>(kLambda);
    ds.gValue = 0.075f;
    ds.control.ITHMX = ITHMX;
    ds.dataSetId = "TEST001";
    card::put(ds.cellCardText, 72, 7, "TEST001");
    card::put(ds.cellCardText, 79, 'C');
    ds.experimentCard2Text = card::blank();
    card::put(ds.experimentCard2Text, 80, 'G');
    int n = 0;
    for (const Obs& o : obs) {
        ++n;
        const double q = (o.h * o.h + o.k * o.k + o.l * o.l) / (a * a);
        const double twoTheta = 2 * std::asin(kLambda / 2 * std::sqrt(q)) * kDeg + o.delta2Theta;
        ds.lines.theta[n] = static_cast<float>(twoTheta / 2);
        ds.lines.dSpacing[n] = static_cast<float>(kLambda / 2 / std::sin(twoTheta / 2 / kDeg));
        ds.lines.hIndex[n] = o.h;
        ds.lines.kIndex[n] = o.k;
        ds.lines.lIndex[n] = o.l;
        ds.lines.indexFlag[n] = o.flag;
        ds.lines.lineFlag[n] = ' ';
        ds.lines.intensityFlag[n] = ' ';
        ds.lines.intensity[n] = 10 * n;
    }
    ds.lines.lineCount = n;
}

void analyse(TestRun& t) {
    PATdrv(t.run);
    FNlst(t.run);
    ComPar(t.run);
}

TEST(ComPar, FiguresOfMeritFromTheirDefinitions) {
    // Twelve lines of cubic P (a = 5) with known 2θ deviations.
    // No deviation sits on the 0.01 limit of the C/σ sums.
    const std::vector<Obs> obs = {{1, 0, 0, 0.012},  {1, 1, 0, -0.021}, {1, 1, 1, 0.015},  {2, 0, 0, 0.003},
                                  {2, 1, 0, -0.013}, {2, 1, 1, 0.022},  {2, 2, 0, -0.006}, {3, 0, 0, 0.011},
                                  {3, 1, 0, -0.016}, {3, 1, 1, 0.019},  {2, 2, 2, -0.012}, {3, 2, 0, 0.007}};
    TestRun t;
    cubicDataSet(t, 5.0, obs);
    analyse(t);
    const PatternState& p = t.ds.pattern;

    // By hand: all twelve lines count; line 12 ends both sets (N = 12). ε = mean |Qc − Qo|,
    // M(12) = Q(limit) / (2 ε Npossible) with the limit at θ(12) + 0.05°; F(12) = 12 / (Npossible
    // <|Δ2θ|>); the twelve distinct calculated positions ((300) and (221) are one) lie above the
    // limit.
    const int n = 12, possible = 12;
    double sumQ = 0, sumT = 0, S1 = 0, S2 = 0, prev = 0;
    for (int i = 0; i < n; ++i) {
        const Obs& o = obs[static_cast<std::size_t>(i)];
        const double qc = (o.h * o.h + o.k * o.k + o.l * o.l) / 25.0;
        const double qo = 1.0 / std::pow(double(t.ds.lines.dSpacing[i + 1]), 2);
        sumQ += std::fabs(qc - qo);
        sumT += std::fabs(o.delta2Theta);
        const double delta = -o.delta2Theta;  // calculated minus observed
        if (i > 0) S1 += (delta - prev) * (delta - prev);
        prev = delta;
        if (std::fabs(delta) >= 0.01) S2 += delta * delta;
    }
    const double thetaLimit = t.ds.lines.theta[12] + 0.05;
    const double qLimit = std::pow(std::sin(thetaLimit / kDeg) / (kLambda / 2), 2);
    const double M = qLimit / (2.0 * (sumQ / n) * possible);
    const double F = n / (possible * (sumT / n));
    const double sigma = std::sqrt((n - 2.0) / ((n + 1.0) * (n - 1.0)));
    const double cs = (1 - S1 / (2 * S2)) / sigma;

    EXPECT_EQ(p.fomFN, 12);
    EXPECT_EQ(p.fomFPossible, possible);
    EXPECT_NEAR(p.fomM, M, M * 2e-3);
    EXPECT_NEAR(p.fomF, F, F * 2e-3);
    EXPECT_NEAR(p.fomFDelta, sumT / n, 2e-5);
    EXPECT_NEAR(p.avgAbsDelta2Theta, sumT / n, 2e-5);
    EXPECT_NEAR(p.cOverSigma, cs, 0.02);
    EXPECT_EQ(p.unindexedCount, 0);
    EXPECT_NEAR(p.lineDelta2Theta[2], 0.021, 2e-4);
    EXPECT_EQ(t.ds.pattern.cellIndexesLines, 1);
    // Card G columns 34-64: F (F5.0), its Δ2θ (F5.4 below 0.02), N, possible, M (F5.0), C/σ, unindexed.
    const std::string g = t.ds.experimentCard2Text;
    char figure[16];
    std::snprintf(figure, sizeof figure, "%4.0f.", double(p.fomF));
    EXPECT_EQ(std::string(card::field(g, 34, 5)), figure);
    EXPECT_EQ(std::string(card::field(g, 40, 5)), ".0131");
    EXPECT_EQ(std::string(card::field(g, 46, 2)), "12");
    EXPECT_EQ(std::string(card::field(g, 49, 3)), " 12");
    std::snprintf(figure, sizeof figure, "%4.0f.", double(p.fomM));
    EXPECT_EQ(std::string(card::field(g, 53, 5)), figure);
    std::snprintf(figure, sizeof figure, "%5.2f", double(p.cOverSigma));
    EXPECT_EQ(std::string(card::field(g, 58, 5)), figure);
    EXPECT_EQ(std::string(card::field(g, 63, 2)), " 0");
    const std::string text = t.reportText();
    EXPECT_NE(text.find("      M(12) ="), std::string::npos) << text;
    EXPECT_NE(text.find("      F(12) ="), std::string::npos);
    EXPECT_NE(text.find("C/SIGMA (NON-RANDOM ERROR TEST)"), std::string::npos);
    EXPECT_EQ(t.ds.errorCount, 0) << text;
}

TEST(ComPar, SmallDeltaWrittenWithFourDecimals) {
    std::vector<Obs> obs;
    const int hkl[][3] = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0}, {2, 1, 0}, {2, 1, 1}, {2, 2, 0}};
    for (auto& x : hkl) obs.push_back({x[0], x[1], x[2], 0.0123});
    TestRun t;
    cubicDataSet(t, 5.0, obs);
    analyse(t);
    EXPECT_EQ(std::string(card::field(t.ds.experimentCard2Text, 40, 5)), ".0123");
    // Seven indexed lines: no C/σ test.
    EXPECT_EQ(t.reportText().find("C/SIGMA"), std::string::npos);
    EXPECT_EQ(t.ds.pattern.cOverSigma, 0.0f);
}

TEST(ComPar, SuspectCellTextsAndRoutineTags) {
    // Lines 0.45° off their punched positions and two lines far from any calculated line: M(4)
    // below 10 and X(4) = 2; the texts are 43-character items filled with blanks after the text.
    // Line 4 repeats line 3's reflection with an equivalent triple: the tag of the elimination
    // is the eight-character routine name in A10.
    TestRun t;
    cubicDataSet(t, 5.0, {{1, 0, 0, 0.45}, {1, 1, 0, -0.45}, {1, 1, 1, 0.45}, {1, 1, 1, 0.45},
                          {0, 0, 0, 0, 'U'}, {0, 0, 0, 0, 'U'}, {2, 0, 0, -0.45}});
    t.ds.lines.hIndex[4] = -1;
    t.ds.lines.dSpacing[4] = t.ds.lines.dSpacing[3] - 0.00005f;
    const float theta[] = {10.75f, 14.0f};  // 2θ 21.5 and 28: between (100), (110) and (111)
    for (int n = 5; n <= 6; ++n) {
        t.ds.lines.theta[n] = theta[n - 5];
        t.ds.lines.dSpacing[n] = static_cast<float>(kLambda / 2 / std::sin(theta[n - 5] / kDeg));
    }
    analyse(t);
    const std::string suspect = " indicates that the CELL is SUSPECT        ";
    const std::vector<std::string>& r = t.report();
    auto has = [&r](const std::string& line) { return std::find(r.begin(), r.end(), line) != r.end(); };
    EXPECT_TRUE(has("   M( 4) < 10" + suspect)) << t.reportText();
    EXPECT_TRUE(has("   X( 4) >= 2" + suspect));
    auto eliminated =
        std::find_if(r.begin(), r.end(), [](const std::string& s) { return s.find("EXACTLY") != s.npos; });
    ASSERT_NE(eliminated, r.end());
    EXPECT_EQ(eliminated->substr(64), "  ComPar  1");
    EXPECT_EQ(t.ds.lines.lineCount, 6);
}

TEST(FNlst, UnindexedLineTakesTheNearestIndicesWithinHalfADegree) {
    // (2,1,0) punched as unindexed 0.3° 2θ off its position takes (2,1,0) and "C"; (2,2,0) at
    // 0.6° stays "U"; a "$" line never takes indices.
    TestRun t;
    cubicDataSet(t, 5.0, {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 1, 1, 0}, {2, 0, 0, 0}, {0, 0, 0, 0.3, 'U'},
                          {2, 1, 1, 0}, {0, 0, 0, 0.6, 'U'}, {3, 0, 0, 0}});
    auto place = [&](int n, int h, int k, int l, double off) {
        const double q = (h * h + k * k + l * l) / 25.0;
        const double tt = 2 * std::asin(kLambda / 2 * std::sqrt(q)) * kDeg + off;
        t.ds.lines.theta[n] = static_cast<float>(tt / 2);
        t.ds.lines.dSpacing[n] = static_cast<float>(kLambda / 2 / std::sin(tt / 2 / kDeg));
    };
    place(5, 2, 1, 0, 0.3);
    place(7, 2, 2, 0, 0.6);
    PATdrv(t.run);
    FNlst(t.run);
    EXPECT_EQ(t.ds.lines.indexFlag[5], 'C');
    EXPECT_EQ(t.ds.lines.hIndex[5], 2);
    EXPECT_EQ(t.ds.lines.kIndex[5], 1);
    EXPECT_EQ(t.ds.lines.lIndex[5], 0);
    EXPECT_EQ(t.ds.lines.indexFlag[7], 'U');
    EXPECT_EQ(t.ds.lines.hIndex[7], 0);
    EXPECT_EQ(t.ds.pattern.cellIndexesLines, 1);

    // A "$" line 0.1° 2θ from (110) never takes indices.
    TestRun u;
    cubicDataSet(u, 5.0, {{1, 0, 0, 0}, {1, 1, 0, 0.1}, {1, 1, 1, 0}});
    u.ds.lines.hIndex[2] = u.ds.lines.kIndex[2] = u.ds.lines.lIndex[2] = 0;
    u.ds.lines.indexFlag[2] = 'U';
    u.ds.lines.lineFlag[2] = '$';
    PATdrv(u.run);
    FNlst(u.run);
    EXPECT_EQ(u.ds.lines.indexFlag[2], 'U');
}

TEST(FNlst, NoIndexedLineIsError29AndComParError19) {
    // Lines far from every calculated line of the cell, punched unindexed, in a data-bank run.
    TestRun t;
    cubicDataSet(t, 5.0, {{0, 0, 0, 0, 'U'}, {0, 0, 0, 0, 'U'}, {0, 0, 0, 0, 'U'}});
    const float theta[] = {8.0f, 11.0f, 15.0f};  // 2θ 16, 22, 30: between (100), (110), (111), (200)
    for (int n = 1; n <= 3; ++n) {
        t.ds.lines.theta[n] = theta[n - 1];
        t.ds.lines.dSpacing[n] = static_cast<float>(kLambda / 2 / std::sin(theta[n - 1] / kDeg));
    }
    t.ds.control.IJOB = 1;
    t.ds.pattern.fomFN = 17;  // as an earlier step may have left it
    analyse(t);
    EXPECT_EQ(t.ds.pattern.fomFN, 17);
    EXPECT_EQ(t.ds.pattern.cellIndexesLines, 0);
    const std::string text = t.reportText();
    EXPECT_NE(text.find("INPUT CELL COULD NOT INDEX ANY LINE"), std::string::npos) << text;
    EXPECT_NE(text.find("COMPAR CALLED, but there are NO INDEXED REFLECTIONS"), std::string::npos);
    EXPECT_EQ(t.ds.errorCount, 2);
    EXPECT_EQ(t.ds.pattern.fomM, 0.0f);  // the figures keep their earlier values
}

TEST(PATdrv, GenerationLimitedBeforeGenerating) {
    // A cubic F cell of 30 A up to 2θ 90: the estimate of the number of reflections raises DMIN.
    TestRun t;
    cubicDataSet(t, 30.0, {}, 90);
    t.ds.spaceGroupSymbol = "F       ";
    PATdrv(t.run);
    const std::string text = t.reportText();
    EXPECT_NE(text.find(" **  D/HKL-GENERATION LIMITED TO  700 REFLECTIONS - 2Theta(MAX) DECREASED"), std::string::npos)
        << text;
    const double dEst = std::pow(27000.0 * 4.1877394 / (48 * 4 * 700.0), 0.333) * (1 + 48 / 240.0);
    EXPECT_NEAR(t.ds.pattern.calc.DMIN, dEst, 1e-5);
    EXPECT_GT(t.ds.pattern.calc.calcCount, 0);
    EXPECT_LT(t.ds.pattern.calc.calcCount, 700);
    EXPECT_NE(text.find("HKL     H+K= 2n, H+L= 2n, K+L= 2n"), std::string::npos);
    // Without observed lines the final list holds every calculated line.
    const std::size_t before = t.report().size();
    FNlst(t.run);
    EXPECT_EQ(t.report().size() - before, 3u + static_cast<std::size_t>(t.ds.pattern.calc.calcCount));
    EXPECT_EQ(t.ds.pattern.cellIndexesLines, 0);
}

TEST(PATdrv, ThetaLimitFromTheControlCardOrTheLastLine) {
    TestRun t;
    cubicDataSet(t, 5.0, {{1, 0, 0, 0}, {1, 1, 0, 0}}, 100);
    PATdrv(t.run);
    EXPECT_FLOAT_EQ(t.ds.pattern.THEMX, 50.0f);
    TestRun u;
    cubicDataSet(u, 5.0, {{1, 0, 0, 0}, {5, 2, 0, 0}}, 100);  // (520) at θ 56.1
    PATdrv(u.run);
    EXPECT_FLOAT_EQ(u.ds.pattern.THEMX, u.ds.lines.theta[2] + 0.5f);
    EXPECT_EQ(card::at(u.ds.experimentCard1Text, 31), 'D');
}

TEST(LINidx, FarPunchedIndicesAreDiscardedAndMatchedAfresh) {
    // (1,1,1) punched on the line at the (2,0,0) position: 2θ 4.7° off, beyond 10 tolerances.
    TestRun t;
    cubicDataSet(t, 5.0, {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 1, 1, 0}});
    t.ds.lines.hIndex[3] = 2;
    t.ds.lines.kIndex[3] = 0;
    t.ds.lines.lIndex[3] = 0;  // the observed line is (200)
    t.ds.lines.hIndex[3] = 1;
    t.ds.lines.kIndex[3] = 1;
    t.ds.lines.lIndex[3] = 1;
    const double q = 4 / 25.0;
    const double tt = 2 * std::asin(kLambda / 2 * std::sqrt(q)) * kDeg;
    t.ds.lines.theta[3] = static_cast<float>(tt / 2);
    t.ds.lines.dSpacing[3] = static_cast<float>(kLambda / 2 / std::sin(tt / 2 / kDeg));
    PATdrv(t.run);
    const std::string text = t.reportText();
    EXPECT_NE(text.find(" ** BAD HKL =   1   1   1"), std::string::npos) << text;
    // Θ and ° are the code-page-437 bytes 0xE9 and 0xF8 in the report.
    EXPECT_NE(text.find("delta 2-\xE9 EXCEEDS 0.50\xF8."), std::string::npos) << text;
    EXPECT_EQ(t.ds.lines.indexFlag[3], 'U');
    EXPECT_EQ(t.ds.pattern.lineCode[3], " R");  // matched to (200) by the nearest rule, not used in this pass
    EXPECT_EQ(t.ds.pattern.calc.line[t.ds.pattern.nearCalc[3]].h, 2);
    EXPECT_EQ(t.ds.warningCount, 1);

    // Refining, the first cycle lists the line with its new triple and " R" and leaves it out of
    // the sums; the next cycle takes it like any unindexed line.
    TestRun r;
    cubicDataSet(r, 5.0, {{1, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}});
    r.ds.lines.hIndex[3] = r.ds.lines.kIndex[3] = r.ds.lines.lIndex[3] = 1;
    r.ds.control.IDOLSQ = 1;
    PATdrv(r.run);
    const std::vector<std::string>& lines = r.report();
    std::vector<std::string> third;  // the cycle lines of the observed line 3, in order
    for (const std::string& s : lines)
        if (s.size() > 20 && s.substr(4, 12) == "   2   0   0") third.push_back(s.substr(0, 18));
    ASSERT_GE(third.size(), 2u) << r.reportText();
    EXPECT_EQ(third[0], "   3   2   0   0 R");
    EXPECT_EQ(third[1], "   3   2   0   0  ");
}

TEST(OBSext, PunchedIndicesThatAConditionForbids) {
    TestRun t;
    cubicDataSet(t, 5.0, {{1, 1, 1, 0}, {2, 0, 0, 0}, {2, 1, 0, 0}});
    t.ds.spaceGroupSymbol = "F       ";
    PATdrv(t.run);
    EXPECT_EQ(t.ds.lines.indexFlag[3], 'N');
    EXPECT_EQ(t.ds.lines.indexFlag[1], ' ');
    EXPECT_NE(t.reportText().find(" **ERROR**  REFLECTION  2  1  0/ANGLE="), std::string::npos) << t.reportText();
    EXPECT_NE(t.reportText().find(" should be ABSENT"), std::string::npos);
    EXPECT_EQ(t.ds.errorCount, 1);
}

TEST(OBSext, EquivalentSignConventionsOfTheFileRecord) {
    // Pm3n (cubic, a = 5) from the shipped file: hhl l = 2n, recorded for (h,h,l) and (h,l,l).
    // (1,-1,1) and (2,1,2) are equivalent to absent (1,1,1) and (2,2,1); (2,1,0) and (1,1,2) stay.
    TestRun t;
    cubicDataSet(t, 5.0, {{1, -1, 1, 0}, {2, 1, 0, 0}, {1, 1, 2, 0}, {2, 1, 2, 0}});
    ASSERT_TRUE(t.run.files.extinction.openFile(TELWORN_SOURCE_DIR "/data/extinction.dat"));
    t.ds.spaceGroupSymbol = "Pm3n    ";
    t.ds.spaceGroup.spaceGroupNumber = "223 ";
    PATdrv(t.run);
    const std::string text = t.reportText();
    EXPECT_EQ(std::string({t.ds.lines.indexFlag[1], t.ds.lines.indexFlag[2], t.ds.lines.indexFlag[3],
                           t.ds.lines.indexFlag[4]}),
              "N  N")
        << text;
    EXPECT_NE(text.find(" **ERROR**  REFLECTION  1 -1  1/ANGLE="), std::string::npos) << text;
    EXPECT_NE(text.find(" ABSENT in Pm3n"), std::string::npos);
    EXPECT_EQ(t.ds.errorCount, 2);
}

TEST(OBSord, MultipleLinesAtOnePositionInTheOrderOfQ) {
    // Two "M" lines 0.0005° apart: exchanged whole when the first has the larger Q; the scaling
    // line follows. Lines already in the order of Q, or not both multiple, stay.
    struct Case { Obs second, third; bool exchanged; };
    const Case cases[] = {{{3, 1, 0, 0, 'M'}, {3, 0, 0, 0, 'M'}, true},
                          {{3, 0, 0, 0, '+'}, {3, 1, 0, 0, 'M'}, false},
                          {{3, 1, 0, 0, 'M'}, {3, 0, 0, 0, ' '}, false}};
    for (const Case& c : cases) {
        TestRun t;
        cubicDataSet(t, 5.0, {{1, 0, 0, 0}, c.second, c.third});
        testing::setWorkCell(t.run, 5, 5, 5, 90, 90, 90);
        ObservedLine& L = t.ds.lines;
        L.theta[3] = L.theta[2] + 0.0005f;
        L.intensity[2] = 11;
        L.intensity[3] = 22;
        L.scalingLine = 3;
        OBSord(t.run);
        EXPECT_EQ(L.hIndex[2], c.exchanged ? c.third.h : c.second.h);
        EXPECT_EQ(L.kIndex[2], c.exchanged ? c.third.k : c.second.k);
        EXPECT_EQ(L.intensity[2], c.exchanged ? 22 : 11);
        EXPECT_EQ(L.scalingLine, c.exchanged ? 2 : 3);
    }
}

TEST(LSQref, AsManyLinesAsParametersHalvesTheTolerance) {
    // One line of a cubic cell: dof 0, the cell is corrected, no final errors.
    TestRun t;
    cubicDataSet(t, 5.0, {{2, 0, 0, 0}});
    t.ds.AI = t.ds.BI = t.ds.CI = 5.002f;  // the line belongs to a = 5.000
    t.ds.control.IDOLSQ = 1;
    t.ds.control.IPHKL = 2;
    PATdrv(t.run);
    EXPECT_TRUE(t.ds.pattern.refinedCell);
    EXPECT_NEAR(t.ds.pattern.workCell.edge[1], 5.0f, 2e-4);
    EXPECT_EQ(t.ds.pattern.lsq.dof, 0);
    EXPECT_FALSE(t.ds.pattern.lsq.finalErrors);
    EXPECT_EQ(t.ds.pattern.cellEsdRefined[1], 0.0f);
    EXPECT_LT(t.ds.thetaTolerance, t.ds.pattern.TOLMX);
    const std::string text = t.reportText();
    EXPECT_NE(text.find(" D C STNDRD ERRS"), std::string::npos) << text;
    EXPECT_EQ(text.find(" Cycle"), std::string::npos);  // IPHKL 2: only the final block
    EXPECT_EQ(text.find("VARIANCE-COVARIANCE"), std::string::npos);
}

TEST(LSQref, SingularNormalEquationsEndWithoutSolution) {
    // Tetragonal cell, only hk0 lines: nothing fixes c*, row 2 of the normal matrix is singular;
    // the retries halve the tolerance down to its least value and the input cell stays.
    TestRun t;
    cubicDataSet(t, 5.0, {{1, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}, {2, 1, 0, 0}, {2, 2, 0, 0}});
    t.ds.crystalSystem = 'T';
    card::put(t.ds.cellCardText, 79, 'T');
    t.ds.CI = 7.0f;
    t.ds.control.IDOLSQ = 1;
    t.ds.control.IJOB = 1;
    PATdrv(t.run);
    const std::string text = t.reportText();
    EXPECT_NE(text.find(" SINGULAR NORMAL EQUATION MATRIX - ROW  2 LINEARLY DEPENDENT on PREVIOUS ROWS"),
              std::string::npos) << text;
    EXPECT_NE(text.find("            N O    S O L U T I O N"), std::string::npos);
    EXPECT_FALSE(t.ds.pattern.refinedCell);
    EXPECT_EQ(t.ds.count('1'), 0);
    EXPECT_EQ(card::at(t.ds.cellCardText, 54), ' ');
    EXPECT_FLOAT_EQ(t.ds.thetaTolerance, t.ds.pattern.TOLMN);
    EXPECT_EQ(t.ds.pattern.NCYC, 0);
}

TEST(LSQref, EdgeAndCosineOfAPairAreCheckedApart) {
    // The shifts of a*/cos α*, b*/cos β*, c*/cos γ* are applied pair by pair; a wrong edge and a
    // wrong cosine of the same pair are both reported, and the pairs applied are taken back.
    struct Case {
        std::array<float, 6> shifts;  // Δa*, Δb*, Δc*, Δcos α*, Δcos β*, Δcos γ*
        bool ok;
        std::vector<std::string> messages;
    };
    const std::string edge2 = " CORRECTED VALUE of RECIPROCAL CELL EDGE  2 LESS THAN or EQUAL to ZERO";
    const std::string cosine2 = " CORRECTED VALUE of RECIPROCAL CELL COSINE 2 EQUALS or EXCEEDS 1.0 in VALUE";
    const Case cases[] = {
        {{0.01f, -0.3f, 0.0f, 0.1f, 0.95f, 0.0f}, false, {edge2, cosine2}},
        {{0.01f, -0.3f, 0.0f, 0.1f, 0.0f, 0.0f}, false, {edge2}},
        {{0.01f, 0.0f, 0.0f, 0.1f, -1.2f, 0.0f}, false, {cosine2}},
        {{0.01f, 0.01f, 0.01f, 0.1f, 0.1f, 0.1f}, true, {}},
    };
    for (const Case& c : cases) {
        TestRun t;
        testing::setWorkCell(t.run, 5, 4, 3, 90, 95, 90);
        const WorkCell before = t.ds.pattern.workCell;
        for (int i = 1; i <= 6; ++i) t.ds.pattern.lsq.recipShifts[i] = c.shifts[static_cast<std::size_t>(i - 1)];
        EXPECT_EQ(applyRecipShifts(t.run), c.ok);
        EXPECT_EQ(t.report(), c.messages);
        const WorkCell& w = t.ds.pattern.workCell;
        for (int i = 1; i <= 3; ++i) {
            const float edgeShift = c.ok ? c.shifts[static_cast<std::size_t>(i - 1)] : 0.0f;
            const float cosineShift = c.ok ? c.shifts[static_cast<std::size_t>(i + 2)] : 0.0f;
            EXPECT_FLOAT_EQ(w.edgeStar[i], before.edgeStar[i] + edgeShift) << i;
            EXPECT_FLOAT_EQ(w.cosStar[i], before.cosStar[i] + cosineShift) << i;
        }
    }
}

// Lines with the given indices for the centering tests (flags blank).
void indexedLines(TestRun& t, const std::vector<std::array<int, 3>>& hkl, char system) {
    card::put(t.ds.cellCardText, 79, system);
    int n = 0;
    for (const auto& x : hkl) {
        ++n;
        t.ds.lines.hIndex[n] = x[0];
        t.ds.lines.kIndex[n] = x[1];
        t.ds.lines.lIndex[n] = x[2];
        t.ds.lines.indexFlag[n] = ' ';
    }
    t.ds.lines.lineCount = n;
}

TEST(CNTtst, CenteringSuggestedByTheIndexedLines) {
    // 30 lines with h+k+l even and mixed parities: I; with column 79 "H" only R is tested.
    std::vector<std::array<int, 3>> body;
    for (int i = 0; i < 15; ++i) {
        body.push_back({i + 1, 1, i % 2 == 0 ? 0 : 1});    // h+k+l even, mixed
        body.push_back({i + 2, i + 1, 1});                 // 2i+4 even, mixed
    }
    TestRun t;
    indexedLines(t, body, 'O');
    CNTtst(t.run);
    std::string text = t.reportText();
    EXPECT_NE(text.find("# INDEXED LINES USED= 30"), std::string::npos) << text;
    EXPECT_NE(text.find("The LATTICE is POSSIBLY I -CENTERED"), std::string::npos);
    EXPECT_EQ(text.find("POSSIBLY F"), std::string::npos);
    TestRun h;
    indexedLines(h, body, 'H');
    CNTtst(h.run);
    EXPECT_EQ(h.reportText().find("POSSIBLY"), std::string::npos);

    // All unmixed: F (and I only where h+k+l is even often enough); after F nothing more.
    std::vector<std::array<int, 3>> fcc = {{1, 1, 1}, {2, 0, 0}, {2, 2, 0}, {3, 1, 1}, {2, 2, 2}, {4, 0, 0},
                                           {3, 3, 1}, {4, 2, 0}, {4, 2, 2}, {5, 1, 1}};
    TestRun f;
    indexedLines(f, fcc, 'C');
    CNTtst(f.run);
    text = f.reportText();
    EXPECT_NE(text.find("POSSIBLY F"), std::string::npos) << text;
    EXPECT_EQ(text.find("POSSIBLY I"), std::string::npos);
    EXPECT_EQ(f.ds.warningCount, 1);

    // Five lines tell nothing.
    TestRun five;
    indexedLines(five, {{1, 1, 0}, {2, 0, 0}, {2, 1, 1}, {2, 2, 0}, {3, 1, 0}}, 'C');
    CNTtst(five.run);
    EXPECT_TRUE(five.report().empty());

    // 25 lines: tolerance 3, so 22 fitting lines are enough.
    std::vector<std::array<int, 3>> mostly;
    for (int i = 0; i < 22; ++i) mostly.push_back({i + 1, i + 1, 2});  // h+k+l even
    for (int i = 0; i < 3; ++i) mostly.push_back({i + 1, 0, 0});      // odd for i even
    mostly[23] = {1, 0, 0};
    mostly[24] = {3, 0, 0};
    mostly[22] = {5, 0, 0};
    TestRun m;
    indexedLines(m, mostly, 'M');
    CNTtst(m.run);
    EXPECT_NE(m.reportText().find("POSSIBLY I"), std::string::npos) << m.reportText();
}

}  // namespace
}  // namespace telworn

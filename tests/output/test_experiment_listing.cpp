// The three lines that tell how the pattern was measured, from the codes of cards F and G.
#include <gtest/gtest.h>

#include "output/experiment_listing.hpp"
#include "output_fixtures.hpp"
#include "support/test_support.hpp"

namespace telworn {
namespace {

using testing::at;
using testing::TestRun;

// A report line as the listing writes it: carriage control, then the 80 positions.
std::string line(const std::string& text) {
    std::string l = " " + text;
    l.resize(81, ' ');
    return l;
}

TEST(ExperimentListing, AbsentCardsGiveOnlyTheLabels) {
    TestRun t;
    listExperiment(t.run);
    ASSERT_EQ(t.report().size(), 3u);
    EXPECT_EQ(t.report()[0], line("RADIATION:                   WAVL                 FILTER"));
    EXPECT_EQ(t.report()[1], line("D-SPACINGS:                  STND                 CUTOFF"));
    EXPECT_EQ(t.report()[2], line("INTENSITIES:                 TYPE                 I/Icor"));
}

TEST(ExperimentListing, CodesBecomeWordsAndPunchedValuesAreCopied) {
    TestRun t;
    std::string& f = t.ds.experimentCard1Text;
    at(f, 1, "CuKa1");
    at(f, 7, "1.5405981");  // nine columns: the listing shows eight
    at(f, 16, "E");
    at(f, 23, "Ni    ");
    at(f, 33, " 2.50");
    at(f, 43, "114.6");
    at(f, 50, "Si    ");
    t.ds.IEDF[2] = 'F';
    t.ds.IEDF[5] = 'S';
    t.ds.IEDF[6] = 'I';
    std::string& g = t.ds.experimentCard2Text;
    at(g, 5, "  3.40");
    at(g, 12, "0.05");
    t.ds.IEDG[1] = 'V';
    t.ds.IEDG[2] = 'P';
    listExperiment(t.run);
    ASSERT_EQ(t.report().size(), 3u);
    EXPECT_EQ(t.report()[0], line("RADIATION:   CuKa1           WAVL(1.540598)       FILTER  Beta-Ni"));
    EXPECT_EQ(t.report()[1], line("D-SPACINGS:  Debye - 114.6   STND Internal-Si     CUTOFF  2.50A"));
    EXPECT_EQ(t.report()[2], line("INTENSITIES: Visual Estim.   TYPE Peak Height     I/Icor   3.40(0.05)"));
}

TEST(ExperimentListing, CameraValueFollowsGuinierAndNotTheDiffractometer) {
    struct Case {
        char code;
        const char* expected;
    };
    const Case cases[] = {
        {'G', "D-SPACINGS:  Guinier-114.6   STND Internal-Si     CUTOFF"},
        {'D', "D-SPACINGS:  Diffractometer  STND Internal-Si     CUTOFF"},
        {'C', "D-SPACINGS:  Calculated      STND Internal-Si     CUTOFF"},
        {'X', "D-SPACINGS:                  STND Internal-Si     CUTOFF"},  // allowed flag, no word
        {'F', "D-SPACINGS:                  STND Internal-Si     CUTOFF"},
    };
    for (const Case& c : cases) {
        TestRun t;
        at(t.ds.experimentCard1Text, 43, "114.6");
        at(t.ds.experimentCard1Text, 50, "Si    ");
        t.ds.IEDF[5] = c.code;
        t.ds.IEDF[6] = 'I';
        t.ds.IEDF[2] = 'N';  // no filter word
        listExperiment(t.run);
        EXPECT_EQ(t.report()[1], line(c.expected)) << "code " << c.code;
        EXPECT_EQ(t.report()[0], line("RADIATION:                   WAVL                 FILTER"));
    }
}

TEST(ExperimentListing, IntensityWordsAndStandards) {
    TestRun t;
    t.ds.IEDG[1] = 'F';
    t.ds.IEDG[2] = 'I';
    t.ds.IEDF[2] = 'M';
    t.ds.IEDF[6] = 'E';
    at(t.ds.experimentCard1Text, 7, "0.70930");
    listExperiment(t.run);
    EXPECT_EQ(t.report()[0], line("RADIATION:                   WAVL 0.70930         FILTER  Mono"));
    EXPECT_EQ(t.report()[1], line("D-SPACINGS:                  STND External        CUTOFF"));
    EXPECT_EQ(t.report()[2], line("INTENSITIES: Densitometer    TYPE Integrated      I/Icor"));
}

}  // namespace
}  // namespace telworn

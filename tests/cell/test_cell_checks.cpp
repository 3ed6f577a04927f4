// Decimal points and esds of the cell card, completion of the cell, precision card.
#include <gtest/gtest.h>

#include "cell/cell_checks.hpp"
#include "cell_fixture.hpp"

namespace telworn {
namespace {

using testing::PunchedCell;
using testing::punchCell;
using testing::punchEsd;
using testing::TestRun;

bool reported(const TestRun& t, const std::string& text) { return t.reportText().find(text) != std::string::npos; }

TEST(ERRgen, EstimatesEsdsFromTheDecimalsPunched) {
    TestRun t;
    punchCell(t.ds, 'A', {"5.4310", "7.", "9.12", "90.5", "101.25", "88.0"});
    punchEsd(t.ds, 4, "0.05");
    ASSERT_TRUE(ERRgen(t.run));
    EXPECT_FLOAT_EQ(t.ds.cellEsd[1], 0.0005f);
    EXPECT_FLOAT_EQ(t.ds.cellEsd[2], 5.0f);   // no decimal after the point
    EXPECT_FLOAT_EQ(t.ds.cellEsd[3], 0.05f);
    EXPECT_FLOAT_EQ(t.ds.cellEsd[4], 0.05f);  // punched, tested, kept
    EXPECT_FLOAT_EQ(t.ds.cellEsd[5], 0.05f);
    EXPECT_FLOAT_EQ(t.ds.cellEsd[6], 0.5f);
    EXPECT_EQ(t.ds.cell.esdEstimated, 'E');
    EXPECT_EQ(card::at(t.ds.esdCardText, 57), 'E');
    EXPECT_EQ(t.ds.errorCount + t.ds.warningCount, 0);
}

TEST(ERRgen, AngleEsdsAloneDoNotMarkTheCardEstimated) {
    TestRun t;
    punchCell(t.ds, 'M', {"5.000", "6.000", "7.000", "", "100.00", ""});
    punchEsd(t.ds, 1, "0.001");
    punchEsd(t.ds, 2, "0.001");
    punchEsd(t.ds, 3, "0.001");
    ASSERT_TRUE(ERRgen(t.run));
    EXPECT_FLOAT_EQ(t.ds.cellEsd[5], 0.05f);
    EXPECT_FLOAT_EQ(t.ds.cellEsd[4], 0.0f);  // blank angles are not examined
    EXPECT_EQ(t.ds.cell.esdEstimated, ' ');
    EXPECT_EQ(card::at(t.ds.esdCardText, 57), ' ');
}

TEST(ERRgen, FieldWithoutPointStopsTheCheck) {
    TestRun t;
    punchCell(t.ds, 'O', {"5.000", "6", "7.000"});
    EXPECT_FALSE(ERRgen(t.run));
    EXPECT_TRUE(reported(t, "LATTICE PARAMETER BLANK or WITHOUT POINT"));
    EXPECT_EQ(t.ds.errorCount, 1);
    EXPECT_FLOAT_EQ(t.ds.cellEsd[1], 0.005f);  // a was done before b
    EXPECT_FLOAT_EQ(t.ds.cellEsd[3], 0.0f);     // c never examined
    EXPECT_EQ(card::at(t.ds.esdCardText, 57), ' ');
}

TEST(ERRgen, WhichParametersAreExamined) {
    // b of T/H/R/C and c of C need no point; neither does c of R when blank.
    struct Case {
        char system;
        PunchedCell cell;
        bool ok;
    };
    const Case cases[] = {
        {'C', {"4.000", "4", "4"}, true},
        {'T', {"4.000", "4", "7.000"}, true},
        {'T', {"4.000", "", "7"}, false},
        {'R', {"5.000", "", "", "80.00"}, true},
        {'R', {"4.000", "", "12", "", "", ""}, false},
        {'M', {"4.000", "5.000", "6.000", "", "100", ""}, false},
    };
    for (const Case& c : cases) {
        TestRun t;
        punchCell(t.ds, c.system, c.cell);
        EXPECT_EQ(ERRgen(t.run), c.ok) << c.system << " " << c.cell.b << " " << c.cell.c;
    }
}

TEST(SIGMck, PunchedEsdsAgainstTheirParameters) {
    struct Case {
        std::string esd;
        float kept;
        const char* message;  // nullptr: nothing reported
    };
    const Case cases[] = {
        {"0.001", 0.001f, nullptr},
        {"0.6", 0.6f, "STANDARD DEVIATION GREATER THAN ONE-TENTH"},
        {"5.000", 0.0f, "CELL PARAMETER STANDARD DEVIATION GREATER"},  // equal to the parameter
        {"0.0", 0.005f, nullptr},                                      // zero counts as not punched
    };
    for (const Case& c : cases) {
        TestRun t;
        punchCell(t.ds, 'C', {"5.000"});
        punchEsd(t.ds, 1, c.esd);
        ASSERT_TRUE(ERRgen(t.run));
        EXPECT_FLOAT_EQ(t.ds.cellEsd[1], c.kept) << c.esd;
        if (c.message) {
            EXPECT_TRUE(reported(t, c.message)) << c.esd;
        } else {
            EXPECT_TRUE(t.report().empty()) << c.esd;
        }
    }
    // An esd field without a point (the value comes from elsewhere, the field is what counts).
    TestRun t;
    punchCell(t.ds, 'C', {"5.000"});
    punchEsd(t.ds, 1, "1");
    ASSERT_TRUE(ERRgen(t.run));
    EXPECT_TRUE(reported(t, "STANDARD DEVIATION INPUT"));
    EXPECT_FLOAT_EQ(t.ds.cellEsd[1], 0.0f);  // zeroed, not estimated afterwards
}

struct CompletionCase {
    const char* name;
    char system;
    PunchedCell cell;
    int32_t IJOB;
    float a, b, c, alpha, beta, gamma;
    int32_t IFA, IFB, IFC, hexR;
    int errors;       // errors reported (not counting error 16)
    bool valid;
    const char* message;
};

TEST(CELLck, CompletesTheCellBySystem) {
    const CompletionCase cases[] = {
        {"cubic a only", 'C', {"4.0"}, 1, 4, 4, 4, 90, 90, 90, 1, 1, 1, 0, 0, true, nullptr},
        {"hexagonal a c", 'H', {"3.0", "", "5.0"}, 1, 3, 3, 5, 90, 90, 120, 1, 1, 1, 0, 0, true, nullptr},
        {"monoclinic beta", 'M', {"5", "6", "7", "", "100"}, 1, 5, 6, 7, 90, 100, 90, 1, 0, 1, 0, 0, true, nullptr},
        {"monoclinic gamma", 'M', {"5", "6", "7", "", "", "100"}, 1, 5, 6, 7, 90, 90, 100, 1, 1, 0, 0, 0, true, nullptr},
        {"monoclinic three angles", 'M', {"5", "6", "7", "91", "100", "92"}, 1, 5, 6, 7, 91, 100, 92, 1, 0, 1, 0, 1,
         true, "PROGRAM ASSUMING beta-UNIQUE"},
        {"R on hexagonal axes", 'R', {"4.0", "", "12.0"}, 1, 4, 4, 12, 90, 90, 120, 1, 1, 1, 1, 0, true, nullptr},
        {"R on rhombohedral axes", 'R', {"5.0", "", "", "80.0"}, 1, 5, 5, 5, 80, 80, 80, 0, 1, 1, 0, 0, true, nullptr},
        {"R with three equal angles, numerical run", 'R', {"5.0", "5.0", "5.0", "80", "80", "80"}, 0, 5, 5, 5, 80, 80,
         80, 0, 0, 0, 0, 0, true, nullptr},
        {"R with three equal angles, data-bank run", 'R', {"5.0", "5.0", "5.0", "80", "80", "80"}, 1, 5, 5, 5, 80, 80,
         80, 0, 0, 0, 0, 3, true, "ONLY ANGLE ALPHA should be INPUT"},
        {"orthorhombic 90 90 90, data-bank run", 'O', {"4", "5", "6", "90", "90", "90"}, 1, 4, 5, 6, 90, 90, 90, 0, 0,
         0, 0, 1, true, "NO ANGLES should be INPUT"},
        {"orthorhombic 90 90 90, numerical run", 'O', {"4", "5", "6", "90", "90", "90"}, 0, 4, 5, 6, 90, 90, 90, 0, 0,
         0, 0, 0, true, nullptr},
        {"orthorhombic 90 90 95", 'O', {"4", "5", "6", "90", "90", "95"}, 0, 4, 5, 6, 90, 90, 95, 0, 0, 0, 0, 1, true,
         "NO ANGLES should be INPUT"},
        {"tetragonal b = a, data-bank run", 'T', {"4", "4", "6"}, 1, 4, 4, 6, 90, 90, 90, 1, 1, 1, 0, 1, true,
         "CELL PARAMETER \"B\" should be BLANK"},
        {"tetragonal b = a, numerical run", 'T', {"4", "4", "6"}, 0, 4, 4, 6, 90, 90, 90, 1, 1, 1, 0, 0, true, nullptr},
        {"tetragonal b other than a", 'T', {"4", "4.1", "6"}, 0, 4, 4, 6, 90, 90, 90, 1, 1, 1, 0, 1, true,
         "CELL PARAMETER \"B\" should be BLANK"},
        {"cubic c punched", 'C', {"4", "", "4.2"}, 0, 4, 4, 4, 90, 90, 90, 1, 1, 1, 0, 1, true,
         "CELL PARAMETER \"C\" should be BLANK"},
        {"angle 0.05 is blank", 'M', {"5", "6", "7", "0.05", "100", ""}, 1, 5, 6, 7, 90, 100, 90, 1, 0, 1, 0, 0, true,
         nullptr},
        {"angle 0.2 is punched", 'M', {"5", "6", "7", "0.2", "100", ""}, 1, 5, 6, 7, 0.2f, 100, 90, 1, 0, 1, 0, 1,
         false, "PROGRAM ASSUMING beta-UNIQUE"},
        {"triclinic two angles", 'A', {"5", "6", "7", "80", "", "100"}, 1, 5, 6, 7, 80, 90, 100, 0, 1, 0, 0, 1, true,
         "ALL 3 ANGLES must be ENTERED"},
        {"120 120 120", 'A', {"5", "6", "7", "120", "120", "120"}, 1, 5, 6, 7, 120, 120, 120, 0, 0, 0, 0, 0, false,
         nullptr},
        {"179.95", 'A', {"5", "6", "7", "90", "90", "179.95"}, 1, 5, 6, 7, 90, 90, 179.95f, 0, 0, 0, 0, 0, false,
         nullptr},
    };
    for (const CompletionCase& c : cases) {
        TestRun t;
        t.ds.control.IJOB = c.IJOB;
        punchCell(t.ds, c.system, c.cell);
        const bool ok = CELLck(t.run);
        const DataSet& ds = t.ds;
        EXPECT_EQ(ok, c.valid) << c.name;
        EXPECT_EQ(ds.present('C'), c.valid) << c.name;
        EXPECT_EQ(ds.count('C'), c.valid ? 1 : 0) << c.name;
        EXPECT_EQ(ds.crystalSystem, c.system) << c.name;
        EXPECT_FLOAT_EQ(ds.AI, c.a) << c.name;
        EXPECT_FLOAT_EQ(ds.BI, c.b) << c.name;
        EXPECT_FLOAT_EQ(ds.CI, c.c) << c.name;
        EXPECT_FLOAT_EQ(ds.ALPHI, c.alpha) << c.name;
        EXPECT_FLOAT_EQ(ds.BETI, c.beta) << c.name;
        EXPECT_FLOAT_EQ(ds.GAMI, c.gamma) << c.name;
        EXPECT_EQ(ds.cell.IFA, c.IFA) << c.name;
        EXPECT_EQ(ds.cell.IFB, c.IFB) << c.name;
        EXPECT_EQ(ds.cell.IFC, c.IFC) << c.name;
        EXPECT_EQ(ds.cell.hexAxesRhombohedral, c.hexR) << c.name;
        EXPECT_EQ(ds.errorCount, c.errors + (c.valid ? 0 : 1)) << c.name << "\n" << t.reportText();
        if (!c.valid) {
            EXPECT_TRUE(reported(t, "CELL PARAMETERS DO NOT DEFINE a VALID CELL")) << c.name;
        }
        if (c.message) {
            EXPECT_TRUE(reported(t, c.message)) << c.name << "\n" << t.reportText();
        }
    }
}

TEST(CELLck, VolumeAndEsdsOfFixedParameters) {
    TestRun t;
    punchCell(t.ds, 'C', {"4.0"});
    t.ds.cellEsd[1] = 0.002f;
    ASSERT_TRUE(CELLck(t.run));
    EXPECT_NEAR(t.ds.cell.cellVolume, 64.0f, 1e-4);
    EXPECT_FLOAT_EQ(t.ds.cellEsd[2], 0.002f);
    EXPECT_FLOAT_EQ(t.ds.cellEsd[3], 0.002f);
    EXPECT_TRUE(t.report().empty());

    TestRun r;
    punchCell(r.ds, 'R', {"5.0", "", "", "80.0"});
    r.ds.cellEsd[4] = 0.03f;
    ASSERT_TRUE(CELLck(r.run));
    EXPECT_FLOAT_EQ(r.ds.cellEsd[5], 0.03f);
    EXPECT_FLOAT_EQ(r.ds.cellEsd[6], 0.03f);
    // V = a³·sqrt(1 - 3cos²α + 2cos³α)
    EXPECT_NEAR(r.ds.cell.cellVolume, 119.8965f, 2e-3);
}

TEST(CELLck, RangeWarningsOncePerKind) {
    TestRun t;
    punchCell(t.ds, 'A', {"55", "60", "2.5", "15", "165", "170"});
    CELLck(t.run);
    const std::string text = t.reportText();
    for (const char* w : {"AI, BI AND/OR CI > 50A", "AI, BI AND/OR CI <  3A", "ALPHI, BETI AND/OR GAMI > 160 DEG",
                          "ALPHI, BETI AND/OR GAMI <  20 DEG"}) {
        std::size_t first = text.find(w);
        EXPECT_NE(first, std::string::npos) << w;
        EXPECT_EQ(text.find(w, first + 1), std::string::npos) << w;
    }
    EXPECT_EQ(t.ds.warningCount, 4);
}

TEST(ESDcrd, PrecisionIndexAndGrade) {
    struct Case {
        float esdA, esdB, esdC;
        const char* columns53to60;
    };
    const Case cases[] = {
        {0.001f, 0.002f, 0.0035f, "  21E B-"},
        {5.0f, 5.0f, 5.0f, "9999E F "},
        {0.0f, 0.0f, 0.0001f, "   0E A "},
        {0.001f, 0.001f, 0.001f, "  10E B "},
    };
    for (const Case& c : cases) {
        TestRun t;
        punchCell(t.ds, 'C', {"10.0"});
        t.ds.AI = t.ds.BI = t.ds.CI = 10.0f;
        card::put(t.ds.esdCardText, 1, 9, "    0.001");
        t.ds.cellEsd[1] = c.esdA;
        t.ds.cellEsd[2] = c.esdB;
        t.ds.cellEsd[3] = c.esdC;
        t.ds.cell.esdEstimated = 'E';
        ESDcrd(t.run);
        const std::string& card = t.ds.esdCardText;
        EXPECT_EQ(card.size(), 80u);
        EXPECT_EQ(card::field(card, 1, 9), "    0.001");
        EXPECT_EQ(card::field(card, 53, 8), c.columns53to60) << c.esdA;
        EXPECT_EQ(card::field(card, 61, 11), std::string(11, ' '));
        EXPECT_EQ(card::field(card, 72, 9), "TST0001C2");
    }
}

}  // namespace
}  // namespace telworn

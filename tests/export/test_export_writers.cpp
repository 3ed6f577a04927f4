// The writers' own rules: JSON strings and numbers, CIF numbers with uncertainties, space-group
// names, and what the exports make of a run that evaluated nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <regex>
#include <sstream>
#include <string>


#include "export/cif_read_back.hpp"
#include "export/cif_writer.hpp"
#include "export/json_summary.hpp"
#include "export/json_writer.hpp"
#include "export/svg_pattern.hpp"
#include "export/text.hpp"
#include "dataset/card.hpp"
#include "support/test_support.hpp"

namespace telworn {
namespace {

TEST(JsonWriter, StringsAreEscapedAndUtf8) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"a \"b\" \\ c", "\"a \\\"b\\\" \\\\ c\""},
        {"two\nlines\ttab\r", "\"two\\nlines\\ttab\\r\""},
        {std::string("nul\0bel\x07", 8), "\"nul\\u0000bel\\u0007\""},
        {"2-\xE9", "\"2-\xCE\x98\""},              // code page 437 theta becomes U+0398
        {"\xC3\xA9t\xC3\xA9", "\"\xC3\xA9t\xC3\xA9\""},  // valid UTF-8 stays
        {"\xC3", "\"\xE2\x94\x9C\""},               // a cut sequence is read as code page 437
    };
    for (const Case& c : cases) EXPECT_EQ(jsonString(c.in), c.out) << c.in;
}

TEST(JsonWriter, NumbersReadBackAsTheSameFloatAndNeverAsNaN) {
    for (float v : {0.0f, 1.5405981f, 4.7587f, 1e-27f, 2.369698e-27f, -0.0123f, 99999.99f, 3.4028235e38f, 1.17549435e-38f}) {
        const std::string text = jsonNumber(v);
        EXPECT_EQ(std::strtof(text.c_str(), nullptr), v) << text;
        // JSON grammar: optional minus, digits, fraction, exponent.
        EXPECT_EQ(text.find_first_not_of("0123456789.-+e"), std::string::npos) << text;
        EXPECT_NE(text[0], '+') << text;
    }
    EXPECT_EQ(jsonNumber(std::numeric_limits<float>::quiet_NaN()), "null");
    EXPECT_EQ(jsonNumber(std::numeric_limits<float>::infinity()), "null");
    EXPECT_EQ(jsonNumber(-std::numeric_limits<float>::infinity()), "null");
}

TEST(JsonWriter, NestedDocument) {
    std::ostringstream out;
    JsonWriter j(out);
    j.beginObject();
    j.member("n", int32_t{3});
    j.key("empty");
    j.beginArray();
    j.endArray();
    j.key("list");
    j.beginArray();
    j.value(1.5f);
    j.null();
    j.value(true);
    j.endArray();
    j.text("blank", "");
    j.endObject();
    j.finish();
    EXPECT_EQ(out.str(), "{\n  \"n\": 3,\n  \"empty\": [],\n  \"list\": [\n    1.5,\n    null,\n    true\n  ],\n"
                         "  \"blank\": null\n}\n");
}

TEST(CifWriter, NumbersWithUncertainties) {
    struct Case {
        float value, su;
        const char* text;
    };
    const Case cases[] = {
        {4.7587f, 0.0001f, "4.75870(10)"},  // a leading 1 keeps two digits
        {12.9929f, 0.0004f, "12.9929(4)"},
        {254.80818f, 0.013274888f, "254.808(13)"},
        {90.0f, 0.0f, "90"},
        {5.0f, 2.5f, "5(3)"},
        {1234.0f, 25.0f, "1234(25)"},
        {4.5937276f, 1.2227481e-06f, "4.5937276(12)"},
    };
    for (const Case& c : cases) EXPECT_EQ(cifNumber(c.value, c.su), c.text) << c.value << " " << c.su;
    EXPECT_EQ(cifNumber(std::numeric_limits<float>::quiet_NaN()), "?");
}

// The punched symbol in the setting of the entry: the rhombohedral axes, the origin at the
// centre of symmetry, the monoclinic unique axis and cell choice; the operations as gemmi's table
// has them (sgtbx gives each H-M symbol the group of the same Hall symbol).
TEST(CifWriter, SpaceGroupSettingsOfPunchedSymbols) {
    struct Case {
        const char* punched;
        char uniqueAxis;
        bool rhombohedralAxes;
        const char *hm, *hall;
        int32_t number;
        std::size_t operations;
    };
    const Case cases[] = {
        {"R-3c    ", 'b', false, "R -3 c :H", "-R 3 2\"c", 167, 36},
        {"R-3c", 'b', true, "R -3 c :R", "-P 3* 2n", 167, 12},
        {"Fm3m", 'b', false, "F m -3 m", "-F 4 2 3", 225, 192},
        {"Fd3m", 'b', false, "F d -3 m :2", "-F 4vw 2vw 3", 227, 192},
        {"I41/amd", 'b', false, "I 41/a m d :2", "-I 4bd 2", 141, 32},
        {"Pa3", 'b', false, "P a -3", "-P 2ac 2ab 3", 205, 24},
        {"P21/n", 'b', false, "P 1 21/n 1", "-P 2yn", 14, 4},
        {"P21/b", 'c', false, "P 1 1 21/b", "-P 2bc", 14, 4},
        {"P21/c", 'c', false, "", "", 0, 0},  // c unique and a c glide: no group
        {"C2/c", 'b', false, "C 1 2/c 1", "-C 2yc", 15, 8},  // cell choices 1, 2, 3
        {"A2/n", 'b', false, "A 1 2/n 1", "-A 2yab", 15, 8},
        {"I2/a", 'b', false, "I 1 2/a 1", "-I 2ya", 15, 8},
        {"B2/n", 'c', false, "B 1 1 2/n", "-B 2ab", 15, 8},
        {"Pbnm", 'b', false, "P b n m", "-P 2c 2ab", 62, 8},
        {"C-1", 'b', false, "C -1", "-C 1", 2, 4},
        {"I-1", 'b', false, "I -1", "-I 1", 2, 4},
        {"P3221", 'b', false, "P 32 2 1", "P 32 2\"", 154, 6},
        {"Q99", 'b', false, "", "", 0, 0},
        {"        ", 'b', false, "", "", 0, 0},
    };
    for (const Case& c : cases) {
        const SpaceGroupSetting sg = spaceGroupSetting(c.punched, c.uniqueAxis, c.rhombohedralAxes);
        EXPECT_EQ(sg.hm, c.hm) << c.punched;
        EXPECT_EQ(sg.hall, c.hall) << c.punched;
        EXPECT_EQ(sg.number, c.number) << c.punched;
        ASSERT_EQ(sg.operations.size(), c.operations) << c.punched;
        if (!sg.operations.empty()) {
            EXPECT_EQ(sg.operations[0], "x,y,z") << c.punched;
        }
    }
}

// Peaks: d with the decimals it was given (at least the line card's four, at most the data-bank
// deck's), 2-theta with those its d carries; an angle the deck gave keeps its own.
TEST(CifWriter, PeakPositionsToTheDecimalsTheyCarry) {
    struct Case {
        float d, twoTheta;
        bool anglesObserved;
        const char *dText, *twoThetaText;
    };
    const Case cases[] = {
        {3.48f, 25.576712f, false, "3.4800", "25.5767"},    // d 3.4800: 2-theta to 0.00037 degrees
        {2.5511f, 35.14926f, false, "2.5511", "35.149"},    // 0.0007 degrees: three decimals
        {1.0427f, 95.25081f, false, "1.0427", "95.25"},     // tan(theta) 1.1: 0.006 degrees
        {12.345f, 7.155f, false, "12.3450", "7.15500"},     // a long d: 0.00003 degrees
        {0.964082f, 106.3f, false, "0.964082", "106.3000"},
        {3.248253f, 27.4359f, true, "3.24825", "27.4359"},  // 2-theta as punched
    };
    for (const Case& c : cases) {
        Entry e;
        e.identifier = "T1";
        e.wavelength = 1.5405981f;
        e.anglesObserved = c.anglesObserved;
        ExportLine line;
        line.d = c.d;
        line.twoTheta = c.twoTheta;
        line.intensity = 100;
        e.lines = {line};
        std::ostringstream cif;
        writeCif(e, cif);
        const std::vector<testing::CifBlockRead> blocks = testing::readCifBack(cif.str());
        ASSERT_EQ(blocks.size(), 2u);
        const testing::CifBlockRead& pattern = blocks[1];
        ASSERT_NE(pattern.find("_pd_peak_d_spacing"), nullptr) << c.d;
        EXPECT_EQ(*pattern.find("_pd_peak_d_spacing"), c.dText) << c.d;
        ASSERT_NE(pattern.find("_pd_peak_2theta_centroid"), nullptr) << c.d;
        EXPECT_EQ(*pattern.find("_pd_peak_2theta_centroid"), c.twoThetaText) << c.d;
    }
}

// A space group without a cell has no setting, and readers refuse it: the symbol is text only.
TEST(CifWriter, NoSpaceGroupWithoutACell) {
    Entry e;
    e.identifier = "T2";
    e.spaceGroupSymbol = "Fm3m";
    e.spaceGroupNumber = 225;
    std::ostringstream cif;
    writeCif(e, cif);
    const std::vector<testing::CifBlockRead> blocks = testing::readCifBack(cif.str());
    EXPECT_EQ(cif.str().find("_space_group"), std::string::npos) << cif.str();
    EXPECT_NE(blocks.at(0).text("_pd_proc_info_special_details").find("Space group as punched, without a cell: Fm3m."),
              std::string::npos);
}

// A run whose set-up failed (no file-name list): every export still writes a file that says so.
TEST(Exports, RunThatEvaluatedNothing) {
    testing::TestRun t;
    t.run.files.report.openMemory();
    t.run.error(29, "FNlst");
    const Entry e = describeEntry(t.run, 1);
    std::ostringstream json, cif, svg;
    writeJsonSummary(e, json);
    writeCif(e, cif);
    writePatternSvg(e, svg);
    EXPECT_NE(json.str().find("\"exitStatus\": 1"), std::string::npos);
    EXPECT_NE(json.str().find("\"evaluated\": false"), std::string::npos);
    EXPECT_NE(json.str().find("\"number\": 29"), std::string::npos);
    EXPECT_EQ(cif.str().rfind("data_telworn\n", 0), 0u) << cif.str();
    EXPECT_NE(svg.str().find("</svg>"), std::string::npos);
}

// Damaged values reach the exports as they are: they stay well-formed, with no NaN, no control
// character, and a CIF that gemmi reads back with the values where they belong.
TEST(Exports, DamagedValuesStayWellFormed) {
    testing::TestRun t;
    DataSet& ds = t.ds;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ds.deckStatus = 1;
    ds.dataSetId = std::string("\x01" "A B\x7F", 5) + "  ";
    ds.crystalSystem = 'T';
    ds.present('C') = true;
    ds.AI = nan;
    ds.BI = nan;
    ds.CI = std::numeric_limits<float>::infinity();
    ds.ALPHI = ds.BETI = ds.GAMI = 90;
    ds.cell.cellVolume = 5;
    ds.count('6') = 1;
    card::put(ds.nameCardTexts[1], 1, 20, "O'Brien \"x\" \t\xE9 data_");
    ds.lines.lineCount = 2;
    ds.lines.theta[1] = nan;
    ds.lines.dSpacing[1] = nan;
    ds.lines.intensity[1] = -5;
    ds.lines.theta[2] = 10;
    ds.lines.dSpacing[2] = 4.4f;
    ds.lines.intensity[2] = 100;
    ds.lines.indexFlag[1] = ds.lines.indexFlag[2] = 'U';
    const Entry e = describeEntry(t.run, 0);
    std::ostringstream json, cif, svg;
    writeJsonSummary(e, json);
    writeCif(e, cif);
    writePatternSvg(e, svg);
    for (const std::string& text : {json.str(), cif.str(), svg.str()}) {
        EXPECT_FALSE(std::regex_search(text, std::regex("\\b(nan|inf|infinity)\\b", std::regex::icase))) << text;
        for (char c : text) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
    }
    // The summary is still valid against its schema.
    testing::TempDir dir;
    dir.write("summary.json", json.str());
    const testing::CommandResult valid = testing::runCommand(
        "/usr/bin/python3 -c 'import json, sys, jsonschema; jsonschema.Draft202012Validator(json.load(open(sys.argv[1])))"
        ".validate(json.load(open(sys.argv[2])))' '" + std::string(TELWORN_SOURCE_DIR) +
        "/schema/telworn-summary.schema.json' '" + dir.path + "/summary.json' 2>&1");
    EXPECT_EQ(valid.status, 0) << valid.out << json.str();

    // The phase block and the pattern block; the tab a blank, code page 437's theta in CIF's
    // notation.
    const std::vector<testing::CifBlockRead> blocks = testing::readCifBack(cif.str());
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].name, "_A_B_");
    EXPECT_EQ(blocks[1].name, "_A_B__pattern");
    EXPECT_EQ(blocks[0].text("_chemical_name_systematic"), "O'Brien \"x\"  \\Q data_");
    ASSERT_NE(blocks[0].find("_cell_length_a"), nullptr);
    EXPECT_EQ(*blocks[0].find("_cell_length_a"), "?");
    EXPECT_EQ(blocks[1].values.at("_pd_peak_d_spacing").size(), 2u);
}

// Names as CIF 1.1 writes letters outside ASCII, from code page 437 or UTF-8 card text; a
// character CIF has no notation for is named by its code point, never dropped or made "?".
TEST(CifWriter, NamesInCifNotation) {
    struct Case {
        const char* card;
        const char* cif;
    };
    const Case cases[] = {
        {"Corind\xA2n", "Corind\\'on"},                  // code page 437 o acute
        {"Corind\xC3\xB3n", "Corind\\'on"},             // UTF-8 o acute
        {"Schl\x81ter \xA4 \x87", "Schl\\\"uter \\~n \\,c"},  // u umlaut, n tilde, c cedilla
        {"\xE0-Quartz, \xE1", "\\a-Quartz, \\&s"},      // alpha, sharp s
        {"\xC3\xA5kermanite \xC3\xB8", "\\%akermanite \\/o"},
        {"grid \xB0", "grid <U+2591>"},                   // a shade block: no notation
    };
    for (const Case& c : cases) {
        testing::TestRun t;
        t.ds.count('6') = 1;
        card::put(t.ds.nameCardTexts[1], 1, 40, c.card);
        std::ostringstream cif;
        writeCif(describeEntry(t.run, 0), cif);
        const std::vector<testing::CifBlockRead> blocks = testing::readCifBack(cif.str());
        ASSERT_NE(blocks.at(0).find("_chemical_name_systematic"), nullptr) << c.card;
        EXPECT_EQ(blocks.at(0).text("_chemical_name_systematic"), c.cif) << c.card;
        EXPECT_EQ(cif.str().find('?'), std::string::npos) << cif.str();
    }
}

// Export options that cannot be followed end the run before it starts, with status 2 and a
// message, and no file of the run is touched.
TEST(Exports, CommandLineErrors) {
    struct Case {
        const char* arguments;
        const char* message;
    };
    const Case cases[] = {
        {"--cif", "--cif needs a value"},
        {"deck.dat --svg", "--svg needs a value"},
        {"--json '' deck.dat", "--json: needs a file name"},
        {"--cif - --svg - deck.dat", "only one export can go to the standard output"},
        {"--cif TELWORN.OUT deck.dat", "names a file the run already writes or reads"},
        {"--json ./DATAFILE.OUT deck.dat", "names a file the run already writes or reads"},
        {"--cif deck.dat deck.dat", "names a file the run already writes or reads"},
        {"--json a.out --svg a.out deck.dat", "names a file the run already writes or reads"},
        {"--pdf a.pdf deck.dat", "unknown option --pdf"},
    };
    for (const Case& c : cases) {
        testing::TempDir dir;
        dir.write("TELWORN.OUT", "kept");
        const testing::CommandResult r = testing::runCommand("cd '" + dir.path + "' && '" + TELWORN_EXE + "' " +
                                                             c.arguments + " </dev/null 2>&1");
        EXPECT_EQ(r.status, 2) << c.arguments;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.arguments << "\n" << r.out;
        EXPECT_EQ(dir.read("TELWORN.OUT"), "kept") << c.arguments;
    }
}

}  // namespace
}  // namespace telworn

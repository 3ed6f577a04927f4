// The writers' own rules: JSON strings and numbers, CIF numbers with uncertainties, space-group
// names, and what the exports make of a run that evaluated nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <regex>
#include <sstream>
#include <string>

#include <gemmi/cif.hpp>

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

TEST(CifWriter, SpaceGroupNamesOfPunchedSymbols) {
    struct Case {
        const char* punched;
        const char* hm;
        int32_t number;
    };
    const Case cases[] = {
        {"R-3c    ", "R -3 c", 167}, {"Fm3m", "F m -3 m", 225}, {"Fd3m", "F d -3 m", 227},
        {"Pa3", "P a -3", 205},    {"P21/n", "P 1 21/n 1", 14}, {"Pbnm", "P b n m", 62},
        {"C-1", "C -1", 2},        {"I41/amd", "I 41/a m d", 141}, {"Q99", "", 0}, {"        ", "", 0},
    };
    for (const Case& c : cases) {
        const SpaceGroupName n = spaceGroupName(c.punched);
        EXPECT_EQ(n.hm, c.hm) << c.punched;
        EXPECT_EQ(n.number, c.number) << c.punched;
    }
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

    gemmi::cif::Document doc = gemmi::cif::read_string(cif.str());
    ASSERT_EQ(doc.blocks.size(), 1u);
    EXPECT_EQ(doc.blocks[0].name, "_A_B_");
    EXPECT_EQ(gemmi::cif::as_string(*doc.blocks[0].find_value("_chemical_name_systematic")),
              "O'Brien \"x\" ?? data_");
    EXPECT_EQ(*doc.blocks[0].find_value("_cell_length_a"), "?");
    EXPECT_EQ(doc.blocks[0].find_values("_pd_peak_d_spacing").length(), 2);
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

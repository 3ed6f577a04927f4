// telworn-import: the lines of every example structure and of the real CIFs against cctbx, the
// evaluation of every imported deck and its reduced cell (tests/import/import_oracle.py), the
// quartz example deck, the space-group symbols as the table writes them, CIF 2.0 names, peak
// lists, and broken CIFs that must end with a message.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "import/card_texts.hpp"
#include "import/cif_import.hpp"
#include "import/import_data.hpp"
#include "support/test_support.hpp"

namespace telworn::import {
namespace {

std::string cardOfType(const std::string& deck, char type) {
    for (const std::string& r : testing::splitRecords(deck))
        if (r.size() == 80 && r[79] == type) return r;
    return {};
}

bool mentions(const ImportResult& r, const std::string& text) {
    for (const std::string& m : r.messages)
        if (m.find(text) != std::string::npos) return true;
    return false;
}

TEST(ImportOracle, LinesAgreeWithCctbxAndDecksEvaluate) {
    const std::string source = TELWORN_SOURCE_DIR;
    testing::TempDir work;
    testing::CommandResult r = testing::runCommand("/usr/bin/python3 '" + source + "/tests/import/import_oracle.py' '" +
                                                   TELWORN_IMPORT_EXE + "' '" + TELWORN_EXE + "' '" + source + "' '" +
                                                   work.path + "' 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(" 0 disagreement(s)"), std::string::npos) << r.out;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The quartz example deck is what the import writes from the structure of its CIF.
TEST(ImportOracle, QuartzExampleDeckIsTheImportOfItsCif) {
    const std::string source = TELWORN_SOURCE_DIR;
    ImportOptions options;
    options.id = "S000201";
    options.twoThetaMax = 100;
    options.formPage = true;
    options.referenceCodes = fileText(source + "/data/refcodes.dat");
    ImportResult r = importCif(fileText(source + "/tests/import/data/examples/quartz.cif"), "quartz.cif", options);
    EXPECT_TRUE(r.messages.empty()) << r.messages.front();
    EXPECT_EQ(r.deck, fileText(source + "/examples/quartz.dat"));
}

// The six cell items of a CIF from "a b c alpha beta gamma".
std::string cellLines(const std::string& values) {
    static const char* const kNames[] = {"length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"};
    std::istringstream in(values);
    std::string out, v;
    for (const char* name : kNames) {
        in >> v;
        out += std::string("_cell_") + name + " " + v + "\n";
    }
    return out;
}

// A structure CIF with the cell, the group and one site; `group` is the space-group lines.
std::string structure(const std::string& cell, const std::string& group) {
    return "data_t\n" + cell + group +
           "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
           "_atom_site_fract_z\nSi1 Si 0.1 0.2 0.3\n";
}

TEST(ImportSpaceGroup, SymbolAndSystemAsTheTableWritesThem) {
    const std::string cubic = cellLines("5.4 5.4 5.4 90 90 90"), ortho = cellLines("4.7 10.2 6.0 90 90 90"),
                      monoB = cellLines("6.9 14.6 9.7 90 98.5 90"), monoC = cellLines("6.9 14.6 9.7 90 90 98.5"),
                      rhomb = cellLines("6.375 6.375 6.375 46.08 46.08 46.08"),
                      hexR = cellLines("4.7587 4.7587 12.9929 90 90 120");
    struct Case {
        std::string cell, group, symbol, card1;  // card1: columns 1-51 of the cell card
        char system;
    } cases[] = {
        {cubic, "_symmetry_space_group_name_H-M 'F m -3 m'\n", "Fm3m    ", "  5.40000", 'C'},
        {cubic, "_space_group_name_H-M_alt 'P a -3'\n", "Pa3     ", "  5.40000", 'C'},
        {ortho, "_symmetry_space_group_name_H-M 'P b n m'\n", "Pbnm    ", "  4.70000 10.20000  6.00000", 'O'},
        {monoB, "_space_group_name_Hall '-P 2yn'\n", "P21/n   ", "  6.90000 14.60000  9.70000         98.5000", 'M'},
        {monoC, "_symmetry_space_group_name_H-M 'P 1 1 21/b'\n", "P21/b   ",
         "  6.90000 14.60000  9.70000                 98.5000", 'M'},
        {rhomb, "_symmetry_space_group_name_H-M 'R -3 c'\n", "R-3c    ", "  6.37500                   46.0800", 'R'},
        {hexR, "_space_group_IT_number 167\n", "R-3c    ", "  4.75870          12.99290", 'R'},
        {monoB, "_symmetry_Int_Tables_number 14\n", "P21/c   ", "  6.90000 14.60000  9.70000         98.5000", 'M'},
    };
    for (const Case& c : cases) {
        ImportResult r = importCif(structure(c.cell, c.group), "t.cif", ImportOptions{});
        ASSERT_EQ(r.status, 0) << c.group;
        EXPECT_EQ(cardOfType(r.deck, '3').substr(0, 8), c.symbol) << c.group;
        const std::string c1 = cardOfType(r.deck, '1');
        EXPECT_EQ(c1.substr(0, c.card1.size()), c.card1) << c.group;
        EXPECT_EQ(c1.substr(c.card1.size(), 51 - c.card1.size()), std::string(51 - c.card1.size(), ' ')) << c.group;
        EXPECT_EQ(c1[78], c.system) << c.group;
    }
}

TEST(ImportCif, Cif2NamesEsdsNamesFormulaAndCitation) {
    const std::string cif =
        "#\\#CIF_2.0\ndata_calcite\n_cell.length_a 4.9896(2)\n_cell.length_b 4.9896(2)\n_cell.length_c 17.0610(11)\n"
        "_cell.angle_alpha 90\n_cell.angle_beta 90\n_cell.angle_gamma 120\n_space_group.name_H-M_alt 'R -3 c'\n"
        "_cell.formula_units_Z 6\n_chemical_name.systematic 'calcium carbonate'\n_chemical_formula.sum 'C1 Ca1 O3'\n"
        "_journal.name_full 'American Mineralogist'\n_journal.volume 65\n_journal.page_first 920-930\n_journal.year 1980\n"
        "loop_\n_atom_site.label\n_atom_site.fract_x\n_atom_site.fract_y\n_atom_site.fract_z\n_atom_site.U_iso_or_equiv\n"
        "Ca 0 0 0 0.01\nC 0 0 0.25 0.01\nO 0.25706 0 0.25 0.012\n";
    ImportOptions options;
    options.id = "S000001";
    options.referenceCodes = "AJSCAPAm. J. Sci.\nAMMIAYAm. Mineral.\n";
    ImportResult r = importCif(cif, "c.cif", options);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(cardOfType(r.deck, '1').substr(0, 27), "  4.98960          17.06100");
    EXPECT_EQ(cardOfType(r.deck, '1').substr(71, 9), "S000001R1");
    EXPECT_EQ(cardOfType(r.deck, '2').substr(0, 27), "  0.00020           0.00110");
    EXPECT_EQ(cardOfType(r.deck, '3').substr(0, 25), "R-3c                    6");
    EXPECT_EQ(cardOfType(r.deck, '6').substr(0, 17), "Calcium Carbonate");
    EXPECT_EQ(cardOfType(r.deck, '7').substr(0, 10), "C Ca O3   ");
    EXPECT_EQ(cardOfType(r.deck, '9').substr(0, 21), "AMMIAY  65  920 1980 ");
    EXPECT_EQ(cardOfType(r.deck, 'F').substr(0, 15), "CuKa1 1.5405981");
    EXPECT_FALSE(cardOfType(r.deck, 'I').empty());
}

TEST(ImportCif, PeakListWithIndicesFromTheReflectionList) {
    const std::string cif =
        "data_p\n_diffrn_radiation_wavelength 1.5405981\n"
        "loop_\n_pd_peak_id\n_pd_peak_2theta_centroid\n_pd_peak_intensity\n1 28.442 500(10)\n2 47.302 275\n3 56.122 150\n"
        "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_peak_id\n1 1 1 1\n2 2 0 2\n";
    ImportResult r = importCif(cif, "p.cif", ImportOptions{});
    ASSERT_EQ(r.status, 0);
    const std::string lines = cardOfType(r.deck, 'I');
    EXPECT_EQ(lines.substr(0, 69), " 3.1356100   1  1  1    1.9202 55   2  2  0    1.6375 30             ");
    EXPECT_EQ(lines[78], 'X');  // no cell: crystal system unknown
    EXPECT_EQ(cardOfType(r.deck, 'F').substr(29, 8), "D  1.638");
}

TEST(ImportCif, BrokenCifsEndWithAMessage) {
    const std::string cell = cellLines("5 5 5 90 90 90");
    struct Case {
        const char* what;
        std::string cif;
        int status;
        const char* message;
    } cases[] = {
        {"no cell", "data_x\n_symmetry_space_group_name_H-M 'P 1'\n", 1, "_cell_length_a: missing"},
        {"unknown space group", structure(cell, "_symmetry_space_group_name_H-M 'Q 9 z'\n"), 0,
         "_symmetry_space_group_name_H-M: unknown space group \"Q 9 z\""},
        {"non-numeric cell length", "data_x\n_cell_length_a five\n_cell_length_b 5\n_cell_length_c 5\n", 1,
         "_cell_length_a: \"five\" is not a cell edge"},
        {"empty loop", "data_x\n" + cell + "loop_\n_atom_site_label\n_atom_site_fract_x\n", 0, ""},
        {"binary file", std::string("\x7f" "ELF\x02\x01\x00\x00\xff\xfe", 10), 1, "(file): not a CIF"},
        {"not a number in a loop", structure(cell, "_symmetry_space_group_name_H-M 'P 1'\n") +
                                      "loop_\n_pd_peak_d_spacing\n_pd_peak_intensity\nx 100\n", 1,
         "is not a peak position"},
        {"operation with a number that overflows a combination",
         structure(cell, "loop_\n_space_group_symop_operation_xyz\n'x,y,z'\n'-x,-y,z+761233300'\n"), 0,
         "_space_group_symop_operation_xyz: operations not understood (a number too long"},
        {"cell without the metric of its space group",
         structure(cellLines("5 5.2 5 90 90 90"), "_symmetry_space_group_name_H-M 'P m -3 m'\n"), 0,
         "_cell_length_a: the cell does not have the metric of its space group"},
        {"operations without the identity", structure(cell, "loop_\n_symmetry_equiv_pos_as_xyz\n'-x,-y,-z'\n"), 0,
         "operations not understood (no identity"},
        {"cell that is no cell", "data_x\n" + cellLines("5 5 5 170 170 170"), 1,
         "not a cell"},
    };
    for (const Case& c : cases) {
        ImportResult r = importCif(c.cif, "bad.cif", ImportOptions{});
        EXPECT_FALSE(r.messages.empty()) << c.what;
        if (*c.message) {
            EXPECT_TRUE(mentions(r, c.message)) << c.what << ": " << (r.messages.empty() ? "" : r.messages[0]);
        }
        for (const std::string& m : r.messages) EXPECT_EQ(m.rfind("bad.cif: ", 0), 0u) << m;
        EXPECT_EQ(r.deck.empty(), r.status == 1) << c.what;
    }
}

TEST(ImportCif, JournalCodeByCodenOrByTitle) {
    const std::string source = TELWORN_SOURCE_DIR;
    const std::string file = fileText(source + "/data/refcodes.dat");
    struct Case {
        const char *coden, *journal, *code;
    } cases[] = {
        {"ACBCAR", "", "ACBCAR"},
        {"acbcar", "anything", "ACBCAR"},
        {"", "Journal of Applied Crystallography", "JACGAR"},
        {"", "Zeitschrift fur Kristallographie", "ZEKRDZ"},
        {"", "American Mineralogist", "AMMIAY"},
        {"", "American Journal of Science", "AJSCAP"},
        {"", "Crystal Structures", ""},
        {"QQQQQQ", "", ""},
    };
    for (const Case& c : cases) {
        Citation citation;
        citation.coden = c.coden;
        citation.journal = c.journal;
        EXPECT_EQ(journalCode(citation, file), c.code) << c.coden << " " << c.journal;
    }
}

TEST(ImportCif, MeasuredNumbers) {
    struct Case {
        const char* text;
        bool ok;
        double value, esd;
    } cases[] = {{"4.9896(2)", true, 4.9896, 0.0002}, {"17.0610(11)", true, 17.061, 0.0011}, {"90", true, 90, 0},
                 {"1.2e-3(4)", true, 0.0012, 0.0004},  {"?", false, 0, 0},  {"4.5(", false, 0, 0}, {"abc", false, 0, 0}};
    for (const Case& c : cases) {
        Measured m;
        EXPECT_EQ(parseMeasured(c.text, m), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NEAR(m.value, c.value, 1e-12) << c.text;
            EXPECT_NEAR(m.esd, c.esd, 1e-12) << c.text;
        }
    }
}

}  // namespace
}  // namespace telworn::import

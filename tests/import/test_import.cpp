// telworn-import: the lines of every example structure and of the real CIFs against cctbx, the
// evaluation of every imported deck in a ZAM run and its reduced cell
// (tests/import/import_oracle.py), the quartz example deck, the space-group symbols as the table
// writes them and as refinement programs spell them, elements from labels, the phases of a file,
// mended CIFs, the names of a ZAM entry against the standard-name file, CIF 2.0 names, peak lists,
// and broken CIFs that must end with a message.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "import/card_texts.hpp"
#include "import/chemical_names.hpp"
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
        {"unknown space group", structure(cell, "_symmetry_space_group_name_H-M 'Q 9 z'\n"), 1,
         "_symmetry_space_group_name_H-M: unknown space group \"Q 9 z\""},
        {"atom sites without a space group", structure(cell, ""), 1, "atom sites without a space group: no deck"},
        {"unknown space group and a number out of range",
         structure(cell, "_symmetry_space_group_name_H-M 'P 9'\n_space_group_IT_number 231\n"), 1,
         "not understood and no operations give it: no deck"},
        {"non-numeric cell length", "data_x\n_cell_length_a five\n_cell_length_b 5\n_cell_length_c 5\n", 1,
         "_cell_length_a: \"five\" is not a cell edge"},
        {"empty loop", "data_x\n" + cell + "loop_\n_atom_site_label\n_atom_site_fract_x\n", 0, ""},
        {"binary file", std::string("\x7f" "ELF\x02\x01\x00\x00\xff\xfe", 10), 1, "(file): not a CIF"},
        {"not a number in a loop", structure(cell, "_symmetry_space_group_name_H-M 'P 1'\n") +
                                      "loop_\n_pd_peak_d_spacing\n_pd_peak_intensity\nx 100\n", 0,
         "is not a peak position"},
        {"operation with a number that overflows a combination",
         structure(cell, "loop_\n_space_group_symop_operation_xyz\n'x,y,z'\n'-x,-y,z+761233300'\n"), 1,
         "_space_group_symop_operation_xyz: operations not understood (a number too long"},
        {"cell without the metric of its space group",
         structure(cellLines("5 5.2 5 90 90 90"), "_symmetry_space_group_name_H-M 'P m -3 m'\n"), 0,
         "_cell_length_a: the cell does not have the metric of its space group"},
        {"operations without the identity", structure(cell, "loop_\n_symmetry_equiv_pos_as_xyz\n'-x,-y,-z'\n"), 1,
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
        EXPECT_EQ(r.status, c.status) << c.what;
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

// Symbols of refinement programs without a list of operations: each gives the deck of the
// spelling that gemmi's table holds; the two origin choices give different patterns.
TEST(ImportSpaceGroup, SuffixesOfSettingAndOriginWithoutOperations) {
    const std::string hexR = cellLines("4.7587 4.7587 12.9929 90 90 120"), cubic = cellLines("8.08 8.08 8.08 90 90 90"),
                      ortho = cellLines("5.2 6.1 4.7 90 90 90"), tetra = cellLines("3.785 3.785 9.522 90 90 90");
    auto deck = [](const std::string& cell, const std::string& symbol) {
        ImportResult r = importCif(structure(cell, "_symmetry_space_group_name_H-M '" + symbol + "'\n"), "t.cif", ImportOptions{});
        EXPECT_EQ(r.status, 0) << symbol;
        return r;
    };
    struct Case {
        const std::string* cell;
        std::string reference;
        std::vector<std::string> spellings;
    } cases[] = {
        {&hexR, "R -3 c:H", {"R-3cH", "R -3 c H", "R -3 c :H", "r-3ch"}},
        {&cubic, "F d -3 m:1", {"F d -3 m S", "Fd-3mS", "F d -3 m :1", "Fd3mS"}},
        {&cubic, "F d -3 m:2", {"F d -3 m Z", "Fd-3mZ", "Fd-3m:2"}},
        {&tetra, "I 41/a m d:1", {"I41/amdS", "I 41/a m d S"}},
        {&ortho, "P n m a", {"P n m a :1", "P n m a :2", "Pnma"}},
        {&cubic, "P m -3 m", {"P m 3 m", "Pm3m"}},
    };
    for (const Case& c : cases) {
        const std::string want = deck(*c.cell, c.reference).deck;
        for (const std::string& spelling : c.spellings) EXPECT_EQ(deck(*c.cell, spelling).deck, want) << spelling;
    }
    EXPECT_NE(deck(cubic, "Fd-3mS").deck, deck(cubic, "Fd-3mZ").deck);
    EXPECT_TRUE(mentions(deck(ortho, "P n m a :1"),
                         "_symmetry_space_group_name_H-M: the suffix \"1\" names no setting of P n m a, taken as P n m a"));
}

// Operations with decimal translations read as the fractions they stand for.
TEST(ImportSpaceGroup, DecimalTranslations) {
    const std::string cell = cellLines("14.744 6.676 32.151 90 90 90");
    auto deck = [&](const std::string& ops) {
        std::string loop = "loop_\n_symmetry_equiv_pos_as_xyz\n";
        std::istringstream in(ops);
        for (std::string op; std::getline(in, op, ';');) loop += "'" + op + "'\n";
        ImportResult r = importCif(structure(cell, loop), "d.cif", ImportOptions{});
        EXPECT_EQ(r.status, 0) << ops;
        return r.deck;
    };
    const std::string fractions = deck("x,y,z;1/2-x,-y,z;1/2+x,-y,1/2-z;-x,y,1/2-z;-x,-y,-z;1/2+x,y,-z;1/2-x,y,1/2+z;x,-y,1/2+z");
    EXPECT_EQ(cardOfType(fractions, '3').substr(0, 8), "Pcca    ");
    EXPECT_EQ(deck("x,y,z;0.5-x,-y,z;0.5+x,-y,0.5-z;-x,y,0.5-z;-x,-y,-z;0.5+x,y,-z;0.5-x,y,0.5+z;x,-y,0.500+z"), fractions);
    EXPECT_EQ(cardOfType(importCif(structure(cellLines("4.3 4.3 4.97 90 90 120"), "loop_\n_space_group_symop_operation_xyz\n'x,y,z'\n"
                                                                           "'-y,x-y,z+0.3333'\n'-x+y,-x,z+0.6667'\n"),
                                   "d.cif", ImportOptions{}).deck, '3').substr(0, 8),
              "P31     ");
}

// Without type symbols the label names the element; pseudo-atoms are their oxygen; "?" and "."
// are no text on any card.
TEST(ImportCif, ElementsFromLabelsAndNullValues) {
    const std::string cif = "data_t\n" + cellLines("5 5 5 90 90 90") +
                            "_symmetry_space_group_name_H-M 'P 1'\n_chemical_name_systematic '?'\n_chemical_name_mineral .\n"
                            "_journal_name_full '?'\n_publ_author_name ?\n"
                            "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                            "Ca2b 0 0 0\nSi3 0.5 0.5 0.5\nOa1oo 0.1 0.2 0.3\nOH1 0.6 0.2 0.1\nWat1 0.3 0.8 0.6\nCo1 0.5 0 0\n";
    ImportOptions options;
    options.standardNames = fileText(std::string(TELWORN_SOURCE_DIR) + "/data/zam_names.dat");
    ImportResult r = importCif(cif, "t.cif", options);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(cardOfType(r.deck, '7').substr(0, 16), "Ca Co O3 Si     ");
    EXPECT_TRUE(mentions(r, "t.cif: _atom_site_type_symbol: missing: each site's element taken from its label"));
    EXPECT_TRUE(mentions(r, "_atom_site_label: site OH1: pseudo-atom \"OH1\" taken as O, its hydrogen left out"));
    EXPECT_TRUE(mentions(r, "site Wat1: pseudo-atom \"Wat1\" taken as O"));
    for (const std::string& card : testing::splitRecords(r.deck)) EXPECT_EQ(card.find('?'), std::string::npos) << card;
    EXPECT_EQ(cardOfType(r.deck, '6').substr(0, 36), "Calcium Cobalt Silicate             ");
    EXPECT_EQ(cardOfType(r.deck, '9').substr(0, 34), "XXXXXX               From t.cif   ");
    EXPECT_EQ(cardOfType(r.deck, '5')[2], ' ');  // no mineral
}

// A file of several phases: the first by default with a message naming the others, one chosen by
// name, or every one as a deck of its own; names and citation from the block that is no phase.
TEST(ImportCif, PhasesOfAFile) {
    const std::string phase = "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                              "_atom_site_fract_z\nNa1 Na 0 0 0\nCl1 Cl 0.5 0.5 0.5\n";
    const std::string cif = "data_global\n_journal_name_full 'American Mineralogist'\n_journal_year 1990\n"
                            "_publ_author_name 'Smith, A.'\n"
                            "data_rocksalt\n" + cellLines("5.64 5.64 5.64 90 90 90") + "_space_group.name_H-M_alt 'F m -3 m'\n" +
                            phase + "data_cscl\n_pd_phase.name 'high pressure'\n" + cellLines("3.3 3.3 3.3 90 90 90") +
                            "_space_group_name_H-M_alt 'P m -3 m'\n" + phase;
    ImportOptions options;
    options.referenceCodes = "AMMIAYAm. Mineral.\n";
    ImportResult first = importCif(cif, "p.cif", options);
    ASSERT_EQ(first.status, 0);
    EXPECT_TRUE(mentions(first, "p.cif: data_rocksalt: 2 phases in the file; this first one imported, not data_cscl"));
    EXPECT_EQ(cardOfType(first.deck, '1').substr(0, 9), "  5.64000");
    EXPECT_EQ(cardOfType(first.deck, '9').substr(0, 30), "AMMIAY          1990 Smith, A.");

    options.block = "CsCl";
    ImportResult chosen = importCif(cif, "p.cif", options);
    ASSERT_EQ(chosen.status, 0);
    EXPECT_EQ(cardOfType(chosen.deck, '1').substr(0, 9), "  3.30000");
    EXPECT_EQ(cardOfType(chosen.deck, '9').substr(0, 6), "AMMIAY");

    options.block = "nacl";
    ImportResult missing = importCif(cif, "p.cif", options);
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(mentions(missing, "p.cif: --block: no block \"nacl\" in the file (its blocks: data_global, data_rocksalt, data_cscl)"));

    options.block.clear();
    options.allBlocks = true;
    ImportResult all = importCif(cif, "p.cif", options);
    ASSERT_EQ(all.status, 0);
    const std::vector<std::string> cards = testing::splitRecords(all.deck);
    int controls = 0, ends = 0;
    for (const std::string& c : cards) {
        controls += c.rfind("    1    1", 0) == 0;
        ends += c.size() == 80 && c[79] == 'K';
    }
    EXPECT_EQ(controls, 2);
    EXPECT_EQ(ends, 2);
    EXPECT_TRUE(mentions(all, "p.cif: data_cscl: _chemical_formula_sum: missing"));
}

// A diffractogram block whose peaks belong to a phase block gives that phase its lines.
TEST(ImportCif, PeaksOfAPatternBlockLinkedToItsPhase) {
    const std::string cif = "data_phase\n_pd_block_id 'NaCl|phase'\n" + cellLines("5.64 5.64 5.64 90 90 90") +
                            "_space_group_name_H-M_alt 'F m -3 m'\n"
                            "data_pattern\n_pd_block_id 'NaCl|pattern'\nloop_\n_pd_phase_block_id\n'NaCl|phase'\n"
                            "_diffrn_radiation_wavelength 1.5405981\n"
                            "loop_\n_pd_peak_2theta_centroid\n_pd_peak_intensity\n27.37 13\n31.70 100\n45.45 55\n";
    ImportResult r = importCif(cif, "l.cif", ImportOptions{});
    ASSERT_EQ(r.status, 0);
    EXPECT_FALSE(mentions(r, "phases in the file"));
    EXPECT_EQ(cardOfType(r.deck, '1').substr(0, 9), "  5.64000");
    EXPECT_EQ(cardOfType(r.deck, 'I').substr(0, 10), " 3.2559 13");
}

// What a CIF that telworn exported gives back: the identifier of its block, its quality mark as
// the preliminary one, the special reference codes, and every line of its peak list.
TEST(ImportCif, AnExportedEntryReadBack) {
    const std::string cif = "data_S000167\n_journal_coden_ASTM 99BOOK\n_journal_year 1953\n" +
                            cellLines("5.64 5.64 5.64 90 90 90") + "_space_group_name_H-M_alt 'F m -3 m'\n"
                            "_diffrn_radiation_wavelength 1.5405981\n"
                            "loop_\n_pd_peak_id\n_pd_peak_2theta_centroid\n_pd_peak_intensity\n"
                            "1 31.70 100\n2 45.45 55\n3 101.19 10\n4 110.03 8\n"
                            "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_pd_refln_peak_id\n2 0 0 1\n2 2 0 2\n"
                            "_pd_proc_info_special_details\n;Evaluated by telworn.\nQuality mark: S\n;\n";
    ImportResult r = importCif(cif, "e.cif", ImportOptions{});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(cardOfType(r.deck, '1').substr(71, 7), "S000167");
    EXPECT_EQ(cardOfType(r.deck, '9').substr(0, 6), "99BOOK");
    EXPECT_EQ(cardOfType(r.deck, 'G')[23], 'S');
    const std::vector<std::string> cards = testing::splitRecords(r.deck);
    EXPECT_EQ(cards[0].substr(45, 5), "  111");  // ITHMX reaches the last line
    EXPECT_EQ(cardOfType(r.deck, 'I').substr(0, 23), " 2.8204100   2  0  0   ");
    std::size_t lines = 0;
    for (const std::string& c : cards)
        if (c.size() == 80 && c[79] == 'I')
            for (int k = 0; k < 3; ++k) lines += c.substr(static_cast<std::size_t>(23 * k), 7) != std::string(7, ' ');
    EXPECT_EQ(lines, 4u);

    ImportOptions limited;
    limited.twoThetaMax = 90;
    limited.twoThetaMaxGiven = true;
    ImportResult cut = importCif(cif, "e.cif", limited);
    EXPECT_TRUE(mentions(cut, "e.cif: _pd_peak_d_spacing: 2 peak(s) beyond 2-theta 90.00 with Cu Ka1 radiation left out"));
}

// Faults every reader passes over: read, each named in a message; a file no reader takes is no deck.
TEST(ImportCif, MendedCifs) {
    const std::string body = cellLines("5.64 5.64 5.64 90 90 90") + "_space_group_name_H-M_alt 'F m -3 m'\n" +
                             "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                             "Na1 0 0 0\nCl1 0.5 0.5 0.5";
    struct Case {
        const char* what;
        std::string cif;
        const char* message;
    } cases[] = {
        {"no final newline", "data_x\n" + body, "(file): no newline at the end of the last line"},
        {"a data name twice", "data_x\n" + body + "\n_cell_length_a 5.70\n",
         "_cell_length_a: given twice; the first value \"5.64\" kept, \"5.70\" left out"},
        {"a form feed and a NUL", "data_x\n_journal_year 1990\f\n_journal_volume 7" + std::string(1, '\0') + "\n" + body + "\n",
         "(file): 2 control character(s) (a form feed, a NUL), the first on line 2, read as blanks"},
        {"no block header", body + "\n", "(file): no data block header before the first data name"},
        {"two blocks of one name", "data_x\n" + body + "\ndata_X\n_journal_year 1990\n", "data_X: a second block of this name, left out"},
        {"a CIF 2.0 list", "#\\#CIF_2.0\ndata_x\n_pd_pref_orient_March_Dollase.hkl [0 0 1]\n" + body + "\n",
         "(file): 1 CIF 2.0 list or table value(s) read as text"},
    };
    for (const Case& c : cases) {
        ImportResult r = importCif(c.cif, "m.cif", ImportOptions{});
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_TRUE(mentions(r, std::string("m.cif: ") + c.message)) << c.what << ": " << (r.messages.empty() ? "" : r.messages[0]);
        EXPECT_EQ(cardOfType(r.deck, '1').substr(0, 9), "  5.64000") << c.what;
    }
    ImportResult unreadable = importCif("data_x\n_a 'open\n_b 1\n", "m.cif", ImportOptions{});
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_TRUE(mentions(unreadable, "m.cif: (file): not a CIF"));
}

// The names formed from a formula pass the standard-name file as the evaluation checks them.
TEST(ImportNames, FormedFromTheFormulaAndChecked) {
    const StandardNames names(fileText(std::string(TELWORN_SOURCE_DIR) + "/data/zam_names.dat"));
    struct Case {
        const char *formula, *name;
    } cases[] = {
        {"Mg I2", "Magnesium Iodide"},
        {"Cs Sn Cl3", "Cesium Tin Chloride"},
        {"Ca C O3", "Calcium Carbonate"},
        {"Na Al Si3 O8", "Aluminum Sodium Silicate"},
        {"Si O2", "Silicon Oxide"},
        {"Mg3 Si4 O10 (O H)2", "Magnesium Silicate Hydroxide"},
        {"Ca5 (P O4)3 F", "Calcium Phosphate Fluoride"},
        {"Ga As", "Gallium Arsenide"},
        {"N H4 Cl", "Ammonium Chloride"},
        {"B P O4", "Boron Phosphate"},
        {"Fe3 C", "Iron Carbide"},
        {"Bi O Cl", "Bismuth Oxide Chloride"},
        {"Co S2", "Cobalt Sulfide"},
        {"Pb Cr O4", "Lead Chromate"},
        {"Fe", "Iron"},
    };
    for (const Case& c : cases) {
        const Composition comp = compositionOf(c.formula);
        ASSERT_FALSE(comp.empty()) << c.formula;
        EXPECT_EQ(nameFromComposition(comp, false), c.name) << c.formula;
        EXPECT_EQ(names.problem(c.name, comp), "") << c.formula;
    }
    EXPECT_EQ(nameFromComposition(compositionOf("Ca S O6 H4"), true), "Calcium Sulfate Hydrate");
    EXPECT_EQ(names.problem("Sodium Chloride", compositionOf("K Cl")), "the name implies Na, which the formula lacks");
    EXPECT_EQ(names.problem("Potassium Chloride", compositionOf("K Cl Br")), "the formula's Br is not in the name");
    EXPECT_EQ(names.problem("K (As Se2)", compositionOf("As K Se2")), "\"K\" is not a word of the standard-name file");
    EXPECT_TRUE(compositionOf("Mg3 Si4 O10 (O H").empty());
    EXPECT_TRUE(compositionOf("Xx2 O").empty());
}

// Every element name is a word of the standard-name file that implies that element, and is the
// name python3-periodictable gives it.
TEST(ImportNames, ElementNamesAgreeWithPeriodictableAndTheStandardNames) {
    const StandardNames names(fileText(std::string(TELWORN_SOURCE_DIR) + "/data/zam_names.dat"));
    testing::CommandResult r = testing::runCommand(
        "/usr/bin/python3 -c \"import periodictable as p; print(' '.join(e.symbol + ':' + e.name.capitalize() "
        "for e in p.elements if 1 <= e.number <= 103))\"");
    ASSERT_EQ(r.status, 0) << r.out;
    std::istringstream in(r.out);
    std::string pair;
    int z = 0;
    while (in >> pair) {
        ++z;
        const std::string symbol = pair.substr(0, pair.find(':')), name = pair.substr(pair.find(':') + 1);
        EXPECT_EQ(elementName(z), name) << z;
        EXPECT_EQ(names.problem(name, Composition{{symbol, 1.0}}), "") << name;
    }
    EXPECT_EQ(z, 103);
    EXPECT_EQ(elementName(104), "");
}

TEST(ImportNames, MarkupRemoved) {
    struct Case {
        const char *text, *plain;
    } cases[] = {
        {"<i>cis</i>-diammine", "cis-diammine"}, {"\\a-quartz", "alpha-quartz"}, {"Mg~2~SiO~4~", "Mg2SiO4"},
        {"Corind\\'on", "Corindon"},              {"Fe^3+^  oxide", "Fe3+ oxide"}, {"a < b", "a < b"},
    };
    for (const Case& c : cases) EXPECT_EQ(withoutMarkup(c.text), c.plain) << c.text;
}

// The groups the standard mineral file names for a mineral, as card 5 columns 25-52 punch them.
TEST(ImportNames, MineralGroups) {
    const std::string file = fileText(std::string(TELWORN_SOURCE_DIR) + "/data/minerals.dat");
    struct Case {
        const char *mineral, *fields;
    } cases[] = {
        {"Calcite", "mCAL"},       {"Magnetite", "mSPIsMAG"}, {"Spinel, syn", "mSPIsSPI"}, {"Analcime", "mZEOsANA"},
        {"Hematite", "mCOR"},      {"Apatite", "mAPA"},       {"Kaolinite", "mKAOsKAO"},   {"Forsterite", ""},
        {"Talc", ""},  // a divided group, and no subgroup named: no entry rather than an incomplete one
    };
    for (const Case& c : cases) EXPECT_EQ(mineralGroupFields(c.mineral, file), c.fields) << c.mineral;
    EXPECT_EQ(mineralGroupFields("Calcite", ""), "");
}

// Card 5 and the name of an organic substance, a mineral, and a name the check refuses.
TEST(ImportCif, FileSpecificationAndNameCards) {
    const std::string source = TELWORN_SOURCE_DIR;
    ImportOptions options;
    options.standardNames = fileText(source + "/data/zam_names.dat");
    options.minerals = fileText(source + "/data/minerals.dat");
    const std::string cell = cellLines("6 7 8 90 90 90") + "_symmetry_space_group_name_H-M 'P 1'\n";
    const std::string sites = "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
    struct Case {
        const char* what;
        std::string cif;
        std::string card5, card6;
    } cases[] = {
        {"C-H bond among the sites", "data_o\n" + cell + sites + "C1 0.1 0.1 0.1\nH1 0.25 0.1 0.1\nO1 0.3 0.3 0.3\n", " O", "C H O"},
        {"carbon and hydrogen not bonded", "data_o\n" + cell + sites + "C1 0.1 0.1 0.1\nH1 0.5 0.5 0.5\nO1 0.3 0.3 0.3\n", "I ",
         "Carbon Hydroxide"},
        {"mineral with its group", "data_m\n" + cell + "_chemical_name_mineral Calcite\n_chemical_formula_sum 'C Ca O3'\n" + sites +
                                       "Ca1 0 0 0\nC1 0.5 0.5 0.5\nO1 0.3 0.3 0.3\nO2 0.7 0.3 0.3\nO3 0.3 0.7 0.3\n",
         "I M                     mCAL", "Calcium Carbonate"},
        {"systematic name with markup", "data_n\n" + cell + "_chemical_name_systematic 'magnesium <i>ortho</i>silicate'\n" + sites +
                                            "Mg1 0 0 0\nMg2 0.5 0 0\nSi1 0.5 0.5 0.5\nO1 0.1 0.2 0.3\nO2 0.7 0.2 0.3\n"
                                            "O3 0.1 0.8 0.3\nO4 0.1 0.2 0.8\n",
         "I ", "Magnesium Orthosilicate"},
        {"systematic name the check refuses", "data_n\n" + cell + "_chemical_name_systematic 'K (As Se2)'\n" + sites +
                                                  "K1 0 0 0\nAs1 0.5 0.5 0.5\nSe1 0.1 0.2 0.3\nSe2 0.7 0.2 0.3\n",
         "I ", "Arsenic Potassium Selenide"},
    };
    for (const Case& c : cases) {
        ImportResult r = importCif(c.cif, "f.cif", options);
        ASSERT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(cardOfType(r.deck, '5').substr(0, c.card5.size()), c.card5) << c.what;
        EXPECT_EQ(cardOfType(r.deck, '6').substr(0, c.card6.size()), c.card6) << c.what;
    }
}

TEST(ImportCif, TheLineLimitIsReported) {
    ImportResult r = importCif(structure(cellLines("25 26 27 90 90 90"), "_symmetry_space_group_name_H-M 'P 1'\n"), "b.cif",
                               ImportOptions{});
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(mentions(r, "b.cif: _atom_site_label: the deck holds 200 lines, which reach 2-theta "));
    EXPECT_TRUE(mentions(r, " of the 90.00 asked for; the lines beyond are left out"));
}

TEST(ImportProgram, BlockOptions) {
    testing::TempDir work;
    const std::string cif = work.path + "/two.cif";
    std::ofstream(cif) << "data_a\n" << cellLines("5 5 5 90 90 90") << "data_b\n" << cellLines("6 6 6 90 90 90");
    const std::string exe = TELWORN_IMPORT_EXE;
    EXPECT_EQ(testing::runCommand("'" + exe + "' --block a --all-blocks '" + cif + "' 2>&1").status, 2);
    EXPECT_EQ(testing::runCommand("'" + exe + "' --block c '" + cif + "' 2>&1").status, 1);
    testing::CommandResult all = testing::runCommand("'" + exe + "' --all-blocks '" + cif + "' 2>/dev/null");
    EXPECT_EQ(all.status, 0);
    EXPECT_NE(all.out.find("  6.00000"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("  5.00000"), std::string::npos) << all.out;
}

}  // namespace
}  // namespace telworn::import

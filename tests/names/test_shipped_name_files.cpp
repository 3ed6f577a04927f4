// The shipped standard-name and mineral files: generated as the tool writes them, in the order the
// look-ups need, and good for the names and formulas of real substances.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "chem/element_name_check.hpp"
#include "chem/empirical_formula.hpp"
#include "chem/formula_check.hpp"
#include "chem/formula_symbols.hpp"
#include "chem/molecular_mass.hpp"
#include "run/char_utils.hpp"
#include "names/chemical_names.hpp"
#include "names/mineral_groups.hpp"
#include "names/standard_name_file.hpp"
#include "names_fixture.hpp"

namespace telworn {
namespace {

using testing::nameCard;
using testing::shippedFile;
using testing::TempDir;
using testing::TestRun;

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ShippedNameFiles, GeneratorReproducesTheShippedFiles) {
    TempDir dir;
    // The generator takes its element names from Debian's python3-periodictable.
    testing::CommandResult r = testing::runCommand("/usr/bin/python3 " + std::string(TELWORN_SOURCE_DIR) +
                                                   "/tools/make_name_files.py " + dir.path + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char* name : {"zam_names.dat", "qx_names.dat", "minerals.dat"}) {
        std::string shipped = fileText(std::string(TELWORN_SOURCE_DIR) + "/data/" + name);
        EXPECT_FALSE(shipped.empty()) << name;
        EXPECT_EQ(dir.read(name), shipped) << "data/" << name << " differs from what tools/make_name_files.py writes";
    }
}

struct ReadFile {
    std::vector<StandardNameRecord> records;
    std::map<std::string, StandardNameRecord> byWord;
};

ReadFile readNameFile(const std::string& name) {
    InputUnit unit;
    unit.openRecords(shippedFile(name));
    ReadFile f;
    while (std::optional<StandardNameRecord> r = readStandardNameRecord(unit)) {
        f.records.push_back(*r);
        std::string w = r->word;
        while (!w.empty() && w.back() == ' ') w.pop_back();
        f.byWord[w] = *r;
    }
    return f;
}

TEST(ShippedNameFiles, RecordsAreSortedAndWellFormed) {
    for (const char* name : {"zam_names.dat", "qx_names.dat"}) {
        const bool zam = std::string(name) == "zam_names.dat";
        ReadFile f = readNameFile(name);
        EXPECT_GE(f.records.size(), 600u) << name;
        std::set<std::string> implied;
        for (std::size_t k = 0; k < f.records.size(); ++k) {
            const StandardNameRecord& r = f.records[k];
            // Strictly ascending in byte order: the look-up walks words and records together.
            if (k > 0) {
                EXPECT_LT(f.records[k - 1].word, r.word) << name << " at " << r.word;
            }
            EXPECT_NE(r.word[0], ' ');
            // Spelt as the name rules leave a word: capitalised for ZAM, small letters for QX.
            TestRun t;
            NameText text;
            for (int i = 1; i <= kNameColumns; ++i) text[i] = card::at(r.word, i);
            if (zam) {
                t.ds.nameCardTexts[1] = card::blank();
                capitaliseZamName(t.run, text, 1);
            } else {
                for (char& c : text) classifyChar(c, kToLower);
            }
            EXPECT_EQ(std::string(text.begin(), text.begin() + kNameWordLength), r.word) << name;
            EXPECT_TRUE(r.rarity == ' ' || r.rarity == '?' || r.rarity == '~') << r.word;
            EXPECT_TRUE(r.alloy == ' ' || r.alloy == '*') << r.word;
            bool ended = false;
            for (const std::string& s : r.symbols) {
                if (s == "  ") {
                    ended = true;
                    continue;
                }
                EXPECT_FALSE(ended) << r.word << ": a symbol after a blank one is never read";
                EXPECT_TRUE(isFormulaSymbol(s)) << r.word << " implies '" << s << "'";
                implied.insert(s);
            }
        }
        // Every element (and D, T, Ln) is implied by some word; only "TR" is left to the formula.
        for (std::string_view s : formulaSymbolList)
            if (s != "TR") {
                EXPECT_TRUE(implied.count(std::string(s))) << name << ": no word implies " << s;
            }
    }
}

TEST(ShippedNameFiles, HandPickedWords) {
    struct Case {
        const char* zam;
        char rarity, alloy;
        std::vector<std::string> symbols;
    };
    const Case cases[] = {
        {"Sodium", ' ', '*', {"Na"}},        {"Chloride", ' ', ' ', {"Cl"}},
        {"Oxide", ' ', ' ', {"O "}},         {"Hydroxide", ' ', ' ', {"O ", "H "}},
        {"Sulfate", ' ', ' ', {"S ", "O "}}, {"Sulphate", '?', ' ', {"S ", "O "}},
        {"Hydrate", '~', ' ', {"H ", "O "}}, {"Ammonium", ' ', ' ', {"N ", "H "}},
        {"Aluminum", ' ', '*', {"Al"}},      {"Aluminium", '?', '*', {"Al"}},
        {"Silicate", ' ', ' ', {"Si", "O "}}, {"Carbonate", ' ', ' ', {"C ", "O "}},
        {"Nitrate", ' ', ' ', {"N ", "O "}}, {"Phosphate", ' ', ' ', {"P ", "O "}},
        {"Sulfide", ' ', ' ', {"S "}},       {"Carbide", ' ', '*', {"C "}},
        {"Deuterium", ' ', ' ', {"D "}},     {"Chlorine", ' ', ' ', {"Cl"}},
        {"Oxo", ' ', ' ', {"O "}},
    };
    ReadFile zam = readNameFile("zam_names.dat");
    ReadFile qx = readNameFile("qx_names.dat");
    for (const Case& c : cases) {
        std::string lower = c.zam;
        for (char& ch : lower) classifyChar(ch, kToLower);
        for (const ReadFile* f : {&zam, &qx}) {
            const std::string word = f == &zam ? std::string(c.zam) : lower;
            auto it = f->byWord.find(word);
            ASSERT_NE(it, f->byWord.end()) << word;
            EXPECT_EQ(it->second.rarity, c.rarity) << word;
            EXPECT_EQ(it->second.alloy, c.alloy) << word;
            std::vector<std::string> symbols;
            for (const std::string& s : it->second.symbols)
                if (s != "  ") symbols.push_back(s);
            EXPECT_EQ(symbols, c.symbols) << word;
        }
    }
}

// A data-bank run on a real substance, through the steps the driver runs for names and formula:
// name check, mineral groups, formula check, empirical formula, molecular mass, element check.
struct Substance {
    int who;
    const char* name;
    const char* formula;
    std::vector<std::string> groupFields;  // first flag card columns 25-52, for a mineral
};

TestRun& evaluate(TestRun& t, const Substance& s) {
    DataSet& ds = t.ds;
    ds.control.IJOB = 1;
    ds.control.IWHO = s.who;
    ds.dataSetId = "0012345";
    ds.fileSpec[1] = 'I';
    std::string flags = card::blank();
    card::put(flags, 1, 1, "I");
    if (!s.groupFields.empty()) {
        ds.fileSpec[3] = 'M';
        card::put(flags, 3, 1, "M");
        for (std::size_t k = 0; k < s.groupFields.size(); ++k)
            card::put(flags, 25 + 4 * static_cast<int>(k), 4, s.groupFields[k]);
    }
    ds.flagCardTexts[1] = flags;
    ds.mark('5');
    ds.nameCardTexts[1] = nameCard(s.name, s.who == 2 ? 'P' : 'N');
    ds.mark('6');
    (s.who == 2 ? ds.zamNameCard : ds.qxNameCard) = 1;
    std::string formula = card::blank();
    card::put(formula, 1, 67, s.formula);
    ds.regularFormulaCards[1] = formula;
    ds.mark('7');

    t.run.files.standardNames.openRecords(shippedFile(s.who == 2 ? "zam_names.dat" : "qx_names.dat"));
    t.run.files.standardMinerals.openRecords(shippedFile("minerals.dat"));

    checkNames(t.run);
    if (ds.fileSpec[3] == 'M' && s.who == 2) checkMineralGroups(t.run, ds.flagCardTexts[1]);
    checkFormulas(t.run);
    if (!ds.present('8') && ds.present('7') && ds.chem.regularFormulaInError == 0) Empir(t.run);
    if (ds.present('8')) {
        computeMolecularMass(t.run);
        if (ds.elementCheckBlocked == 0) checkElementsAgainstName(t.run);
    }
    return t;
}

TEST(ShippedNameFiles, RealSubstancesReportNothing) {
    const Substance substances[] = {
        {2, "Sodium Chloride", "Na Cl", {}},
        {2, "Zinc Oxide", "Zn O", {}},
        {2, "Zinc Sulfide", "Zn S", {}},
        {2, "Calcium Carbonate", "Ca C O3", {"mCAL"}},
        {2, "Calcium Fluoride", "Ca F2", {}},
        {2, "Calcium Sulfate Hydrate", "Ca S O4 |2 H2 O", {}},
        {2, "Copper Sulfate Pentahydrate", "Cu S O4 |5 H2 O", {}},
        {2, "Ammonium Sulfate", "( N H4 )2 S O4", {}},
        {2, "Sodium Hydrogen Carbonate", "Na H C O3", {}},
        {2, "Potassium Dihydrogen Phosphate", "K H2 P O4", {}},
        {2, "Sodium Nitrate", "Na N O3", {}},
        {2, "Barium Sulfate", "Ba S O4", {"mBAR"}},
        {2, "Lead Chromate", "Pb Cr O4", {}},
        {2, "Lithium Iron Phosphate", "Li Fe P O4", {}},
        {2, "Silicon Oxide", "Si O2", {}},
        {2, "Titanium Oxide", "Ti O2", {"mRUT"}},
        {2, "Aluminum Oxide", "Al2 O3", {"mCOR"}},
        {2, "Iron Oxide", "Fe3 O4", {"mSPI", "sMAG"}},
        {2, "Magnesium Iron Silicate", "Mg1.8 Fe0.2 Si O4", {"mOLI"}},
        {2, "Calcium Magnesium Silicate", "Ca Mg Si2 O6", {"mPYX", "sCAP"}},
        {2, "Magnesium Aluminum Silicate", "Mg3 Al2 ( Si O4 )3", {"mGAR", "sPYR"}},
        {2, "Potassium Aluminum Silicate Hydroxide", "K Al2 ( Si3 Al ) O10 ( O H )2", {"mMIC", "sDIO"}},
        {2, "Sodium Aluminum Silicate Hydrate", "Na2 Al2 Si3 O10 |2 H2 O", {"mZEO", "sNAT"}},
        {2, "Potassium Aluminum Silicate", "K Al Si3 O8", {"mFEL", "sALK"}},
        {2, "Potassium Hexacyanoferrate Trihydrate", "K4 Fe ( C N )6 |3 H2 O", {}},
        {2, "Calcium Phosphate Hydroxide", "Ca5 ( P O4 )3 ( O H )", {"mAPA"}},
        {1, "Sodium chloride (1^1)", "Na Cl", {}},
        {1, "Calcium carbonate (1^1)", "Ca C O3", {}},
        {1, "Ammonium sulfate (2^1)", "( N H4 )2 S O4", {}},
        {1, "Potassium | aluminum silicate hydroxide (1^3^3^2)", "K Al2 ( Si3 Al ) O10 ( O H )2", {}},
        {1, "Copper sulfate hydrate (1^1^5)", "Cu S O4 |5 H2 O", {}},
        {1, "Potassium tetrachloroplatinate (2^1)", "K2 Pt Cl4", {}},
    };
    for (const Substance& s : substances) {
        TestRun t;
        evaluate(t, s);
        EXPECT_TRUE(t.report().empty()) << s.name << " / " << s.formula << "\n" << t.reportText();
        EXPECT_EQ(t.ds.warningCount + t.ds.errorCount, 0) << s.name;
        EXPECT_TRUE(t.ds.present('8')) << s.formula;
    }
}

TEST(ShippedNameFiles, RealSubstancesWithFaultsReportJustThem) {
    struct Case {
        Substance s;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        // A name that does not fit its formula.
        {{2, "Zinc Oxide", "Zn S", {}},
         {"  The ELEMENT \" O  \" NEEDED for ZAM NAME not in  REGULAR  FORMULA",
          "  The ELEMENT \" S  \" with SUBSCRIPT 1.00 is not in NAME"}},
        // A misspelt word.
        {{2, "Sodium Chlorid", "Na Cl", {}},
         {" \" Chlorid              \" of the ZAM NAME not in the STANDARD FILE",
          "  The ELEMENT \" Cl \" with SUBSCRIPT 1.00 is not in NAME"}},
        // The water of a hydrate left out of the formula: only warned about.
        {{2, "Calcium Sulfate Hydrate", "Ca S O4", {}},
         {"  The ELEMENT \" H  \" NEEDED for ZAM NAME not in  REGULAR  FORMULA"}},
        // A British spelling is rare, and said so without being counted.
        {{2, "Sodium Sulphate", "Na2 S O4", {}},
         {" \" Sulphate             \" is RARELY used in ZAM NOMENCLATURE"}},
        // A garnet given without its subgroup.
        {{2, "Magnesium Aluminum Silicate", "Mg3 Al2 ( Si O4 )3", {"mGAR"}},
         {" GROUP = \" GAR \" needs SUBGROUP INPUT on RECORD 5"}},
    };
    for (const Case& c : cases) {
        TestRun t;
        evaluate(t, c.s);
        std::vector<std::string> messages;
        for (const std::string& line : t.report())
            if (!line.empty() && line != " ** WARNING ==>" && line != " ** ERROR  >==>") messages.push_back(line);
        EXPECT_EQ(messages, c.messages) << c.s.name << " / " << c.s.formula;
    }
}

}  // namespace
}  // namespace telworn

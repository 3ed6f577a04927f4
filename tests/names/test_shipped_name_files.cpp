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
        // Words formed by rule take the flags and symbols of their base; a variant is rare.
        {"Tetrachloride", ' ', ' ', {"Cl"}}, {"Tribromide", ' ', ' ', {"Br"}},
        {"Triiodide", ' ', ' ', {"I "}},      {"Monoxide", ' ', ' ', {"O "}},
        {"Tetroxide", ' ', ' ', {"O "}},      {"Tetraoxide", ' ', ' ', {"O "}},
        {"Disilicide", ' ', '*', {"Si"}},     {"Trinickel", ' ', '*', {"Ni"}},
        {"Hexammine", ' ', ' ', {"N ", "H "}}, {"Octadecahydrate", '~', ' ', {"H ", "O "}},
        {"Hydrogensulfate", ' ', ' ', {"H ", "S ", "O "}}, {"Oxychloride", ' ', ' ', {"O ", "Cl"}},
        {"Disulphide", '?', ' ', {"S "}},     {"Dialuminium", '?', '*', {"Al"}},
        {"Bisulfate", '?', ' ', {"H ", "S ", "O "}}, {"Ferric", '?', '*', {"Fe"}},
        // A coordination anion implies its centre and its ligand, not the oxygen of its stem.
        {"Tetrachlorocuprate", ' ', ' ', {"Cu", "Cl"}}, {"Trioxalatoferrate", ' ', ' ', {"Fe", "C ", "O "}},
        {"Hexahydroxostannate", ' ', ' ', {"Sn", "O ", "H "}}, {"Tetraoxoferrate", ' ', ' ', {"Fe", "O "}},
        {"Monosodium", ' ', '*', {"Na"}},     {"Diammonium", ' ', ' ', {"N ", "H "}},
        {"Hydrogenfluoride", ' ', ' ', {"H ", "F "}}, {"Dihydrochloride", ' ', ' ', {"H ", "Cl"}},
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
    bool alloy = false;                    // fileSpec column 4 "A": every word must be an alloy word
};

TestRun& evaluate(TestRun& t, const Substance& s) {
    DataSet& ds = t.ds;
    ds.control.IJOB = 1;
    ds.control.IWHO = s.who;
    ds.dataSetId = "0012345";
    ds.fileSpec[1] = 'I';
    std::string flags = card::blank();
    card::put(flags, 1, 1, "I");
    if (s.alloy) {
        ds.fileSpec[4] = 'A';
        card::put(flags, 4, 1, "A");
    }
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
    const std::vector<std::string> none;
    const Substance substances[] = {
        // Halides and mixed-anion halides.
        {2, "Sodium Chloride", "Na Cl", {}},
        {2, "Calcium Fluoride", "Ca F2", {}},
        {2, "Titanium Tetrachloride", "Ti Cl4", {}},
        {2, "Uranium Hexafluoride", "U F6", {}},
        {2, "Sulfur Hexafluoride", "S F6", {}},
        {2, "Phosphorus Pentachloride", "P Cl5", {}},
        {2, "Tin Tetraiodide", "Sn I4", {}},
        {2, "Aluminum Tribromide", "Al Br3", {}},
        {2, "Boron Trifluoride", "B F3", {}},
        {2, "Xenon Difluoride", "Xe F2", {}},
        {2, "Cesium Triiodide", "Cs I3", {}},
        {2, "Tungsten Hexachloride", "W Cl6", {}},
        {2, "Disulfur Dichloride", "S2 Cl2", {}},
        {2, "Bismuth Oxychloride", "Bi O Cl", {}},
        {2, "Lanthanum Oxyfluoride", "La O F", {}},
        {2, "Copper Chloride Hydroxide", "Cu2 ( O H )3 Cl", {}},
        {2, "Potassium Hexafluorosilicate", "K2 Si F6", {}},
        {2, "Ammonium Chloride", "N H4 Cl", {}},
        // Chalcogenides.
        {2, "Zinc Sulfide", "Zn S", {}},
        {2, "Molybdenum Disulfide", "Mo S2", {}},
        {2, "Tungsten Diselenide", "W Se2", {}},
        {2, "Dibismuth Tritelluride", "Bi2 Te3", {}},
        {2, "Cadmium Selenide", "Cd Se", {}},
        {2, "Tin Monosulfide", "Sn S", {}},
        {2, "Diantimony Trisulfide", "Sb2 S3", {}},
        {2, "Germanium Telluride", "Ge Te", {}},
        // Oxides, hydroxides, the elided and the full multiplied oxides.
        {2, "Zinc Oxide", "Zn O", {}},
        {2, "Silicon Oxide", "Si O2", {}},
        {2, "Silicon Monoxide", "Si O", {}},
        {2, "Manganese Dioxide", "Mn O2", {}},
        {2, "Rhenium Trioxide", "Re O3", {}},
        {2, "Osmium Tetroxide", "Os O4", {}},
        {2, "Ruthenium Tetraoxide", "Ru O4", {}},
        {2, "Vanadium Pentoxide", "V2 O5", {}},
        {2, "Diphosphorus Pentoxide", "P2 O5", {}},
        {2, "Tetraphosphorus Decoxide", "P4 O10", {}},
        {2, "Dinitrogen Tetroxide", "N2 O4", {}},
        {2, "Dichlorine Heptoxide", "Cl2 O7", {}},
        {2, "Triuranium Octoxide", "U3 O8", {}},
        {2, "Tricobalt Tetraoxide", "Co3 O4", {}},
        {2, "Aluminum Trihydroxide", "Al ( O H )3", {}},
        {2, "Iron Oxyhydroxide", "Fe O ( O H )", {}},
        // Oxo-salts, acid salts, complex anions.
        {2, "Calcium Carbonate", "Ca C O3", {"mCAL"}},
        {2, "Ammonium Sulfate", "( N H4 )2 S O4", {}},
        {2, "Sodium Hydrogen Carbonate", "Na H C O3", {}},
        {2, "Sodium Hydrogencarbonate", "Na H C O3", {}},
        {2, "Potassium Hydrogensulfate", "K H S O4", {}},
        {2, "Potassium Dihydrogen Phosphate", "K H2 P O4", {}},
        {2, "Sodium Dihydrogenphosphate", "Na H2 P O4", {}},
        {2, "Potassium Hydrogentartrate", "K H C4 H4 O6", {}},
        {2, "Sodium Nitrate", "Na N O3", {}},
        {2, "Barium Sulfate", "Ba S O4", {"mBAR"}},
        {2, "Lead Chromate", "Pb Cr O4", {}},
        {2, "Potassium Dichromate", "K2 Cr2 O7", {}},
        {2, "Potassium Permanganate", "K Mn O4", {}},
        {2, "Lithium Iron Phosphate", "Li Fe P O4", {}},
        {2, "Lithium Hexafluorophosphate", "Li P F6", {}},
        {2, "Sodium Tetrahydroborate", "Na B H4", {}},
        {2, "Lithium Tetrahydroaluminate", "Li Al H4", {}},
        {2, "Bismuth Oxycarbonate", "Bi2 O2 C O3", {}},
        {2, "Potassium Hexacyanoferrate Trihydrate", "K4 Fe ( C N )6 |3 H2 O", {}},
        // Coordination anions: a count, a ligand and the "-ate" word of the central atom, formed
        // by rule; a word too long for its 20 columns is written as two.
        {2, "Potassium Tetrachlorocuprate", "K2 Cu Cl4", {}},
        {2, "Cesium Tetrachlorocobaltate", "Cs2 Co Cl4", {}},
        {2, "Cesium Tetrabromocuprate", "Cs2 Cu Br4", {}},
        {2, "Potassium Tetraiodocadmate", "K2 Cd I4", {}},
        {2, "Potassium Tetraiodomercurate", "K2 Hg I4", {}},
        {2, "Potassium Heptafluorotantalate", "K2 Ta F7", {}},
        {2, "Potassium Heptafluoroniobate", "K2 Nb F7", {}},
        {2, "Potassium Hexafluoromanganate", "K2 Mn F6", {}},
        {2, "Potassium Hexafluoronickelate", "K2 Ni F6", {}},
        {2, "Potassium Hexafluorotitanate", "K2 Ti F6", {}},
        {2, "Potassium Hexafluorogermanate", "K2 Ge F6", {}},
        {2, "Ammonium Hexafluorozirconate", "( N H4 )2 Zr F6", {}},
        {2, "Sodium Hexafluoroaluminate", "Na3 Al F6", {}},
        {2, "Potassium Tetrafluoroborate", "K B F4", {}},
        {2, "Sodium Tetrachloroaluminate", "Na Al Cl4", {}},
        {2, "Sodium Tetrachlorogallate", "Na Ga Cl4", {}},
        {2, "Ammonium Hexachloroplumbate", "( N H4 )2 Pb Cl6", {}},
        {2, "Potassium Hexachlorostannate", "K2 Sn Cl6", {}},
        {2, "Potassium Hexachlororhenate", "K2 Re Cl6", {}},
        {2, "Potassium Hexachloroosmate", "K2 Os Cl6", {}},
        {2, "Sodium Hexachlororhodate", "Na3 Rh Cl6", {}},
        {2, "Potassium Hexachloropalladate", "K2 Pd Cl6", {}},
        {2, "Potassium Hexabromoplatinate", "K2 Pt Br6", {}},
        {2, "Potassium Tetrachloroaurate", "K Au Cl4", {}},
        {2, "Potassium Hexacyanomanganate", "K3 Mn ( C N )6", {}},
        {2, "Potassium Hexacyanochromate", "K3 Cr ( C N )6", {}},
        {2, "Potassium Hexacyanocobaltate", "K3 Co ( C N )6", {}},
        {2, "Potassium Tetracyanonickelate", "K2 Ni ( C N )4", {}},
        {2, "Potassium Tetracyanozincate", "K2 Zn ( C N )4", {}},
        {2, "Potassium Dicyanoargentate", "K Ag ( C N )2", {}},
        {2, "Potassium Dicyanoaurate", "K Au ( C N )2", {}},
        {2, "Potassium Hexanitrocobaltate", "K3 Co ( N O2 )6", {}},
        {2, "Ammonium Hexanitratocerate", "( N H4 )2 Ce ( N O3 )6", {}},
        {2, "Potassium Trioxalatoferrate Trihydrate", "K3 Fe ( C2 O4 )3 |3 H2 O", {}},
        {2, "Potassium Trioxalatochromate Trihydrate", "K3 Cr ( C2 O4 )3 |3 H2 O", {}},
        {2, "Sodium Hexahydroxostannate", "Na2 Sn ( O H )6", {}},
        {2, "Potassium Hexahydroxoplatinate", "K2 Pt ( O H )6", {}},
        {2, "Sodium Tetrahydroxozincate", "Na2 Zn ( O H )4", {}},
        {2, "Sodium Tetrahydroxoborate", "Na B ( O H )4", {}},
        {2, "Sodium Tetrahydroxo Aluminate", "Na Al ( O H )4", {}},
        {2, "Potassium Tetraoxoferrate", "K2 Fe O4", {}},
        {2, "Ammonium Tetrathiomolybdate", "( N H4 )2 Mo S4", {}},
        {2, "Ammonium Tetrathiotungstate", "( N H4 )2 W S4", {}},
        {2, "Sodium Tetrahydridoborate", "Na B H4", {}},
        // Counted cations, acid salts and addition compounds.
        {2, "Diammonium Hydrogenphosphate", "( N H4 )2 H P O4", {}},
        {2, "Monoammonium Phosphate", "N H4 H2 P O4", {}},
        {2, "Triammonium Citrate", "( N H4 )3 C6 H5 O7", {}},
        {2, "Monosodium Citrate", "Na H2 C6 H5 O7", {}},
        {2, "Monopotassium Tartrate", "K H C4 H4 O6", {}},
        {2, "Monocalcium Phosphate Monohydrate", "Ca ( H2 P O4 )2 | H2 O", {}},
        {2, "Sodium Hexametaphosphate", "( Na P O3 )6", {}},
        {2, "Sodium Tripolyphosphate", "Na5 P3 O10", {}},
        {2, "Potassium Hydrogen Peroxomonosulfate", "K H S O5", {}},
        {2, "Ammonium Hydrogenfluoride", "N H4 H F2", {}},
        {2, "Pyridine Hydrochloride", "C5 H5 N | H Cl", {}},
        {2, "Hydrazine Dihydrochloride", "N2 H4 |2 H Cl", {}},
        {2, "Pyridine Hydrobromide", "C5 H5 N | H Br", {}},
        // Hydrates, ammines and carbonyls.
        {2, "Calcium Sulfate Hydrate", "Ca S O4 |2 H2 O", {}},
        {2, "Calcium Sulfate Hemihydrate", "Ca S O4 |0.5 H2 O", {}},
        {2, "Copper Sulfate Pentahydrate", "Cu S O4 |5 H2 O", {}},
        {2, "Magnesium Sulfate Heptahydrate", "Mg S O4 |7 H2 O", {}},
        {2, "Nickel Chloride Hexahydrate", "Ni Cl2 |6 H2 O", {}},
        {2, "Sodium Carbonate Decahydrate", "Na2 C O3 |10 H2 O", {}},
        {2, "Sodium Phosphate Dodecahydrate", "Na3 P O4 |12 H2 O", {}},
        {2, "Aluminum Sulfate Octadecahydrate", "Al2 ( S O4 )3 |18 H2 O", {}},
        {2, "Calcium Hydrogenphosphate Dihydrate", "Ca H P O4 |2 H2 O", {}},
        {2, "Sodium Thiosulfate Pentahydrate", "Na2 S2 O3 |5 H2 O", {}},
        {2, "Hexaammine Cobalt Chloride", "Co ( N H3 )6 Cl3", {}},
        {2, "Tetrammine Copper Sulfate Monohydrate", "Cu ( N H3 )4 S O4 | H2 O", {}},
        {2, "Nickel Tetracarbonyl", "Ni ( C O )4", {}},
        {2, "Dicobalt Octacarbonyl", "Co2 ( C O )8", {}},
        // Alloys and the binary metal-like compounds, in an alloy data set.
        {2, "Copper Zinc", "Cu Zn", none, true},
        {2, "Iron Nickel", "Fe Ni", none, true},
        {2, "Copper Gold", "Cu3 Au", none, true},
        {2, "Trinickel Aluminide", "Ni3 Al", none, true},
        {2, "Titanium Aluminide", "Ti Al", none, true},
        {2, "Triniobium Tin", "Nb3 Sn", none, true},
        {2, "Lanthanum Pentanickel", "La Ni5", none, true},
        {2, "Molybdenum Disilicide", "Mo Si2", none, true},
        {2, "Magnesium Diboride", "Mg B2", none, true},
        {2, "Tungsten Carbide", "W C", none, true},
        {2, "Titanium Nitride", "Ti N", none, true},
        {2, "Gallium Arsenide", "Ga As", none, true},
        {2, "Palladium Hydride", "Pd H0.7", none, true},
        {2, "Trisilicon Tetranitride", "Si3 N4", {}},
        // Minerals with their groups and subgroups.
        {2, "Titanium Oxide", "Ti O2", {"mRUT"}},
        {2, "Aluminum Oxide", "Al2 O3", {"mCOR"}},
        {2, "Iron Oxide", "Fe3 O4", {"mSPI", "sMAG"}},
        {2, "Triiron Tetroxide", "Fe3 O4", {"mSPI", "sMAG"}},
        {2, "Magnesium Oxide", "Mg O", {"mPCL"}},
        {2, "Magnesium Hydroxide", "Mg ( O H )2", {"mBRU"}},
        {2, "Iron Oxide Hydroxide", "Fe O ( O H )", {"mDIA"}},
        {2, "Iron Titanium Oxide", "Fe Ti O3", {"mILM"}},
        {2, "Sodium Chloride", "Na Cl", {"mHAL"}},
        {2, "Calcium Fluoride", "Ca F2", {"mFLU"}},
        {2, "Iron Disulfide", "Fe S2", {"mPYT"}},
        {2, "Iron Sulfide", "Fe S2", {"mMAR"}},
        {2, "Zinc Sulfide", "Zn S", {"mSPH"}},
        {2, "Zinc Sulfide", "Zn S", {"mWUR"}},
        {2, "Lead Sulfide", "Pb S", {"mGAL"}},
        {2, "Copper Iron Sulfide", "Cu Fe S2", {"mCHP"}},
        {2, "Antimony Sulfide", "Sb2 S3", {"mSTB"}},
        {2, "Nickel Arsenide", "Ni As", {"mNIC"}},
        {2, "Iron Arsenic Sulfide", "Fe As S", {"mARS"}},
        {2, "Cobalt Arsenic Sulfide", "Co As S", {"mCOB"}},
        {2, "Iron Nickel Sulfide", "Fe4.5 Ni4.5 S8", {"mPEN"}},
        {2, "Copper Zinc Antimony Sulfide", "Cu10 Zn2 Sb4 S13", {"mTET", "sTET"}},
        {2, "Copper Iron Arsenic Sulfide", "Cu10 Fe2 As4 S13", {"mTET", "sTEN"}},
        {2, "Zirconium Silicate", "Zr Si O4", {"mZRC"}},
        {2, "Calcium Titanium Oxide Silicate", "Ca Ti O ( Si O4 )", {"mTTN"}},
        {2, "Cerium Phosphate", "Ce P O4", {"mMNZ"}},
        {2, "Yttrium Phosphate", "Y P O4", {"mXEN"}},
        {2, "Calcium Tungstate", "Ca W O4", {"mSCH"}},
        {2, "Iron Tungstate", "Fe W O4", {"mWOL"}},
        {2, "Iron Niobate", "Fe Nb2 O6", {"mCOL"}},
        {2, "Potassium Aluminum Sulfate Hydroxide", "K Al3 ( S O4 )2 ( O H )6", {"mALU", "sALU"}},
        {2, "Potassium Iron Sulfate Hydroxide", "K Fe3 ( S O4 )2 ( O H )6", {"mALU", "sALU"}},
        {2, "Sodium Calcium Aluminum Silicate Carbonate Hydrate",
         "Na6 Ca2 Al6 Si6 O24 ( C O3 )2 |2 H2 O", {"mCAN", "sCAN"}},
        {2, "Calcium Magnesium Aluminum Silicate Hydroxide",
         "Ca10 Mg2 Al4 ( Si O4 )5 ( Si2 O7 )2 ( O H )4", {"mVES"}},
        {2, "Magnesium Iron Silicate", "Mg1.8 Fe0.2 Si O4", {"mOLI"}},
        {2, "Calcium Magnesium Silicate", "Ca Mg Si2 O6", {"mPYX", "sCAP"}},
        {2, "Magnesium Aluminum Silicate", "Mg3 Al2 ( Si O4 )3", {"mGAR", "sPYR"}},
        {2, "Potassium Aluminum Silicate Hydroxide", "K Al2 ( Si3 Al ) O10 ( O H )2", {"mMIC", "sDIO"}},
        {2, "Sodium Aluminum Silicate Hydrate", "Na2 Al2 Si3 O10 |2 H2 O", {"mZEO", "sNAT"}},
        {2, "Potassium Aluminum Silicate", "K Al Si3 O8", {"mFEL", "sALK"}},
        {2, "Calcium Phosphate Hydroxide", "Ca5 ( P O4 )3 ( O H )", {"mAPA"}},
        // QX names: the counts in the number field, or in the words.
        {1, "Sodium chloride (1^1)", "Na Cl", {}},
        {1, "Calcium carbonate (1^1)", "Ca C O3", {}},
        {1, "Ammonium sulfate (2^1)", "( N H4 )2 S O4", {}},
        {1, "Potassium | aluminum silicate hydroxide (1^3^3^2)", "K Al2 ( Si3 Al ) O10 ( O H )2", {}},
        {1, "Copper sulfate hydrate (1^1^5)", "Cu S O4 |5 H2 O", {}},
        {1, "Potassium tetrachloroplatinate (2^1)", "K2 Pt Cl4", {}},
        {1, "Potassium tetrachlorocuprate (2^1)", "K2 Cu Cl4", {}},
        {1, "Diammonium hydrogenphosphate (1^1)", "( N H4 )2 H P O4", {}},
        {1, "Titanium chloride (1^4)", "Ti Cl4", {}},
        {1, "Titanium tetrachloride (1^1)", "Ti Cl4", {}},
        {1, "Vanadium oxide (2^5)", "V2 O5", {}},
        {1, "Dinitrogen tetroxide (1^1)", "N2 O4", {}},
        {1, "Molybdenum disulfide (1^1)", "Mo S2", {}},
        {1, "Cesium iodide (1^1)", "Cs I", {}},
        {1, "Bismuth oxychloride (1^1)", "Bi O Cl", {}},
        {1, "Potassium hydrogensulfate (1^1)", "K H S O4", {}},
        {1, "Sodium dihydrogenphosphate dihydrate (1^1^1)", "Na H2 P O4 |2 H2 O", {}},
        {1, "Magnesium sulfate heptahydrate (1^1^1)", "Mg S O4 |7 H2 O", {}},
        {1, "Lithium tetrahydroaluminate (1^1)", "Li Al H4", {}},
        {1, "Hexaammine cobalt chloride (1^1^3)", "Co ( N H3 )6 Cl3", {}},
        {1, "Gallium arsenide (1^1)", "Ga As", {}},
        {1, "Lanthanum | nickel (1^5)", "La Ni5", none, true},
        {1, "Iron disulfide (1^1)", "Fe S2", {}},
        {1, "Zirconium silicate (1^1)", "Zr Si O4", {}},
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
        // Multiplied and formed words still stand for their elements.
        {{2, "Titanium Tetrachloride", "Ti Br4", {}},
         {"  The ELEMENT \" Cl \" NEEDED for ZAM NAME not in  REGULAR  FORMULA",
          "  The ELEMENT \" Br \" with SUBSCRIPT 4.00 is not in NAME"}},
        {{2, "Vanadium Pentoxide", "V2 S5", {}},
         {"  The ELEMENT \" O  \" NEEDED for ZAM NAME not in  REGULAR  FORMULA",
          "  The ELEMENT \" S  \" with SUBSCRIPT 5.00 is not in NAME"}},
        {{2, "Potassium Hydrogensulfate", "K2 S O4", {}},
         {"  The ELEMENT \" H  \" NEEDED for ZAM NAME not in  REGULAR  FORMULA"}},
        {{2, "Bismuth Oxychloride", "Bi Cl3", {}},
         {"  The ELEMENT \" O  \" NEEDED for ZAM NAME not in  REGULAR  FORMULA"}},
        // The counts are not compared, only the elements.
        {{2, "Dinitrogen Tetroxide", "N O2", {}}, {}},
        {{2, "Trisilicon Tetranitride", "Si3 C4", {}},
         {"  The ELEMENT \" N  \" NEEDED for ZAM NAME not in  REGULAR  FORMULA",
          "  The ELEMENT \" C  \" with SUBSCRIPT 4.00 is not in NAME"}},
        {{2, "Trinickel Aluminide", "Ni3 Ga", {}, true},
         {"  The ELEMENT \" Al \" NEEDED for ZAM NAME not in  REGULAR  FORMULA",
          "  The ELEMENT \" Ga \" with SUBSCRIPT 1.00 is not in NAME"}},
        {{2, "Potassium Tetrachlorocuprate", "K2 Cu Br4", {}},
         {"  The ELEMENT \" Cl \" NEEDED for ZAM NAME not in  REGULAR  FORMULA",
          "  The ELEMENT \" Br \" with SUBSCRIPT 4.00 is not in NAME"}},
        // An oxide is no alloy word.
        {{2, "Copper Zinc Oxide", "Cu Zn O", {}, true},
         {"  NAME contains \" Oxide                \" not allowed for ALLOY NAME"}},
        // A multiplied word that is not a word.
        {{2, "Titanium Tetrachlorid", "Ti Cl4", {}},
         {" \" Tetrachlorid         \" of the ZAM NAME not in the STANDARD FILE",
          "  The ELEMENT \" Cl \" with SUBSCRIPT 4.00 is not in NAME"}},
        // Variants are rare, and so are the words formed from them; each is said once, uncounted.
        {{2, "Sodium Bisulfate", "Na H S O4", {}},
         {" \" Bisulfate            \" is RARELY used in ZAM NOMENCLATURE"}},
        {{2, "Iron Disulphide", "Fe S2", {"mPYT"}},
         {" \" Disulphide           \" is RARELY used in ZAM NOMENCLATURE"}},
        {{2, "Ferric Oxide", "Fe2 O3", {"mCOR"}},
         {" \" Ferric               \" is RARELY used in ZAM NOMENCLATURE"}},
        // In a QX run the same misses are warnings.
        {{1, "Titanium chloride (1^4)", "Ti Br4", {}},
         {"  The ELEMENT \" Cl \" NEEDED for ZAM NAME not in  REGULAR  FORMULA",
          "  The ELEMENT \" Br \" with SUBSCRIPT 4.00 is not in NAME"}},
        // The new groups keep their subgroup rules.
        {{2, "Copper Zinc Antimony Sulfide", "Cu10 Zn2 Sb4 S13", {"mTET"}},
         {" GROUP = \" TET \" needs SUBGROUP INPUT on RECORD 5"}},
        {{2, "Sodium Calcium Aluminum Silicate Chloride", "Na6 Ca2 Al6 Si6 O24 Cl2", {"mCAN", "sSOD"}},
         {" SUBGROUP MNEMONIC \" SOD \" (GRP \" CAN \" ) NOT FOUND in STANDARD FILE"}},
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

// The element table, the molecular mass, the formula volume and the number reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "chem/element_table.hpp"
#include "chem/molecular_mass.hpp"
#include "chem_fixture.hpp"

namespace telworn {
namespace {

using testing::findings;
using testing::formulaCard;
using testing::punchEmpirical;
using testing::TestRun;

// A weight is printed to a last decimal; the same element of another edition that agrees with
// it rounds to it, so differs by at most half a unit of that decimal. That unit is read off the
// shortest decimal that gives the stored value (47.90 is stored as 47.9: its unit is 0.1, still
// less than any wrong last digit of 47.90 moves it). Elements whose standard weight changed
// between the editions are listed by the oracle with the older value.
double halfUnitOfLastDecimal(float weight) {
    for (int decimals = 0; decimals <= 9; ++decimals) {
        char text[32];
        std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(weight));
        if (std::strtof(text, nullptr) == weight) return 0.5 * std::pow(10.0, -decimals);
    }
    return 0.0;
}

// A formula mass sums single-precision products of the table's weights: it agrees with the
// oracle's sum to the rounding of each weight to its printed digits, count by count, and a few
// units of the float's precision.
double massTolerance(const testing::OracleFormula& f) {
    double tolerance = f.mass * 1e-6;
    for (const auto& [symbol, n] : f.counts) {
        std::string padded = symbol;
        padded.resize(2, ' ');
        tolerance += n * halfUnitOfLastDecimal(elementTable(elementRowOf(padded)).weight);
    }
    return tolerance;
}

// A table message: its text, then the routine name in columns 70-77.
std::string at70(std::string text, std::string routine) {
    text.resize(69, ' ');
    routine.resize(8, ' ');
    return text + routine;
}

std::vector<std::pair<std::string, float>> slots(const ChemState& chem) {
    std::vector<std::pair<std::string, float>> s;
    for (int i = 1; i <= chem.formulaSlotCount; ++i) s.emplace_back(chem.formulaSymbols[i], chem.formulaCounts[i]);
    return s;
}

TEST(ElementTable, RowsAgreeWithIndependentTable) {
    const std::vector<std::string> lines = testing::oracle({"elements"});
    ASSERT_EQ(lines.size(), 103u);
    int changed = 0;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        int z = 0;
        std::string symbol, edition;
        double mass = 0;
        in >> z >> symbol >> mass >> edition;
        const ElementRow& row = elementTable(z);
        symbol.resize(2, ' ');
        EXPECT_EQ(row.symbol, symbol) << "row " << z;
        if (edition != "-") {
            // Changed since the table's edition: the older value exactly.
            EXPECT_EQ(row.weight, std::stof(edition)) << symbol;
            ++changed;
        } else {
            EXPECT_NEAR(row.weight, mass, halfUnitOfLastDecimal(row.weight) + mass * 1e-7) << symbol;
        }
    }
    EXPECT_EQ(changed, 16);
    // D, T, Ln, TR follow; every row has four positive volumes.
    EXPECT_EQ(elementTable(104).symbol, "D ");
    EXPECT_EQ(elementTable(105).symbol, "T ");
    for (int r = 1; r <= kElementRows; ++r) {
        const ElementRow& e = elementTable(r);
        EXPECT_TRUE(e.VA > 0 && e.VB > 0 && e.VC > 0 && e.VD > 0) << e.symbol;
    }
    EXPECT_EQ(elementRowOf("Ln"), 0);  // taken only by name
    EXPECT_EQ(elementRowOf("Fe"), 26);
    EXPECT_EQ(elementRowOf("FE"), 0);
}

TEST(ElementTable, SpotValues) {
    // Rows as tabulated: {row, weight, VA, VB, VC, VD}.
    struct Spot {
        int row;
        float weight, VA, VB, VC, VD;
    };
    const Spot spots[] = {
        {1, 1.0079f, 5.4f, 6.7f, 5.5f, 18.6f},      {6, 12.011f, 13.94f, 22.0f, 6.5f, 8.9f},
        {9, 18.998403f, 11.5f, 11.5f, 10.0f, 18.5f}, {26, 55.847f, 29.0f, 11.5f, 11.0f, 11.8f},
        {55, 132.9054f, 53.0f, 47.0f, 58.0f, 113.0f}, {87, 223.0f, 70.0f, 60.0f, 70.0f, 125.0f},
        {103, 260.0f, 70.0f, 20.0f, 25.0f, 35.0f},    {104, 2.0f, 5.4f, 6.7f, 5.5f, 16.2f},
        {105, 3.0f, 5.4f, 6.7f, 5.5f, 15.5f},        {107, 157.25f, 50.0f, 18.5f, 29.0f, 33.1f},
    };
    for (const Spot& s : spots) {
        const ElementRow& e = elementTable(s.row);
        EXPECT_EQ(e.weight, s.weight) << s.row;
        EXPECT_EQ(e.VA, s.VA) << s.row;
        EXPECT_EQ(e.VB, s.VB) << s.row;
        EXPECT_EQ(e.VC, s.VC) << s.row;
        EXPECT_EQ(e.VD, s.VD) << s.row;
    }
}

TEST(MolecularMass, Glucose) {
    TestRun t;
    punchEmpirical(t.ds, "C6 H12 O6");
    computeMolecularMass(t.run);
    EXPECT_FLOAT_EQ(t.ds.chem.molecularMass, 180.1572f);
    EXPECT_EQ(t.ds.chem.atomCount, 24.0f);
    EXPECT_EQ(slots(t.ds.chem), (std::vector<std::pair<std::string, float>>{{"C ", 6}, {"H ", 12}, {"O ", 6}}));
    EXPECT_EQ(t.ds.chem.formulaSymbols[4], "  ");
    EXPECT_TRUE(t.report().empty());
    // No file flags: volumes of column VA.
    EXPECT_FLOAT_EQ(t.ds.chem.formulaVolume, 6 * 13.94f + 12 * 5.4f + 6 * 10.0f);
}

TEST(MolecularMass, CountsOfTheGroups) {
    struct Case {
        const char* formula;
        std::vector<std::pair<std::string, float>> slots;
    };
    const Case cases[] = {
        {"Fe2 O3", {{"Fe", 2}, {"O ", 3}}},
        {"Fe2.0 O3.0", {{"Fe", 2}, {"O ", 3}}},
        {"Na Cl", {{"Na", 1}, {"Cl", 1}}},
        {"O0", {{"O ", 1}}},
        {"C.", {{"C ", 1}}},
        {"Ca0.5 Sr0.5 Ti O3", {{"Ca", 0.5f}, {"Sr", 0.5f}, {"Ti", 1}, {"O ", 3}}},
        {"Al1.25 O12.125", {{"Al", 1.25f}, {"O ", 12.125f}}},
        {"D2 O", {{"D ", 2}, {"O ", 1}}},
    };
    for (const Case& c : cases) {
        TestRun t;
        punchEmpirical(t.ds, c.formula);
        computeMolecularMass(t.run);
        const auto got = slots(t.ds.chem);
        ASSERT_EQ(got.size(), c.slots.size()) << c.formula;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, c.slots[i].first) << c.formula;
            EXPECT_FLOAT_EQ(got[i].second, c.slots[i].second) << c.formula;
        }
        EXPECT_TRUE(t.report().empty()) << c.formula;
    }
}

TEST(MolecularMass, LanthanoidAndRareEarth) {
    TestRun t;
    punchEmpirical(t.ds, "Ln2 O3");
    computeMolecularMass(t.run);
    EXPECT_EQ(t.ds.chem.molMassFlag, 'G');
    EXPECT_FLOAT_EQ(t.ds.chem.molecularMass, 2 * 157.25f + 3 * 15.9994f);

    for (int32_t who : {1, 3}) {
        TestRun u;
        u.ds.control.IWHO = who;
        punchEmpirical(u.ds, "TR O");
        computeMolecularMass(u.run);
        EXPECT_TRUE(u.report().empty());
        EXPECT_EQ(u.ds.chem.molMassFlag, 'G');
        EXPECT_FLOAT_EQ(u.ds.chem.molecularMass, 157.25f + 15.9994f);
    }
}

TEST(MolecularMass, IllegalSymbols) {
    struct Case {
        const char* formula;
        int32_t IWHO;
        const char* message;
    };
    const Case cases[] = {
        {"TR O", 2, " ILLEGAL ELEMENT SYMBOL FOUND on RECORD 8 in COLS  1  2 SYMBOLS FOUND = TR"},
        {"Xx2 O", 1, " ILLEGAL ELEMENT SYMBOL FOUND on RECORD 8 in COLS  1  2 SYMBOLS FOUND = Xx"},
        {"C(2)", 1, " ILLEGAL ELEMENT SYMBOL FOUND on RECORD 8 in COLS  1  2 SYMBOLS FOUND = C("},
        {"Na Qq", 1, " ILLEGAL ELEMENT SYMBOL FOUND on RECORD 8 in COLS  4  5 SYMBOLS FOUND = Qq"},
    };
    for (const Case& c : cases) {
        TestRun t;
        t.ds.control.IWHO = c.IWHO;
        punchEmpirical(t.ds, c.formula, 'G');
        computeMolecularMass(t.run);
        std::string formula(c.formula);
        formula.resize(67, ' ');
        EXPECT_EQ(t.report(), (std::vector<std::string>{"", " ** ERROR  >==>", c.message, " " + formula}))
            << c.formula;
        EXPECT_EQ(t.ds.errorCount, 1);
        EXPECT_EQ(t.ds.chem.molecularMass, 0.0f);
        EXPECT_EQ(t.ds.chem.molMassFlag, ' ');  // not touched
    }
}

TEST(MolecularMass, ReportsAndFlag) {
    // A blank column 1: error 37, every sum 0.
    TestRun t;
    punchEmpirical(t.ds, " Na Cl");
    computeMolecularMass(t.run);
    EXPECT_EQ(t.ds.errorCount, 1);
    ASSERT_EQ(t.report().size(), 3u);
    EXPECT_EQ(t.report()[2], at70(" (EMPIRICAL FORMULA) begins with a BLANK (COL1)", "MOLE"));
    EXPECT_EQ(t.ds.chem.molecularMass, 0.0f);
    EXPECT_EQ(t.ds.chem.atomCount, 0.0f);

    // 99999.99 or more: warning 19, the mass stays and the flag follows the empirical flag.
    TestRun u;
    punchEmpirical(u.ds, "Lr400", 'G');
    computeMolecularMass(u.run);
    EXPECT_EQ(u.ds.warningCount, 1);
    EXPECT_EQ(findings(u.report()), std::vector<std::string>{at70(" CALCULATED MOL MASS > 99999.99", "MOLE")});
    EXPECT_FLOAT_EQ(u.ds.chem.molecularMass, 104000.0f);
    EXPECT_EQ(u.ds.chem.molMassFlag, 'G');

    TestRun v;
    punchEmpirical(v.ds, "Na Cl");
    v.ds.chem.molMassFlag = 'X';
    computeMolecularMass(v.run);
    EXPECT_EQ(v.ds.chem.molMassFlag, ' ');
}

TEST(MolecularMass, NumberReaderStopsAtAForeignCharacter) {
    // The group counts with the number read so far; reading goes on after the character.
    TestRun t;
    punchEmpirical(t.ds, "Fe2;O3");
    computeMolecularMass(t.run);
    std::string formula = "Fe2;O3";
    formula.resize(67, ' ');
    EXPECT_EQ(t.report(), (std::vector<std::string>{"", " ** ERROR  >==>",
                                                    "   POSTML did not find NUMERIC CHARACTER FOLLOWING COLUMN  2",
                                                    " " + formula}));
    EXPECT_EQ(slots(t.ds.chem), (std::vector<std::pair<std::string, float>>{{"Fe", 2}, {"O ", 3}}));
    EXPECT_EQ(t.ds.errorCount, 1);

    // The reader alone: the number after column 2, the column that ended it.
    TestRun u;
    int next = 0;
    float count = 0;
    POSTML(u.run, "Ca12.5 O", 2, next, count);
    EXPECT_FLOAT_EQ(count, 12.5f);
    EXPECT_EQ(next, 7);
    POSTML(u.run, "Ca", 2, next, count);  // the end of the text reads as a blank
    EXPECT_EQ(count, 1.0f);
    EXPECT_EQ(next, 3);
    POSTML(u.run, "Ca1..5 O", 2, next, count);  // a second point changes nothing
    EXPECT_FLOAT_EQ(count, 1.5f);
    EXPECT_TRUE(u.report().empty());
}

TEST(MolecularMass, EveryGroupOfALongEnteredFormulaCounts) {
    // 34 one-letter groups fill columns 1-67; each keeps its slot and counts in the sums.
    std::string formula = "H";
    for (int i = 1; i < 34; ++i) formula += " H";
    ASSERT_EQ(formula.size(), 67u);
    TestRun t;
    punchEmpirical(t.ds, formula);
    computeMolecularMass(t.run);
    EXPECT_EQ(t.ds.chem.formulaSlotCount, 34);
    EXPECT_EQ(t.ds.chem.atomCount, 34.0f);
    EXPECT_FLOAT_EQ(t.ds.chem.molecularMass, 34 * 1.0079f);
    EXPECT_EQ(t.ds.chem.formulaSymbols[34], "H ");
}

TEST(AtomicVolumes, ColumnChosenByFormulaAndFileFlags) {
    struct Case {
        const char* formula;
        const char* fileSpec;
        VolumeColumn column;
        bool none = false;
    };
    const Case cases[] = {
        {"Cu", "IOMA", VolumeColumn::VD},  // one symbol group: the element's own volume
        {"Cu2", "", VolumeColumn::VD},
        {"Cu O", "", VolumeColumn::VA},
        {"Cu O", "IOMA", VolumeColumn::VC},
        {"Cu O", "IO  ", VolumeColumn::VA},
        {"Cu O", "I   ", VolumeColumn::VB},
        {"Cu O", "  M ", VolumeColumn::VB},
        {"Al0.333333 O", "", VolumeColumn::VA},
        {"Al0.33333333 O", "", VolumeColumn::VA, true},  // first blank beyond column 12
        {"Cu O", "", VolumeColumn::VA},
    };
    for (const Case& c : cases) {
        TestRun t;
        std::string flags(c.fileSpec);
        flags.resize(4, ' ');
        for (int i = 1; i <= 4; ++i) t.ds.fileSpec[i] = flags[static_cast<std::size_t>(i - 1)];
        punchEmpirical(t.ds, c.formula);
        selectAtomicVolumes(t.run);
        for (int r : {1, 8, 29, 107}) {
            const float expected = c.none ? 0.0f : elementTable(r).volume(c.column);
            EXPECT_EQ(t.ds.chem.atomicVolumes[r], expected) << c.formula << " '" << c.fileSpec << "' row " << r;
        }
    }
    // A blank column 1 chooses nothing.
    TestRun b;
    punchEmpirical(b.ds, " Cu");
    selectAtomicVolumes(b.run);
    EXPECT_EQ(b.ds.chem.atomicVolumes[29], 0.0f);

    // The formula volume uses the chosen column.
    TestRun v;
    v.ds.fileSpec[1] = 'I';
    punchEmpirical(v.ds, "Cu O");
    computeMolecularMass(v.run);
    EXPECT_FLOAT_EQ(v.ds.chem.formulaVolume, 9.0f + 10.0f);
}

// Empirical formulas of real substances as punched, and in the independent parser's notation.
struct RealFormula {
    const char* punched;
    const char* oracle;
};
const RealFormula kRealFormulas[] = {
    {"Na Cl", "NaCl"},
    {"C6 H12 O6", "C6H12O6"},
    {"C Ca O3", "CaCO3"},
    {"O2 Si", "SiO2"},
    {"Al2 O3", "Al2O3"},
    {"O2 Ti", "TiO2"},
    {"Fe2 O3", "Fe2O3"},
    {"Fe3 O4", "Fe3O4"},
    {"Ca H4 O6 S", "CaSO4H4O2"},
    {"Cu H10 O9 S", "CuSO4H10O5"},
    {"Ba O4 S", "BaSO4"},
    {"Mg O", "MgO"},
    {"Cl K", "KCl"},
    {"F2 Ca", "CaF2"},
    {"Fe S2", "FeS2"},
    {"Pb S", "PbS"},
    {"S Zn", "ZnS"},
    {"Ba O3 Ti", "BaTiO3"},
    {"O3 Sr Ti", "SrTiO3"},
    {"Ba2 Cu3 O7 Y", "YBa2Cu3O7"},
    {"Al2 Ca3 O12 Si3", "Ca3Al2Si3O12"},
    {"Mg2 O4 Si", "Mg2SiO4"},
    {"Al K3 O8 Si3", "K3AlSi3O8"},
    {"C8 H10 N4 O2", "C8H10N4O2"},
    {"C12 H22 O11", "C12H22O11"},
    {"C10 H8", "C10H8"},
    {"H8 N2 O4 S", "(NH4)2SO4"},
    {"C6 Fe K3 N6", "K3Fe(CN)6"},
    {"Ca5 H O13 P3", "Ca5(PO4)3OH"},
    {"Au Cu3", "AuCu3"},
    {"Ga As", "GaAs"},
    {"O2 U", "UO2"},
    {"Gd2 O3", "Gd2O3"},
    {"Hg S", "HgS"},
    {"Ag Br", "AgBr"},
    {"Fe0.947 O", "Fe0.947O"},
    {"Ca0.5 O3 Sr0.5 Ti", "Ca0.5Sr0.5TiO3"},
};

TEST(MolecularMass, RealSubstancesAgreeWithIndependentWeights) {
    std::vector<std::string> args{"formula"};
    for (const RealFormula& f : kRealFormulas) args.emplace_back(f.oracle);
    const std::vector<std::string> lines = testing::oracle(args);
    ASSERT_EQ(lines.size(), std::size(kRealFormulas));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const testing::OracleFormula expected = testing::parseOracleFormula(lines[i]);
        TestRun t;
        punchEmpirical(t.ds, kRealFormulas[i].punched);
        computeMolecularMass(t.run);
        EXPECT_TRUE(t.report().empty()) << kRealFormulas[i].punched;
        EXPECT_NEAR(t.ds.chem.molecularMass, expected.mass, massTolerance(expected))
            << kRealFormulas[i].punched;
        double atoms = 0;
        for (const auto& [symbol, n] : expected.counts) atoms += n;
        EXPECT_NEAR(t.ds.chem.atomCount, atoms, 1e-5) << kRealFormulas[i].punched;
    }
}

}  // namespace
}  // namespace telworn

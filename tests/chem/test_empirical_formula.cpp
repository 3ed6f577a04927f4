// The empirical formula derived from the regular formula.
#include <gtest/gtest.h>

#include <cmath>

#include "chem/empirical_formula.hpp"
#include "chem/molecular_mass.hpp"
#include "chem_fixture.hpp"

namespace telworn {
namespace {

using testing::findings;
using testing::formulaCard;
using testing::punchRegular;
using testing::TestRun;

std::string empiricalText(const DataSet& ds) {
    std::string text(card::field(ds.empiricalFormulaCard, 1, 67));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

struct RunKind {
    int32_t IWHO = 1;
    char fileSpec2 = ' ';  // "O" organic order
};

void derive(TestRun& t, const std::vector<std::string>& cards, RunKind s = {}) {
    t.ds.control.IWHO = s.IWHO;
    t.ds.fileSpec[2] = s.fileSpec2;
    t.ds.dataSetId = "ABC1234";
    t.ds.crystalSystem = 'C';
    punchRegular(t.ds, cards);
    Empir(t.run);
}

TEST(EmpiricalFormula, TextOfTheDerivedFormula) {
    struct Case {
        const char* regular;
        RunKind setup;
        const char* empirical;
        char flag;  // column 68 of card 8
    };
    const Case cases[] = {
        {"Ca C O3", {}, "C Ca O3", ' '},
        {"Ca C O3", {1, 'O'}, "C Ca O3", ' '},
        {"Ca O | H2 O", {1, 'O'}, "H2 Ca O2", ' '},
        {"Ca O | H2 O", {}, "Ca H2 O2", ' '},
        {"( Ca , Mg ) C O3", {}, "C Ca O3", 'G'},
        {"( Si O3 )2", {}, "O6 Si2", ' '},
        {"2 Na Cl", {}, "Cl2 Na2", ' '},
        {"Al0.5 Fe0.5 O", {}, "Al0.50 Fe0.50 O", ' '},
        {"Fe2.0 O3.0", {}, "Fe2 O3", ' '},
        {"Ca S O4 |2 H2 O", {}, "Ca H4 O6 S", ' '},
        {"2 Na Cl |3 H2 O", {}, "Cl2 H6 Na2 O3", ' '},
        {"K3 \\ Fe ( C N )6 !", {}, "C6 Fe K3 N6", ' '},
        {"Ca3 \\ Al2 ( Si O4 )3 !2", {}, "Al4 Ca3 O24 Si6", ' '},
        {"( C H2 )n", {}, "C H2", ' '},
        {"( C H2 )2n", {}, "C2 H4", ' '},
        {"C H3 C O O H", {1, 'O'}, "C2 H4 O2", ' '},
        {"Ca C O3 * H2 O", {}, "C Ca H2 O4", ' '},
        // Several elements of one count, and a count of ten.
        {"C10 H8", {1, 'O'}, "C10 H8", ' '},
        // A dash ending a token in a ZAM run: the formula is a series and counts both ends.
        {"Ca C O3 - Mg C O3", {2, ' '}, "C2 Ca Mg O6", 'G'},
        // Outside a ZAM run a sign after a blank is left alone.
        {"Ca C O3 - Mg C O3", {}, "C2 Ca Mg O6", ' '},
        // A charge sign is blanked outside a ZAM run.
        {"Ca2+ O", {}, "Ca2 O", 'G'},
        // A count of 1000 or more is written whole.
        {"( C H2 )1000", {1, 'O'}, "C1000 H2000", ' '},
    };
    for (const Case& c : cases) {
        TestRun t;
        derive(t, {formulaCard(c.regular)}, c.setup);
        ASSERT_TRUE(t.ds.present('8')) << c.regular;
        EXPECT_EQ(t.ds.count('8'), 1);
        EXPECT_EQ(empiricalText(t.ds), c.empirical) << c.regular;
        EXPECT_EQ(t.ds.empiricalFlag, c.flag) << c.regular;
        EXPECT_EQ(card::at(t.ds.empiricalFormulaCard, 68), c.flag) << c.regular;
        EXPECT_EQ(t.ds.formulaFlags[1][0], c.flag) << c.regular;
        // The flag stands on the stored regular formula card too, for the listing and the data bank.
        EXPECT_EQ(card::at(t.ds.regularFormulaCards[1], 68), c.flag) << c.regular;
    }
}

TEST(EmpiricalFormula, CardFrame) {
    TestRun t;
    derive(t, {formulaCard("Na Cl", {{68, 'G'}})});
    // A punched "G" on the regular formula carries over.
    EXPECT_EQ(t.ds.empiricalFormulaCard, card::image(std::string("Cl Na") + std::string(62, ' ') + "G   ABC1234C8"));
    EXPECT_EQ(t.ds.empiricalFlag, 'G');
    EXPECT_TRUE(t.report().empty());
}

TEST(EmpiricalFormula, MessagesAndStops) {
    struct Case {
        const char* regular;
        RunKind setup;
        std::vector<std::string> findings;  // first line of each finding (text before column 70)
        bool card;                          // a card 8 is produced
        int warnings, errors;
    };
    const Case cases[] = {
        {"Fe1-x S", {}, {"  EMPIRICAL FORMULA not PROCESSED as REGULAR FORMULA CONTAINS x OR z"}, false, 1, 0},
        {"( C H2 )n", {}, {"  EMPIR FOUND the POLYMER DESIGNATOR.  n = 1 ASSUMED"}, true, 1, 0},
        {"Ca , Mg", {}, {"  EMPIR LOCATED UNBALANCED PARENTHESIS or BRAKET after COMMA"}, false, 0, 1},
        {"( Ca", {}, {"  UNBALANCED PARENTHESIS  ON RECORD 7"}, false, 0, 1},
        {"\\ Ca", {}, {"  UNBALANCED BRACKETS  ON RECORD 7"}, false, 0, 1},
        {"Ca2+ O", {2, ' '}, {"  ILLEGAL PLUS SIGN FOUND by EMPIR"}, false, 0, 1},
        {"Ca2+ O", {}, {"  EMPIRICAL FORMULA APPROXIMATE due to PLUS or MINUS"}, true, 1, 0},
        {"Ca C O3 - Mg C O3 - Fe C O3",
         {2, ' '},
         {"  EMPRIICAL FORMULA APPROXIMATE DUE TO DASHES IN FORMULA",
          "  PRELIMINARY ZAM QUALITY MARKset to \" O \" due to DASHES in FORMULA"},
         true, 2, 0},
    };
    for (const Case& c : cases) {
        TestRun t;
        derive(t, {formulaCard(c.regular)}, c.setup);
        std::vector<std::string> lines;
        for (const std::string& f : findings(t.report())) {
            std::string text = f.substr(0, 69);
            while (!text.empty() && text.back() == ' ') text.pop_back();
            lines.push_back(text);
            EXPECT_EQ(f.substr(69), "Empir   ") << c.regular;
        }
        EXPECT_EQ(lines, c.findings) << c.regular;
        EXPECT_EQ(t.ds.present('8'), c.card) << c.regular;
        EXPECT_EQ(t.ds.warningCount, c.warnings) << c.regular;
        EXPECT_EQ(t.ds.errorCount, c.errors) << c.regular;
    }
}

TEST(EmpiricalFormula, DashSetsThePreliminaryMarkOnlyOnce) {
    TestRun t;
    t.ds.IEDG[4] = 'S';
    derive(t, {formulaCard("Ca C O3 - Mg C O3")}, {2, ' '});
    EXPECT_EQ(t.ds.IEDG[4], 'O');
    EXPECT_EQ(card::at(t.ds.experimentCard2Text, 24), 'O') << "the mark is on card G";
    // An editor's mark stays; only the approximate warning is given.
    TestRun u;
    u.ds.IEDG[4] = 'E';
    derive(u, {formulaCard("Ca C O3 - Mg C O3")}, {2, ' '});
    EXPECT_EQ(u.ds.IEDG[4], 'E');
    EXPECT_EQ(u.ds.warningCount, 1);
    // After a comma the formula is already approximate: the dash adds nothing.
    TestRun v;
    v.ds.IEDG[4] = 'S';
    derive(v, {formulaCard("( Ca , Mg ) C O3 - Fe C O3")}, {2, ' '});
    EXPECT_EQ(v.ds.warningCount, 0);
    EXPECT_EQ(v.ds.IEDG[4], 'S');
}

TEST(EmpiricalFormula, MoreThanTwentyGroupsStops) {
    // Twenty groups are taken (repeats count); the 21st stops the step.
    std::string twenty = "Na";
    for (int i = 1; i < 20; ++i) twenty += " Cl";
    TestRun t;
    derive(t, {formulaCard(twenty)});
    EXPECT_EQ(empiricalText(t.ds), "Cl19 Na");
    TestRun u;
    derive(u, {formulaCard(twenty + " O")});
    EXPECT_FALSE(u.ds.present('8'));
    EXPECT_EQ(u.ds.errorCount, 1);
    EXPECT_EQ(findings(u.report()).at(0).substr(0, 56), "  EMPIRICAL FORMULA GENERATION STOPPED, # ELEMENTS > 20 ");
}

TEST(EmpiricalFormula, ContinuedOnASecondCard) {
    // The numbers of the second card are read like those of the first.
    TestRun t;
    derive(t, {formulaCard("Ca S O4", {{70, 'C'}}), formulaCard("|2 H2 O")});
    EXPECT_EQ(empiricalText(t.ds), "Ca H4 O6 S");
    EXPECT_TRUE(t.report().empty());

    TestRun u;
    derive(u, {formulaCard("Ca S O4 |2", {{70, 'C'}}), formulaCard("H2 O Fe3", {{70, 'C'}}), formulaCard("Mg")});
    EXPECT_EQ(u.ds.errorCount, 1);
    EXPECT_EQ(findings(u.report()).at(0).substr(0, 50), "  REGULAR FORMULA EXCEEDS 134 CHARACTERS in length");
    EXPECT_EQ(empiricalText(u.ds), "Ca Fe6 H4 O6 S");

    // A number that the reader cannot read is shown with both cards of the formula.
    TestRun v;
    derive(v, {formulaCard("Ca S O4", {{70, 'C'}}), formulaCard("|2 H2; O")});
    const std::vector<std::string> r = v.report();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[2], "   POSTML did not find NUMERIC CHARACTER FOLLOWING COLUMN 71");
    EXPECT_EQ(r[3], " " + formulaCard("Ca S O4").substr(0, 67));
    EXPECT_EQ(r[4], " " + formulaCard("|2 H2; O").substr(0, 67));
    EXPECT_EQ(empiricalText(v.ds), "Ca H4 O6 S");
}

TEST(EmpiricalFormula, LongFormulaIsTakenWhole) {
    // Counts with two decimals that overflow the 67 columns of card 8 are written as short as
    // their values allow; when even that does not fit there is no card 8 (a warning says so).
    // Either way the later steps take the whole formula: every element, the whole mass.
    struct Case {
        std::vector<std::string> regular;  // formula cards; all but the last continued
        const char* oracle;                // the same formula for the independent parser
        const char* card8;                 // nullptr: no card 8
    };
    const Case cases[] = {
        // Reported: card 8 without Zn, mass 258.15.
        {{"( Na K Ca Mg Fe Al Ti Mn Cr Zn )0.5 Si O3"},
         "(NaKCaMgFeAlTiMnCrZn)0.5SiO3",
         "Al0.5 Ca0.5 Cr0.5 Fe0.5 K0.5 Mg0.5 Mn0.5 Na0.5 O3 Si Ti0.5 Zn0.5"},
        // Diopsides with minor elements as a natural crystal carries them, on two cards.
        {{"( Ca0.90 Na0.08 K0.01 Mn0.01 ) ( Mg0.80 Fe0.10 Al0.05 Cr0.03", "Ti0.02 ) ( Si1.95 Al0.05 ) O6"},
         "(Ca0.90Na0.08K0.01Mn0.01)(Mg0.80Fe0.10Al0.05Cr0.03Ti0.02)(Si1.95Al0.05)O6",
         "Al0.1 Ca0.9 Cr0.03 Fe0.1 K0.01 Mg0.8 Mn0.01 Na0.08 O6 Si1.95 Ti0.02"},
        {{"( Ca0.95 Na0.03 K0.01 Mn0.01 ) ( Mg0.90 Fe0.06 Al0.02 Cr0.01", "Ti0.01 ) ( Si1.98 Al0.02 ) O6"},
         "(Ca0.95Na0.03K0.01Mn0.01)(Mg0.90Fe0.06Al0.02Cr0.01Ti0.01)(Si1.98Al0.02)O6",
         nullptr},
    };
    std::vector<std::string> args{"formula"};
    for (const Case& c : cases) args.emplace_back(c.oracle);
    const std::vector<std::string> lines = testing::oracle(args);
    ASSERT_EQ(lines.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.oracle);
        std::vector<std::string> cards;
        for (std::size_t k = 0; k < c.regular.size(); ++k)
            cards.push_back(k + 1 < c.regular.size() ? formulaCard(c.regular[k], {{70, 'C'}}) : formulaCard(c.regular[k]));
        TestRun t;
        derive(t, cards, {2, ' '});
        if (c.card8) {
            ASSERT_TRUE(t.ds.present('8'));
            EXPECT_EQ(empiricalText(t.ds), c.card8);
            EXPECT_TRUE(t.report().empty());
        } else {
            EXPECT_FALSE(t.ds.present('8'));
            EXPECT_EQ(findings(t.report()),
                      std::vector<std::string>{"  EMPIRICAL FORMULA EXCEEDS 67 CHARACTERS, RECORD 8 NOT WRITTEN      Empir   "});
            EXPECT_EQ(t.ds.warningCount, 1);
        }
        const std::size_t reportBefore = t.report().size();
        computeMolecularMass(t.run);
        EXPECT_EQ(t.report().size(), reportBefore);
        const testing::OracleFormula expected = testing::parseOracleFormula(lines[i]);
        // The element table's weights are of an older edition: 7.5E-4 relative at most.
        EXPECT_NEAR(t.ds.chem.molecularMass, expected.mass, 7.5e-4 * expected.mass);
        ASSERT_EQ(t.ds.chem.formulaSlotCount, static_cast<int>(expected.counts.size()));
        double atoms = 0;
        for (int s = 1; s <= t.ds.chem.formulaSlotCount; ++s) {
            std::string symbol = t.ds.chem.formulaSymbols[s];
            if (symbol[1] == ' ') symbol.pop_back();
            ASSERT_EQ(expected.counts.count(symbol), 1u) << symbol;
            EXPECT_NEAR(t.ds.chem.formulaCounts[s], expected.counts.at(symbol), 1e-5) << symbol;
            atoms += expected.counts.at(symbol);
        }
        EXPECT_NEAR(t.ds.chem.atomCount, atoms, 1e-4);
    }
}

TEST(EmpiricalFormula, TraceElementsOfNaturalCrystalsAreDropped) {
    // Natural compositions of the kind chemical analyses give: every element below 0.01 goes,
    // however many follow one another and wherever they stand (up to the 20th place), and no
    // group is written as a bare symbol. The mass is that of card 8 as written.
    struct Case {
        std::vector<std::string> regular;  // formula cards; all but the last continued
        const char* card8;
        const char* oracle;  // card 8 for the independent parser
    };
    const Case cases[] = {
        // Calcite with strontium and magnesium: two traces in a row.
        {{"( Ca0.995 Sr0.003 Mg0.002 ) C O3"}, "C Ca O3", "CCaO3"},
        // Olivines with manganese and nickel.
        {{"( Mg1.85 Fe0.14 Mn0.004 Ni0.004 ) Si O4"}, "Fe0.14 Mg1.85 O4 Si", "Fe0.14Mg1.85O4Si"},
        {{"Mg1.99 Fe0.005 Mn0.005 Si O4"}, "Mg1.99 O4 Si", "Mg1.99O4Si"},
        // Spinel: zinc and manganese in a row; the iron below 0.01 of the second site joins the
        // iron of the first, which is kept.
        {{"( Mg0.98 Fe0.01 Zn0.005 Mn0.005 ) ( Al1.97 Cr0.02", "Fe0.008 V0.002 ) O4"},
         "Al1.97 Cr0.02 Fe0.02 Mg0.98 O4",
         "Al1.97Cr0.02Fe0.02Mg0.98O4"},
        // An amphibole of twenty elements, the sites summed: the chlorine trace is the twentieth.
        // Too long for card 8 even with the shortest counts, it is taken whole by the later steps.
        {{"Na0.5 K0.2 Li0.02 Ba0.01 Sr0.01 Ca1.8 Mn0.1 Fe1.1 Mg3.5 Al1.3",
          "Ti0.1 Cr0.05 Ni0.01 Zn0.01 V0.01 Si7 O23.9 H1.9 F0.1 Cl0.004"},
         "Al1.3 Ba0.01 Ca1.8 Cr0.05 F0.1 Fe1.1 H1.9 K0.2 Li0.02 Mg3.5 Mn0.1 Na0.5 Ni0.01 O23.9 Si7 Sr0.01 Ti0.1 V0.01 Zn0.01",
         "Al1.3Ba0.01Ca1.8Cr0.05F0.1Fe1.1H1.9K0.2Li0.02Mg3.5Mn0.1Na0.5Ni0.01O23.9Si7Sr0.01Ti0.1V0.01Zn0.01"},
        // Diopside as the example deck punches it: nothing to drop.
        {{"Ca Mg ( Si O3 )2"}, "Ca Mg O6 Si2", "CaMgO6Si2"},
    };
    std::vector<std::string> args{"formula"};
    for (const Case& c : cases) args.emplace_back(c.oracle);
    const std::vector<std::string> lines = testing::oracle(args);
    ASSERT_EQ(lines.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.regular[0]);
        std::vector<std::string> cards;
        for (std::size_t k = 0; k < c.regular.size(); ++k)
            cards.push_back(k + 1 < c.regular.size() ? formulaCard(c.regular[k], {{70, 'C'}}) : formulaCard(c.regular[k]));
        TestRun t;
        derive(t, cards, {2, ' '});
        const bool onCard = std::string_view(c.card8).size() <= 67;
        EXPECT_EQ(t.ds.present('8'), onCard);
        if (onCard) {
            EXPECT_EQ(empiricalText(t.ds), c.card8);
        }
        EXPECT_EQ(t.ds.chem.generatedFormula, c.card8);
        computeMolecularMass(t.run);
        // Nothing to report but a formula too long for card 8.
        EXPECT_EQ(findings(t.report()).size(), onCard ? 0u : 1u) << t.reportText();
        EXPECT_EQ(t.ds.errorCount, 0);
        const testing::OracleFormula expected = testing::parseOracleFormula(lines[i]);
        // The element table's weights are of an older edition: 7.5E-4 relative at most.
        EXPECT_NEAR(t.ds.chem.molecularMass, expected.mass, 7.5e-4 * expected.mass);
        EXPECT_EQ(t.ds.chem.formulaSlotCount, static_cast<int>(expected.counts.size()));
    }
}

TEST(MolecularMass, IllegalSymbolOfAGeneratedFormulaLongerThanACard) {
    // "TR" (the rare earths together) is illegal in a ZAM run. A generated formula too long for
    // card 8 is named as such, with its columns apart also past column 99, and shown once, its
    // groups whole, in lines no wider than the card's field.
    struct Case {
        std::vector<std::string> regular;
        std::vector<std::string> message;  // the records after the error banner
    };
    const Case cases[] = {
        {{"( Ca0.95 Na0.03 K0.01 Mn0.01 ) ( Mg0.90 Fe0.06 Al0.02 Cr0.01", "Ti0.01 ) ( Si1.98 Al0.02 ) O6 TR0.01"},
         {" ILLEGAL ELEMENT SYMBOL FOUND in the GENERATED FORMULA in COLS  72 and  73 SYMBOLS FOUND = TR",
          " Al0.04 Ca0.95 Cr0.01 Fe0.06 K0.01 Mg0.9 Mn0.01 Na0.03 O6 Si1.98",
          " Ti0.01 TR0.01"}},
        {{"Na0.5 K0.2 Li0.02 Ba0.01 Sr0.01 Ca1.8 Mn0.1 Fe1.1 Mg3.5 Al1.3",
          "Ti0.1 Cr0.05 Ni0.01 Zn0.01 V0.01 TR0.01 Si7 O23.9 H1.9 F0.1"},
         {" ILLEGAL ELEMENT SYMBOL FOUND in the GENERATED FORMULA in COLS 103 and 104 SYMBOLS FOUND = TR",
          " Al1.3 Ba0.01 Ca1.8 Cr0.05 F0.1 Fe1.1 H1.9 K0.2 Li0.02 Mg3.5 Mn0.1",
          " Na0.5 Ni0.01 O23.9 Si7 Sr0.01 Ti0.1 TR0.01 V0.01 Zn0.01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.regular[0]);
        TestRun t;
        derive(t, {formulaCard(c.regular[0], {{70, 'C'}}), formulaCard(c.regular[1])}, {2, ' '});
        ASSERT_FALSE(t.ds.present('8'));
        const std::size_t before = t.report().size();
        computeMolecularMass(t.run);
        const std::vector<std::string> r = testing::trimmed(t.report());
        ASSERT_EQ(r.size(), before + 2 + c.message.size());
        EXPECT_EQ(r[before + 1], " ** ERROR  >==>");
        EXPECT_EQ(std::vector<std::string>(r.begin() + static_cast<std::ptrdiff_t>(before) + 2, r.end()), c.message);
        EXPECT_EQ(t.ds.chem.molecularMass, 0.0f);
        EXPECT_EQ(t.ds.errorCount, 1);
    }
    // A formula on card 8 keeps the message of the card.
    TestRun u;
    derive(u, {formulaCard("Ca C O3 TR")}, {2, ' '});
    computeMolecularMass(u.run);
    const std::vector<std::string> r = testing::trimmed(u.report());
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[2], " ILLEGAL ELEMENT SYMBOL FOUND on RECORD 8 in COLS  9 10 SYMBOLS FOUND = TR");
    EXPECT_EQ(r[3], " C Ca O3 TR");
}

TEST(EmpiricalFormula, ScaleCountsByPosition) {
    FormulaEntries e;
    e.used = 3;
    e.position[1] = 1, e.position[2] = 5, e.position[3] = 9;
    e.count[1] = 1, e.count[2] = 2, e.count[3] = 3;
    scaleCounts(5, 9, 2.0f, e);
    EXPECT_EQ(e.count[1], 1.0f);
    EXPECT_EQ(e.count[2], 4.0f);
    EXPECT_EQ(e.count[3], 6.0f);
    EXPECT_EQ(e.count[4], 0.0f);  // unused entries have position 0
}

// Regular formulas as punched, with the same formula in the notation of the independent parser
// (brackets written as parentheses, a part "|n" as "+n").
struct OracleCase {
    const char* regular;
    const char* oracle;
};
const OracleCase kOracleCases[] = {
    {"Ca C O3", "CaCO3"},
    {"( N H4 )2 S O4", "(NH4)2SO4"},
    {"Ca S O4 |2 H2 O", "CaSO4+2H2O"},
    {"Cu S O4 |5 H2 O", "CuSO4+5H2O"},
    {"K3 \\ Fe ( C N )6 !", "K3(Fe(CN)6)"},
    {"Ca3 \\ Al2 ( Si O4 )3 !2", "Ca3(Al2(SiO4)3)2"},
    {"2 Na Cl |3 H2 O", "2NaCl+3H2O"},
    {"K Al ( S O4 )2 |12 H2 O", "KAl(SO4)2+12H2O"},
    {"Mg3 Si4 O10 ( O H )2", "Mg3Si4O10(OH)2"},
    {"K Al2 ( Al Si3 O10 ) ( O H )2", "KAl2(AlSi3O10)(OH)2"},
    {"Ca5 ( P O4 )3 ( O H )", "Ca5(PO4)3(OH)"},
    {"Ca2 Mg5 Si8 O22 ( O H )2", "Ca2Mg5Si8O22(OH)2"},
    {"Na2 B4 O7 |10 H2 O", "Na2B4O7+10H2O"},
    {"( Mg0.8 Fe0.2 )2 Si O4", "(Mg0.8Fe0.2)2SiO4"},
    {"\\ Co ( N H3 )6 ! Cl3", "(Co(NH3)6)Cl3"},
    {"2 Ca O | Al2 O3 |8 H2 O", "2CaO+Al2O3+8H2O"},
    {"Ba Ti O3", "BaTiO3"},
    {"Y Ba2 Cu3 O7", "YBa2Cu3O7"},
};

TEST(EmpiricalFormula, CountsAgreeWithIndependentParser) {
    std::vector<std::string> args{"formula"};
    for (const OracleCase& c : kOracleCases) args.emplace_back(c.oracle);
    const std::vector<std::string> lines = testing::oracle(args);
    ASSERT_EQ(lines.size(), std::size(kOracleCases));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const OracleCase& c = kOracleCases[i];
        const testing::OracleFormula expected = testing::parseOracleFormula(lines[i]);
        TestRun t;
        derive(t, {formulaCard(c.regular)});
        ASSERT_TRUE(t.ds.present('8')) << c.regular;
        computeMolecularMass(t.run);
        EXPECT_TRUE(t.report().empty()) << c.regular;
        std::map<std::string, double> counts;
        for (int s = 1; s <= t.ds.chem.formulaSlotCount; ++s) {
            std::string symbol = t.ds.chem.formulaSymbols[s];
            if (symbol[1] == ' ') symbol.pop_back();
            counts[symbol] = t.ds.chem.formulaCounts[s];
        }
        ASSERT_EQ(counts.size(), expected.counts.size()) << c.regular << " -> " << empiricalText(t.ds);
        for (const auto& [symbol, n] : expected.counts)
            EXPECT_NEAR(counts[symbol], n, 1e-5) << c.regular << " " << symbol;
    }
}

}  // namespace
}  // namespace telworn

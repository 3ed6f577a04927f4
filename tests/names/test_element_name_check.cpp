// Elements of the empirical formula against the elements the name implies.
#include <gtest/gtest.h>

#include "chem/element_name_check.hpp"
#include "chem/formula_symbols.hpp"
#include "names_fixture.hpp"

namespace telworn {
namespace {

using testing::TestRun;

struct Formula {
    const char* symbol;
    float count;
};

// A run with the name elements and the formula slots set as the earlier steps leave them.
void setUp(TestRun& t, int who, std::vector<std::string> nameElements, std::vector<Formula> formula) {
    t.ds.control.IJOB = 1;
    t.ds.control.IWHO = who;
    t.ds.elementCheckBlocked = 0;
    t.ds.names.nameElementCount = static_cast<int32_t>(nameElements.size());
    for (std::size_t k = 0; k < nameElements.size(); ++k) t.ds.names.nameElements[static_cast<int>(k) + 1] = nameElements[k];
    for (std::size_t k = 0; k < formula.size(); ++k) {
        std::string s = formula[k].symbol;
        s.resize(2, ' ');
        t.ds.chem.formulaSymbols[static_cast<int>(k) + 1] = s;
        t.ds.chem.formulaCounts[static_cast<int>(k) + 1] = formula[k].count;
    }
    t.ds.chem.formulaSlotCount = static_cast<int32_t>(formula.size());
}

const std::string kWarning = " ** WARNING ==>", kError = " ** ERROR  >==>";

TEST(ElementNameCheck, MatchingNameAndFormulaSayNothing) {
    TestRun t;
    setUp(t, 2, {"O ", "Zn"}, {{"Zn", 1}, {"O", 1}});
    checkElementsAgainstName(t.run);
    EXPECT_TRUE(t.report().empty());
}

TEST(ElementNameCheck, ZincOxideNameWithZincSulfideFormula) {
    const std::string missingO = "  The ELEMENT \" O  \" NEEDED for ZAM NAME not in  REGULAR  FORMULA";
    const std::string extraS = "  The ELEMENT \" S  \" with SUBSCRIPT 1.00 is not in NAME";
    {
        // A ZAM run without a loose word: both are errors.
        TestRun t;
        setUp(t, 2, {"O ", "Zn"}, {{"Zn", 1}, {"S", 1}});
        checkElementsAgainstName(t.run);
        EXPECT_EQ(t.report(), (std::vector<std::string>{"", kError, missingO, "", kError, extraS}));
        EXPECT_EQ(t.ds.errorCount, 2);
        EXPECT_EQ(t.ds.warningCount, 0);
    }
    {
        // A QX run: both are warnings.
        TestRun t;
        setUp(t, 1, {"O ", "Zn"}, {{"Zn", 1}, {"S", 1}});
        checkElementsAgainstName(t.run);
        EXPECT_EQ(t.report(), (std::vector<std::string>{"", kWarning, missingO, "", kWarning, extraS}));
        EXPECT_EQ(t.ds.warningCount, 2);
        EXPECT_EQ(t.ds.errorCount, 0);
    }
    {
        // A loose word in the name (a hydrate) makes both warnings in a ZAM run as well.
        TestRun t;
        setUp(t, 2, {"O ", "Zn"}, {{"Zn", 1}, {"S", 1}});
        t.ds.names.relaxedElementCheck = 1;
        checkElementsAgainstName(t.run);
        EXPECT_EQ(t.report(), (std::vector<std::string>{"", kWarning, missingO, "", kWarning, extraS}));
    }
}

TEST(ElementNameCheck, SmallCountsNotInTheName) {
    struct Case {
        int who;
        float count;
        std::vector<std::string> report;
    };
    const Case cases[] = {
        {2, 0.3f, {}},
        {2, 0.6f, {"", kWarning, "  The ELEMENT \" Mg \" with SUBSCRIPT 0.60 is not in NAME"}},
        {2, 1.0f, {"", kError, "  The ELEMENT \" Mg \" with SUBSCRIPT 1.00 is not in NAME"}},
        {1, 0.3f, {"", kWarning, "  The ELEMENT \" Mg \" with SUBSCRIPT 0.30 is not in NAME"}},
        {1, 0.005f, {}},
        {1, 12.5f, {"", kWarning, "  The ELEMENT \" Mg \" with SUBSCRIPT12.50 is not in NAME"}},
    };
    for (const Case& c : cases) {
        TestRun t;
        setUp(t, c.who, {"Fe"}, {{"Fe", 2}, {"Mg", c.count}});
        checkElementsAgainstName(t.run);
        EXPECT_EQ(t.report(), c.report) << c.who << " " << c.count;
    }
}

TEST(ElementNameCheck, EnteredEmpiricalFormulaFlaggedG) {
    TestRun t;
    setUp(t, 2, {"Cl", "Na"}, {{"Na", 1}});
    t.ds.empiricalFlag = 'G';
    checkElementsAgainstName(t.run);
    EXPECT_EQ(t.report(), (std::vector<std::string>{
                              "", kWarning, "  The ELEMENT \" Cl \" NEEDED for ZAM NAME not in EMPIRICAL FORMULA"}));
    EXPECT_EQ(t.ds.warningCount, 1);
    // Punched as an empirical formula ("E" in column 69): the kind alone changes, still an error.
    TestRun e;
    setUp(e, 2, {"Cl", "Na"}, {{"Na", 1}});
    card::put(e.ds.empiricalFormulaCard, 69, 'E');
    checkElementsAgainstName(e.run);
    EXPECT_EQ(e.report(), (std::vector<std::string>{
                              "", kError, "  The ELEMENT \" Cl \" NEEDED for ZAM NAME not in EMPIRICAL FORMULA"}));
}

TEST(ElementNameCheck, FormulaBeyondTwentyGroupsIsCheckedWhole) {
    // An entered empirical formula may hold more than 20 element groups: the 21st is checked too.
    TestRun t;
    std::vector<std::string> symbols;
    for (int k = 0; k < 21; ++k) symbols.emplace_back(formulaSymbolList[k]);
    std::vector<Formula> formula;
    for (const std::string& s : symbols) formula.push_back({s.c_str(), 1.0f});
    setUp(t, 2, {symbols[0]}, formula);
    checkElementsAgainstName(t.run);
    // The first symbol is matched by the name; the other twenty are not in it.
    EXPECT_EQ(t.ds.errorCount, 20);
    EXPECT_EQ(t.report().back(), "  The ELEMENT \" " + symbols[20] + " \" with SUBSCRIPT 1.00 is not in NAME");
}

}  // namespace
}  // namespace telworn

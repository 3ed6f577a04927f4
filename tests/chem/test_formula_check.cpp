// The formula check: notation, symbols, case normalisation written back, balance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "chem/element_table.hpp"
#include "chem/formula_check.hpp"
#include "chem/formula_symbols.hpp"
#include "chem_fixture.hpp"

namespace telworn {
namespace {

using testing::findings;
using testing::formulaCard;
using testing::punchEmpirical;
using testing::punchRegular;
using testing::TestRun;

std::string columns67(const std::string& card) { return std::string(card::field(card, 1, 67)); }
std::string padded(std::string text) {
    text.resize(67, ' ');
    return text;
}

struct Case {
    const char* formula;
    bool empirical;
    std::vector<std::string> messages;  // the first line of each finding, in order
    const char* stored;                 // columns 1-67 afterwards ("" = as punched)
};

TEST(FormulaCheck, NotationCases) {
    const Case cases[] = {
        {"Ca C O3", false, {}, ""},
        {"CA C O3", false, {}, "Ca C O3"},
        // Letters after the first character of a token are stored small even when rejected.
        {"CaCO3", false,
         {"  ILLEGAL CHARACTER in COLUMN  3 ON FORMULA RECORD", "  ILLEGAL CHARACTER in COLUMN  4 ON FORMULA RECORD"},
         "Caco3"},
        {"( N H4 )2 S O4", false, {}, ""},
        {"(N H4 )2 S O4", false, {"   A BLANK MUST FOLLOW ( \\ , OR * (COL= 2) ON FORMULA CARD"}, "(n H4 )2 S O4"},
        {"Fe1-x S", false, {}, ""},
        {"Fe1-X S", false, {}, "Fe1-x S"},
        {"Cx O", false, {}, ""},
        {"Cx O", true, {"  ILLEGAL ELEMENT \"Cx\" on FORMULA RECORD:"}, ""},
        {"( C H2 )n", false, {}, ""},
        {"( C H2 )2n", false, {}, ""},
        {"C H2n", false, {"  ILLEGAL CHARACTER in COLUMN  5 ON FORMULA RECORD"}, ""},
        {"C Hn", false, {"  ILLEGAL ELEMENT \"Hn\" on FORMULA RECORD:"}, ""},
        {"TR2 O3", false, {}, ""},
        {"Tr2 O3", false, {"  ILLEGAL ELEMENT \"Tr\" on FORMULA RECORD:"}, ""},
        {"Na Cl  K", false, {"  FORMULA CONTAINS 2 or more IMBEDDED BLANKS"}, ""},
        {"Na Cl", false, {}, ""},
        {" Na Cl", false,
         {"  FORMULA BEGINS with a BLANK", "  ILLEGAL CHARACTER follows a BLANK (COL=  1 ) on FORMULA RECORD"}, ""},
        {"Ca o", false, {"  LOWER CASE CHARACTER follows a BLANK (COL=  4 ) on FORMULA RECORD"}, ""},
        // A digit starts a token only in column 1 (the leading multiplier).
        {"2 Na Cl", false, {}, ""},
        {"Na 2 Cl", false, {"  ILLEGAL CHARACTER follows a BLANK (COL=  4 ) on FORMULA RECORD"}, ""},
        {"Ca . O", false, {"  ILLEGAL CHARACTER follows a BLANK (COL=  4 ) on FORMULA RECORD"}, ""},
        // Signs follow a digit or a sign; "n" follows a closing character or a number after one.
        {"Ca2+ O2--", false, {}, ""},
        {"Ca+ O", false, {"  ILLEGAL CHARACTER in COLUMN  3 ON FORMULA RECORD"}, ""},
        {"( C H2 )n2", false, {"  ILLEGAL CHARACTER in COLUMN  9 ON FORMULA RECORD"}, ""},
        {"Ca S O4 |2 H2 O", false, {}, ""},
        {"K3 \\ Fe ( C N )6 !", false, {}, ""},
        {"( Ca , Mg ) C O3", false, {}, ""},
        {"* Ca", false, {}, ""},
        {"*Ca", false, {"   A BLANK MUST FOLLOW ( \\ , OR * (COL= 2) ON FORMULA CARD"}, "*ca"},
        // An illegal element does not stop the scan: both are reported.
        {"Jj Qq", false, {"  ILLEGAL ELEMENT \"Jj\" on FORMULA RECORD:", "  ILLEGAL ELEMENT \"Qq\" on FORMULA RECORD:"},
         ""},
    };
    for (const Case& c : cases) {
        TestRun t;
        if (c.empirical)
            punchEmpirical(t.ds, c.formula);
        else
            punchRegular(t.ds, {formulaCard(c.formula)});
        checkFormulas(t.run);
        const std::string& card = c.empirical ? t.ds.empiricalFormulaCard : t.ds.regularFormulaCards[1];
        EXPECT_EQ(findings(t.report()), c.messages) << c.formula;
        EXPECT_EQ(columns67(card), padded(*c.stored ? c.stored : c.formula)) << c.formula;
        EXPECT_EQ(t.ds.errorCount, static_cast<int>(c.messages.size())) << c.formula;
        // Only "FORMULA BEGINS with a BLANK" leaves the formula out of error.
        const bool inError = std::any_of(c.messages.begin(), c.messages.end(), [](const std::string& m) {
            return m != "  FORMULA BEGINS with a BLANK";
        });
        EXPECT_EQ(c.empirical ? t.ds.chem.empiricalFormulaInError : t.ds.chem.regularFormulaInError, inError ? 1 : 0)
            << c.formula;
    }
}

TEST(FormulaCheck, SymbolInLastColumn) {
    // One-letter symbols up to column 67, whose symbol ends the field.
    TestRun t;
    std::string formula = "N";
    while (formula.size() < 65) formula += " C";
    formula += " K";  // K in column 67
    ASSERT_EQ(formula.size(), 67u);
    punchRegular(t.ds, {formulaCard(formula)});
    checkFormulas(t.run);
    EXPECT_TRUE(t.report().empty());
    EXPECT_EQ(t.ds.chem.regularFormulaInError, 0);
}

TEST(FormulaCheck, MessageShowsFormulaAsItStands) {
    // The formula line under a message shows the case changes made up to that moment.
    TestRun t;
    punchRegular(t.ds, {formulaCard("CA Qq")});
    checkFormulas(t.run);
    const std::vector<std::string> expected = {
        "", " ** ERROR  >==>", "  ILLEGAL ELEMENT \"Qq\" on FORMULA RECORD:", " " + padded("Ca Qq")};
    EXPECT_EQ(t.report(), expected);

    TestRun u;
    punchRegular(u.ds, {formulaCard("CaCO3")});
    checkFormulas(u.run);
    ASSERT_EQ(u.report().size(), 8u);
    EXPECT_EQ(u.report()[3], " " + padded("CacO3"));
    EXPECT_EQ(u.report()[7], " " + padded("Caco3"));
}

TEST(FormulaCheck, AbsentFlaggedCardEndsTheRegularCards) {
    // Card 1 in error, card 2 flagged absent and blank, card 3 never checked.
    TestRun t;
    punchRegular(t.ds, {formulaCard("CaCO3"), formulaCard("", {{69, 'A'}}), formulaCard("CA Qq")});
    checkFormulas(t.run);
    EXPECT_EQ(t.ds.errorCount, 2);
    EXPECT_EQ(t.ds.chem.regularFormulaInError, 1);
    EXPECT_EQ(columns67(t.ds.regularFormulaCards[3]), padded("CA Qq"));

    // Text on an absent-flagged card is an error, and the card is not normalised.
    TestRun u;
    punchRegular(u.ds, {formulaCard(" CA O", {{69, 'A'}})});
    checkFormulas(u.run);
    EXPECT_EQ(findings(u.report()), std::vector<std::string>{"  ABSENT FLAGGED FORMULA is NON BLANK"});
    EXPECT_EQ(u.report().back(), " " + padded(" CA O"));
    EXPECT_EQ(u.ds.errorCount, 1);
    EXPECT_EQ(u.ds.chem.regularFormulaInError, 0);
    EXPECT_EQ(columns67(u.ds.regularFormulaCards[1]), padded(" CA O"));

    TestRun v;
    punchRegular(v.ds, {formulaCard("", {{69, 'A'}})});
    checkFormulas(v.run);
    EXPECT_TRUE(v.report().empty());
}

TEST(FormulaCheck, BalanceOfParenthesesAndBrackets) {
    struct Balance {
        const char* formula;
        char column71;
        bool reported;
    };
    const Balance cases[] = {
        {"( Ca", ' ', true},
        {"( Ca", 'X', false},
        {"\\ Ca", ' ', true},
        {"Ca ) O (", ' ', false},  // the order is not checked
        {"( Ca !", ' ', true},     // a bracket does not close a parenthesis
        // The count runs over all 67 columns, also after a stop of the scan.
        {"(Ca )", ' ', false},
        {"(Ca", ' ', true},
    };
    for (const Balance& b : cases) {
        TestRun t;
        punchRegular(t.ds, {formulaCard(b.formula, {{71, b.column71}})});
        checkFormulas(t.run);
        const auto f = findings(t.report());
        const bool reported =
            std::find(f.begin(), f.end(), "  UNBALANCED PARENTHESES or BRACKETS on FORMULA RECORD") != f.end();
        EXPECT_EQ(reported, b.reported) << b.formula;
    }

    // The empirical formula gets no balance check.
    TestRun e;
    punchEmpirical(e.ds, "( Ca");
    checkFormulas(e.run);
    EXPECT_TRUE(e.report().empty());
}

TEST(FormulaCheck, EachFormulaHasItsOwnErrorFlag) {
    TestRun t;
    punchRegular(t.ds, {formulaCard("Ca C O3"), formulaCard("Qq")});
    punchEmpirical(t.ds, "C Ca O3");
    checkFormulas(t.run);
    EXPECT_EQ(t.ds.chem.regularFormulaInError, 1);
    EXPECT_EQ(t.ds.chem.empiricalFormulaInError, 0);

    TestRun u;
    punchRegular(u.ds, {formulaCard("Ca C O3")});
    punchEmpirical(u.ds, "CA c O3");
    checkFormulas(u.run);
    EXPECT_EQ(u.ds.chem.regularFormulaInError, 0);
    EXPECT_EQ(u.ds.chem.empiricalFormulaInError, 1);
    EXPECT_EQ(columns67(u.ds.empiricalFormulaCard), padded("Ca c O3"));
}

TEST(FormulaCheck, MissingRegularFormulaWarnsOnlyInDataBankRuns) {
    TestRun t;
    t.ds.control.IJOB = 1;
    checkFormulas(t.run);
    EXPECT_EQ(t.report(), std::vector<std::string>{
                              " ** WARNING **   REGULAR FORMULA was not ENTERED            ** WARNING **"});
    EXPECT_EQ(t.ds.warningCount, 1);

    TestRun u;
    u.ds.control.IJOB = 2;
    checkFormulas(u.run);
    EXPECT_TRUE(u.report().empty());
    EXPECT_EQ(u.ds.warningCount, 0);
}

TEST(FormulaSymbolList, AlphabeticalAndTheSymbolsOfTheElementTable) {
    // Alphabetical without regard to case, one-letter symbols (blank second) first.
    auto key = [](std::string_view s) {
        std::string k(s);
        for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return k;
    };
    for (int i = 1; i < kFormulaSymbolCount; ++i)
        EXPECT_LT(key(formulaSymbolList[i - 1]), key(formulaSymbolList[i])) << formulaSymbolList[i];
    std::vector<std::string> table, list;
    for (int r = 1; r <= kElementRows; ++r) table.emplace_back(elementTable(r).symbol);
    for (std::string_view s : formulaSymbolList) list.emplace_back(s);
    std::sort(table.begin(), table.end());
    std::sort(list.begin(), list.end());
    EXPECT_EQ(table, list);
}

}  // namespace
}  // namespace telworn

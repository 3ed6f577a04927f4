// The chemical name check: layout of the name, ZAM case, QX rules, lookup in the standard-name file.
#include <gtest/gtest.h>

#include "names/chemical_names.hpp"
#include "names_fixture.hpp"

namespace telworn {
namespace {

using testing::at70;
using testing::dataBankRun;
using testing::nameCard;
using testing::nameRecord;
using testing::TestRun;

// A small standard-name file in byte order: capitalised ZAM words before the small QX words.
std::vector<std::string> smallFile() {
    return {
        nameRecord("Chloride", ' ', ' ', {"Cl"}),
        nameRecord("Hydrate", '~', ' ', {"H", "O"}),
        nameRecord("Iron", ' ', '*', {"Fe"}),
        nameRecord("Nickel", ' ', '*', {"Ni"}),
        nameRecord("Oxide", ' ', ' ', {"O"}),
        nameRecord("Sodium", ' ', '*', {"Na"}),
        nameRecord("Sulphate", '?', ' ', {"S", "O"}),
        nameRecord("Zinc", ' ', '*', {"Zn"}),
        nameRecord("calcium", ' ', ' ', {"Ca"}),
        nameRecord("chloride", ' ', ' ', {"Cl"}),
        nameRecord("iron", ' ', ' ', {"Fe"}),
        nameRecord("oxo", ' ', ' ', {"O"}),
        nameRecord("sodium", ' ', ' ', {"Na"}),
        nameRecord("vanadium", ' ', ' ', {"V"}),
    };
}

NameText nameText(std::string_view name) {
    NameText t;
    for (int i = 1; i <= kNameColumns; ++i) t[i] = card::at(name, i);
    return t;
}

std::string textOf(const NameText& t) { return std::string(t.begin(), t.end()); }

// A ZAM (who 2) or QX (who 1) run with the name on card 1.
struct NameRun {
    explicit NameRun(int who, std::vector<std::string> cards, std::vector<std::string> file = smallFile()) {
        dataBankRun(t, who);
        for (std::size_t k = 0; k < cards.size(); ++k) t.ds.nameCardTexts[static_cast<int>(k) + 1] = cards[k];
        t.ds.count('6') = static_cast<int32_t>(cards.size());
        (who == 1 ? t.ds.qxNameCard : t.ds.zamNameCard) = 1;
        t.run.files.standardNames.openRecords(std::move(file));
    }
    std::vector<std::string> elements() const {
        std::vector<std::string> e;
        for (int k = 1; k <= std::min(t.ds.names.nameElementCount, kMaxNameElements); ++k)
            e.push_back(t.ds.names.nameElements[k]);
        return e;
    }
    TestRun t;
};

TEST(ZamName, CleanNameGivesItsElementsInSortedWordOrder) {
    NameRun r(2, {nameCard("ZINC oxide")});
    checkNames(r.t.run);
    EXPECT_EQ(r.t.report(), std::vector<std::string>{});
    EXPECT_EQ(r.elements(), (std::vector<std::string>{"O ", "Zn"}));
    EXPECT_EQ(r.t.ds.elementCheckBlocked, 0);
    EXPECT_EQ(r.t.ds.names.relaxedElementCheck, 0);
    // The card keeps the capitalised name; its flag columns are untouched.
    EXPECT_EQ(card::field(r.t.ds.nameCardTexts[1], 1, 12), "Zinc Oxide  ");
    EXPECT_EQ(card::at(r.t.ds.nameCardTexts[1], 69), 'P');
    // The standard-name file is rewound for the next reader.
    EXPECT_TRUE(r.t.run.files.standardNames.next().has_value());
}

TEST(ZamName, CapitalisationOfEveryWord) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (Case c : {Case{"SODIUM chloride", "Sodium Chloride"}, Case{"(NH4)2 sULFATE", "(nh4)2 Sulfate"},
                   Case{"iron-NICKEL", "Iron-nickel"}}) {
        NameRun r(2, {nameCard(c.in)});
        checkNames(r.t.run);
        std::string expected(c.out);
        EXPECT_EQ(card::field(r.t.ds.nameCardTexts[1], 1, static_cast<int>(expected.size())), expected) << c.in;
    }
}

TEST(ZamName, TwoBlanksBetweenWords) {
    NameRun r(2, {nameCard("Sodium  Chloride")});
    checkNames(r.t.run);
    EXPECT_EQ(r.t.report(), (std::vector<std::string>{
                                "", " ** ERROR  >==>",
                                " ZAM NAME has  2 BLANKS (COL  7- 8) in NAME, only ONE ALLOWED"}));
    EXPECT_EQ(r.t.ds.errorCount, 1);
    EXPECT_EQ(r.elements(), (std::vector<std::string>{"Cl", "Na"}));
}

TEST(ZamName, LeadingBlanksAndABlankName) {
    {
        // One leading blank: not left justified, and the words are still checked.
        NameRun r(2, {nameCard(" Zinc Oxide")});
        checkNames(r.t.run);
        EXPECT_EQ(r.t.report(), (std::vector<std::string>{"", " ** ERROR  >==>",
                                                           " ZAM NAME is not LEFT JUSTIFIED on RECORD 6"}));
        EXPECT_EQ(r.elements(), (std::vector<std::string>{"O ", "Zn"}));
    }
    {
        // Two leading blanks count as a blank run between words as well.
        NameRun r(2, {nameCard("  Zinc Oxide")});
        checkNames(r.t.run);
        ASSERT_EQ(r.t.report().size(), 6u);
        EXPECT_EQ(r.t.report()[5], " ZAM NAME has  2 BLANKS (COL  1- 2) in NAME, only ONE ALLOWED");
        EXPECT_EQ(r.t.ds.errorCount, 2);
    }
    {
        NameRun r(2, {nameCard("")});
        checkNames(r.t.run);
        EXPECT_EQ(r.t.report(), (std::vector<std::string>{"", " ** ERROR  >==>",
                                                           " ZAM NAME is not LEFT JUSTIFIED on RECORD 6", "",
                                                           " ** ERROR  >==>", " ZAM NAME was LEFT BLANK"}));
        EXPECT_EQ(r.t.ds.errorCount, 2);
        EXPECT_EQ(r.t.ds.elementCheckBlocked, 1);
    }
}

TEST(ZamName, ElevenWordsCheckTheFirstTenAndBlockTheElementCheck) {
    // Eleven words that are not in the file: only the ten first are looked up.
    NameRun r(2, {nameCard("Aa Bb Cc Dd Ee Ff Gg Hh Ii Jj Kk")}, {});
    checkNames(r.t.run);
    const auto& rep = r.t.report();
    ASSERT_GE(rep.size(), 4u);
    EXPECT_EQ(rep[2], "  A NAME RECORD has 10 or more WORDS, PROGRAM CHECKS FIRST 10");
    EXPECT_EQ(rep[3], at70("  SUBROUTINE for ELEMENT CHECKING NOT CALLED", "NAME"));
    EXPECT_EQ(r.t.ds.elementCheckBlocked, 1);
    EXPECT_EQ(r.t.ds.warningCount, 1);
    // The file is empty: every word gets the line without a banner.
    ASSERT_EQ(rep.size(), 14u);
    EXPECT_EQ(rep[4], " \" Aa                   \" of the ZAM NAME not in the STANDARD FILE");
    EXPECT_EQ(rep[13], " \" Jj                   \" of the ZAM NAME not in the STANDARD FILE");
    EXPECT_EQ(r.t.ds.errorCount, 10);
}

TEST(ZamName, LongWordIsCheckedByItsFirstTwentyLetters) {
    NameRun r(2, {nameCard("Abcdefghijklmnopqrstuvwxy Oxide")},
              {nameRecord("Abcdefghijklmnopqrst", ' ', ' ', {"Zn"}), nameRecord("Oxide", ' ', ' ', {"O"})});
    checkNames(r.t.run);
    EXPECT_EQ(r.t.report(), (std::vector<std::string>{
                                "", " ** WARNING ==>",
                                "  NAME PART starting \" Abcdefghijklmnopqrst \" is > 20 LETTERS, only first 20 CHECKED"}));
    EXPECT_EQ(r.t.ds.warningCount, 1);
    EXPECT_EQ(r.elements(), (std::vector<std::string>{"Zn", "O "}));
}

TEST(ZamName, WordGivenTwiceWarnsOnlyInAZamName) {
    {
        NameRun r(2, {nameCard("Zinc Zinc Oxide")});
        checkNames(r.t.run);
        EXPECT_EQ(r.t.report(), (std::vector<std::string>{"", " ** WARNING ==>",
                                                           "  ZAM NAME has the WORD Zinc                 TWICE"}));
        EXPECT_EQ(r.t.ds.warningCount, 1);
        EXPECT_EQ(r.elements(), (std::vector<std::string>{"O ", "Zn"}));
    }
    {
        NameRun r(1, {nameCard("Zinc zinc oxo", ' ')});
        checkNames(r.t.run);
        // Only the missing parentheses are reported, not the repeated word.
        EXPECT_EQ(r.t.ds.warningCount, 1);
        EXPECT_EQ(r.t.report()[2], at70("  NO PARENTHESES FOUND on QX NAME RECORD", "QXname"));
    }
}

TEST(ZamName, WordsMissingFromTheFile) {
    // "Copper" lies between records, "Zzz" after the last one.
    NameRun r(2, {nameCard("Copper Zzz Oxide")},
              {nameRecord("Chloride", ' ', ' ', {"Cl"}), nameRecord("Oxide", ' ', ' ', {"O"}),
               nameRecord("Zinc", ' ', '*', {"Zn"})});
    checkNames(r.t.run);
    EXPECT_EQ(r.t.report(), (std::vector<std::string>{
                                "", " ** ERROR  >==>",
                                " \" Copper               \" of the ZAM NAME not in the STANDARD FILE",
                                " \" Zzz                  \" of the ZAM NAME not in the STANDARD FILE"}));
    EXPECT_EQ(r.t.ds.errorCount, 2);
    EXPECT_EQ(r.elements(), (std::vector<std::string>{"O "}));
}

TEST(ZamName, RareAndRelaxingWords) {
    NameRun r(2, {nameCard("Zinc Sulphate Hydrate")});
    checkNames(r.t.run);
    EXPECT_EQ(r.t.report(), (std::vector<std::string>{
                                "", " ** WARNING ==>", " \" Sulphate             \" is RARELY used in ZAM NOMENCLATURE"}));
    EXPECT_EQ(r.t.ds.warningCount, 0) << "a rare word is shown, not counted";
    EXPECT_EQ(r.t.ds.names.relaxedElementCheck, 1);
    EXPECT_EQ(r.elements(), (std::vector<std::string>{"H ", "O ", "S ", "Zn"}));
}

TEST(ZamName, AlloyNamesAllowOnlyAlloyWords) {
    for (int who : {2, 1}) {
        NameRun r(who, {nameCard(who == 2 ? "Iron Nickel Oxide" : "Iron nickel", who == 2 ? 'P' : ' ')},
                  {nameRecord("Iron", ' ', '*', {"Fe"}), nameRecord("Nickel", ' ', '*', {"Ni"}),
                   nameRecord("Oxide", ' ', ' ', {"O"}), nameRecord("iron", ' ', ' ', {"Fe"}),
                   nameRecord("nickel", ' ', ' ', {"Ni"})});
        r.t.ds.fileSpec[4] = 'A';
        checkNames(r.t.run);
        if (who == 2) {
            EXPECT_EQ(r.t.report(), (std::vector<std::string>{
                                        "", " ** ERROR  >==>",
                                        "  NAME contains \" Oxide                \" not allowed for ALLOY NAME"}));
            EXPECT_EQ(r.t.ds.errorCount, 1);
        } else {
            // A QX run does not apply the alloy rule (only the missing parentheses are reported).
            EXPECT_EQ(r.t.ds.errorCount, 0);
        }
    }
}

TEST(ZamName, MoreThanFifteenElements) {
    // Five words implying 17 different elements, four per word: the count passes 15 at the fourth
    // symbol of the fourth word, which ends that word's symbols; the fifth word still counts.
    const char* symbols[] = {"H", "Li", "Be", "B", "C", "N", "O", "F", "Na", "Mg", "Al", "Si", "P", "S", "Cl", "K", "Ca"};
    std::vector<std::string> file;
    std::string name;
    for (int k = 0; k < 5; ++k) {
        std::string w = std::string("W") + static_cast<char>('a' + k);
        std::vector<std::string> four;
        for (int s = 0; s < 4 && 4 * k + s < 17; ++s) four.push_back(symbols[4 * k + s]);
        file.push_back(nameRecord(w, ' ', ' ', four));
        name += w + " ";
    }
    NameRun r(2, {nameCard(name)}, file);
    checkNames(r.t.run);
    EXPECT_EQ(r.t.report(), (std::vector<std::string>{
                                "", " ** WARNING ==>",
                                at70(" More than 15 UNIQUE ELEMENTS.  ELEMENT CHECK NOT MADE", "NAME")}));
    EXPECT_EQ(r.t.ds.warningCount, 1);
    EXPECT_EQ(r.t.ds.elementCheckBlocked, 1);
    EXPECT_EQ(r.t.ds.names.nameElementCount, 17);
    EXPECT_EQ(r.elements().size(), 15u);
    EXPECT_EQ(r.elements().back(), "Cl");
}

TEST(ZamName, ContinuedOnTheNextNameCard) {
    NameRun r(2, {nameCard("Sodium", 'P', 'C'), nameCard("CHLORIDE hydrate", ' ')});
    checkNames(r.t.run);
    EXPECT_EQ(r.t.report(), std::vector<std::string>{});
    EXPECT_EQ(r.elements(), (std::vector<std::string>{"Cl", "H ", "O ", "Na"}));
    EXPECT_EQ(card::field(r.t.ds.nameCardTexts[2], 1, 16), "Chloride Hydrate");
}

TEST(ZamName, WordOpenAtColumn68IsNotStored) {
    std::string name = "Zinc";
    name.resize(64, ' ');
    name += "Iron";  // columns 65-68
    NameRun r(2, {nameCard(name)});
    checkNames(r.t.run);
    ASSERT_EQ(r.t.report().size(), 3u);
    EXPECT_EQ(r.t.report()[2], " ZAM NAME has 60 BLANKS (COL  5-64) in NAME, only ONE ALLOWED");
    EXPECT_EQ(r.elements(), (std::vector<std::string>{"Zn"}));
}

TEST(ZamName, NoNameCardNothingToCheck) {
    NameRun r(2, {nameCard("Zinc Oxide")});
    r.t.ds.zamNameCard = 0;
    checkNames(r.t.run);
    EXPECT_TRUE(r.t.report().empty());
    EXPECT_EQ(r.t.ds.elementCheckBlocked, 0);
}

// --- QX names ---

TEST(QxName, NumberFieldAndSeparatorsLeaveTheWords) {
    struct Case {
        const char* name;
        std::vector<std::string> messages;  // the message lines (after their banners)
        std::vector<std::string> elements;
    };
    auto qx = [](const char* text) { return at70(text, "QXname"); };
    auto notInFile = [](std::string word) {
        word.resize(20, ' ');
        return " \" " + word + " \" of the QX  NAME not in the STANDARD FILE";
    };
    const Case cases[] = {
        {"Sodium chloride (1^1)", {}, {"Cl", "Na"}},
        {"sodium chloride (1^1)", {qx("  The QX NAME begins with a LOWER CASE ALPHABETIC CHARACTER")}, {"Cl", "Na"}},
        {"Sodium chloride (1^1^1)", {qx(" NAMES and NUMBERS are not EQUAL in QX NAME")}, {"Cl", "Na"}},
        {"Sodium (1a)", {qx(" ILLEGAL CHARACTER FOUND in NUMBER FIELD of QX NAME")}, {"Na"}},
        {"Sodium chloride", {qx("  NO PARENTHESES FOUND on QX NAME RECORD")}, {"Cl", "Na"}},
        {"Calcium | iron (1^1)", {}, {"Ca", "Fe"}},
        {"Calcium |iron (1^1)",
         {qx(" BLANKS MUST PRECEED and FOLLOW EXCLAMATION POINT in QX NAME"), notInFile("|iron")}, {"Ca"}},
        {"Sodium (1))", {qx("  UNBALANCED or EXCESSIVE PARENTHESES on QX NAME RECORD")}, {"Na"}},
        {"Sodium,calcium chloride (1,1^2)", {}, {"Ca", "Cl", "Na"}},
        {"Sodium,calcium chloride (1^2)", {qx("  NAMES and NUMBERS do not have EQUAL COMMAS in QX NAME")},
         {"Ca", "Cl", "Na"}},
        {"Sodium vanadium (1^1+)", {}, {"O ", "Na", "V "}},
        {"1-sodium (1)", {qx("  The QX NAME does not START with an ALPHABETIC CHARACTER"), notInFile("1")}, {"Na"}},
    };
    for (const Case& c : cases) {
        NameRun r(1, {nameCard(c.name, 'N')});
        checkNames(r.t.run);
        std::vector<std::string> messages;
        for (const std::string& line : r.t.report())
            if (!line.empty() && line != " ** WARNING ==>" && line != " ** ERROR  >==>") messages.push_back(line);
        EXPECT_EQ(messages, c.messages) << c.name;
        EXPECT_EQ(r.elements(), c.elements) << c.name;
        EXPECT_EQ(card::field(r.t.ds.nameCardTexts[1], 1, 68), card::field(nameCard(c.name), 1, 68))
            << "the QX name card is never changed";
    }
}

TEST(QxName, WorkingCopyAfterTheRules) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"Sodium chloride (1^1)", "sodium chloride"},
        {"Calcium | iron (1^1)", "calcium iron"},
        // A charge sign in the number field leaves "oxo" where the field began.
        {"Vanadium (1+)", "vanadium oxo"},
        // Separators before the field become blanks, also without one.
        {"Iron/nickel*zinc", "iron nickel zinc"},
        // An exclamation point inside the number field is an error and stays to be blanked.
        {"Iron (1|1)", "iron"},
    };
    for (const Case& c : cases) {
        TestRun t;
        NameText text = nameText(c.in);
        QXname(t.run, text);
        std::string out = textOf(text);
        while (!out.empty() && out.back() == ' ') out.pop_back();
        EXPECT_EQ(out, c.out) << c.in;
    }
}

TEST(QxName, ExclamationPointAfterTheOpeningParenthesis) {
    TestRun t;
    NameText text = nameText("Iron (1 | 1)");
    QXname(t.run, text);
    EXPECT_NE(t.reportText().find(" QX NAME CONTAINS ILLEGAL EXCLAMATION POINT"), std::string::npos);
}

TEST(QxName, ClosingParenthesisAloneBlanksFromColumnOne) {
    // Only a ")" in the name: the field to blank runs from column 1, never before it.
    TestRun t;
    NameText text = nameText("Iron 1) nickel");
    QXname(t.run, text);
    std::string out = textOf(text);
    EXPECT_EQ(out.substr(0, 15), "        nickel ");
    EXPECT_EQ(t.ds.errorCount, 1);
}

}  // namespace
}  // namespace telworn

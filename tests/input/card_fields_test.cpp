// Card fields: the data set heading, the numeric reads of each card type and their errors, the
// "X" rules of card 3, the repair of the Z field and the editorial flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "input/card_fields.hpp"
#include "input/deck_fixture.hpp"
#include "input/editorial_flags.hpp"

namespace telworn::testing {
namespace {

const std::string kErrorBanner = " ** ERROR  >==>";
const std::string kWarningBanner = " ** WARNING ==>";

std::string listed(const std::string& card) { return " " + card.substr(0, 79); }

// A table message: the text, then the (blank) routine name in columns 70-77.
std::string tableMessage(std::string text, std::string routine = "        ") {
    text.resize(69, ' ');
    return text + routine;
}

std::vector<std::string> flagError(int column, int record, char type) {
    char text[80];
    std::snprintf(text, sizeof text, " INVALID EDITORIAL FLAG in COLUMN%3d of RECORD%3d of TYPE \" %c \"", column, record,
                  type);
    return {"", kErrorBanner, text};
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(CellCard, HeadingFramingAndCell) {
    TestRun t;
    readCards(t, {punch('1', {{1, "  5.64020"}, {28, " 90.0000"}, {52, "C"}, {65, "X"}, {67, "S"}, {69, "N"}, {71, "M"}}),
                  punch('K')});
    std::vector<std::string> expected = {
        "", "               ***    CUBIC    ***           ***         70/ 1/01      0:00:00", ""};
    EXPECT_EQ(t.report(), expected);
    EXPECT_EQ(t.ds.dataSetId, "STEST01");
    EXPECT_EQ(t.ds.crystalSystem, 'C');
    EXPECT_FLOAT_EQ(t.ds.AI, 5.6402f);
    EXPECT_EQ(t.ds.BI, 0.0f);
    EXPECT_FLOAT_EQ(t.ds.ALPHI, 90.0f);
    EXPECT_EQ(std::string(t.ds.IED1.begin(), t.ds.IED1.end()), "C XSNM");
    EXPECT_TRUE(t.ds.present('1'));
    EXPECT_EQ(t.ds.count('1'), 1);
}

TEST(CellCard, SystemNamesAndInvalidCodes) {
    struct Case {
        char system;
        Control control;
        std::string name;
        std::string message;  // empty: the cell is read
    };
    const std::vector<Case> cases = {
        {'A', numericalRun(), "  ANORTHIC  ", ""},
        {'M', numericalRun(), " MONOCLINIC ", ""},
        {'O', numericalRun(), "ORTHORHOMBIC", ""},
        {'T', numericalRun(), " TETRAGONAL ", ""},
        {'H', numericalRun(), " HEXAGONAL  ", ""},
        {'R', numericalRun(), "RHOMBOHEDRAL", ""},
        {'X', qxDataBankRun(), "  UNKNOWN   ", " INVALID Crystal System CODE= X       Valid Codes: A M O T H R C  "},
        {'X', zamDataBankRun(), "  UNKNOWN   ", ""},
        {'Q', zamDataBankRun(), "   ERROR    ", " INVALID Crystal System CODE= Q       Valid Codes: A M O T H R C X"},
    };
    for (const Case& c : cases) {
        TestRun t;
        t.ds.control = c.control;
        decodeCellCard(t.run, punchFramed('1', {{1, "  4.00000"}, {69, "N"}}, kTestId, c.system));
        ASSERT_GE(t.report().size(), 3u);
        EXPECT_EQ(t.report()[1].substr(19, 12), c.name) << c.system;
        if (c.message.empty()) {
            EXPECT_EQ(t.report().size(), 3u) << c.system;
            EXPECT_FLOAT_EQ(t.ds.AI, 4.0f) << c.system;
        } else {
            ASSERT_EQ(t.report().size(), 4u) << c.system;
            EXPECT_EQ(t.report()[3], c.message);
            EXPECT_EQ(t.ds.AI, 0.0f) << c.system;
        }
        EXPECT_EQ(t.ds.errorCount + t.ds.warningCount, 0) << c.system;
    }
}

TEST(CellCard, DateAndTime) {
    struct Case {
        std::time_t when;
        std::string date, time;
    };
    const std::vector<Case> cases = {
        {0, "70/ 1/01", " 0:00:00"},
        {1704445623, "24/ 1/05", " 9:07:03"},  // 2024-01-05 09:07:03
        {946684799, "99/12/31", "23:59:59"},
        {1286704800, "10/10/10", "10:00:00"},
    };
    for (const Case& c : cases) {
        std::string date, time;
        formatDateTime(Clock::fixed(c.when), date, time);
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(time, c.time);
    }
}

// Unreadable numeric fields: each type reports in its own way and keeps the card stored.
struct ReadErrorCase {
    std::string name;
    std::vector<std::string> cards;  // between the cell card and the end card
    std::vector<std::string> report;
    int warnings, errors;
};

void PrintTo(const ReadErrorCase& c, std::ostream* os) { *os << c.name; }


std::vector<ReadErrorCase> readErrorCases() {
    const std::string esd = punch('2', {{1, "  0.0x100"}});
    const std::string tab = punch('2', {{1, "  0.0\t100"}});
    const std::string sg = punch('3', {{1, "Fm3m"}, {20, "     4"}, {30, " 2.1x5"}});
    const std::string f = punch('F', {{1, "CuKa1"}, {7, "1.54x59"}});
    const std::string g = punch('G', {{17, "0.x5"}});
    const std::string h = punch('H', {{21, "12a"}});
    const std::string a = punch('A', {{1, "cF   x8.0E"}});
    const std::string line = punch('I', {{1, " 2.8200100"}, {24, " 1.99x0 50"}, {47, " 1.6280 30"}});
    const std::string dSpacings = punch('F', {{30, "D"}});
    auto illegal = [](char type, const std::string& card) {
        return std::vector<std::string>{"", kErrorBanner,
                                        std::string(" ** ILLEGAL CHARACTER on Card TYPE ") + type + "  CARD READ WAS:",
                                        listed(card)};
    };
    return {
        {"EsdCard", {esd}, illegal('2', esd), 0, 1},
        {"TabInEsdCard", {tab}, illegal('2', tab), 0, 1},
        {"SpaceGroupCard", {sg}, illegal('3', sg), 0, 1},
        {"CardF", {f}, illegal('F', f), 0, 1},
        {"CardG", {g}, illegal('G', g), 0, 1},
        {"CardH", {h}, illegal('H', h), 0, 1},
        {"CardA",
         {a},
         {"", kWarningBanner, "  ENCOUNTERED ERROR WHILE READING DATA FROM CARD TYPE \"A\"; CARD WAS:", " " + a,
          " DATA may be LOST but PROBABLY is OK. CHECK INPUT/OUTPUT"},
         1, 0},
        {"LineCardField",
         {dSpacings, line},
         {"", kErrorBanner, "  READ ERROR for the 2th FIELD on the 1th CARD TYPE I", listed(line)},
         0, 1},
    };
}

class ReadErrors : public ::testing::TestWithParam<ReadErrorCase> {};

TEST_P(ReadErrors, ReportedAndCounted) {
    const ReadErrorCase& c = GetParam();
    std::vector<std::string> deck = {cubicCell()};
    deck.insert(deck.end(), c.cards.begin(), c.cards.end());
    deck.push_back(punch('K'));
    TestRun t;
    readCards(t, deck);
    EXPECT_EQ(afterHeading(t), c.report);
    EXPECT_EQ(t.ds.warningCount, c.warnings);
    EXPECT_EQ(t.ds.errorCount, c.errors);
    EXPECT_EQ(t.ds.deckStatus, 1);
    for (const std::string& card : c.cards) EXPECT_TRUE(t.ds.present(card::at(card, 80)));
}

INSTANTIATE_TEST_SUITE_P(CardTypes, ReadErrors, ::testing::ValuesIn(readErrorCases()),
                         [](const ::testing::TestParamInfo<ReadErrorCase>& info) { return info.param.name; });

TEST(ReadErrorsKeep, WhatWasReadTheFlagsAndTheDefaultWavelength) {
    TestRun t;
    readCards(t, {cubicCell(), punch('3', {{1, "Fm3m"}, {20, "     4"}, {30, " 2.1x5"}, {44, "E"}}),
                  punch('F', {{1, "CuKa1"}, {7, "1.54x59"}, {30, "D"}, {57, "I"}}),
                  punch('G', {{1, "D"}, {17, "0.x5"}, {24, "S"}, {25, "B"}}),
                  punch('I', {{1, " 2.8200100"}, {24, " 1.99x0 50"}, {47, " 1.6280 30"}}), punch('K')});
    EXPECT_EQ(t.ds.spaceGroupSymbol, "Fm3m    ");
    EXPECT_FLOAT_EQ(t.ds.formulaUnitsZ, 4.0f);
    // Character fields are taken as punched, also behind an unreadable number.
    EXPECT_EQ(t.ds.IED3[3], 'E');
    EXPECT_EQ(t.ds.IEDF[3], 'D');
    EXPECT_EQ(t.ds.IEDF[6], 'I');
    EXPECT_EQ(t.ds.IEDG[4], 'S');
    EXPECT_EQ(t.ds.qualityMark, 'B');
    EXPECT_FLOAT_EQ(t.ds.wavelength, 1.5405981f);
    ASSERT_EQ(t.ds.lines.lineCount, 2);
    EXPECT_FLOAT_EQ(t.ds.lines.dSpacing[2], 1.628f);
    EXPECT_EQ(t.ds.lines.intensity[2], 30);
}

TEST(ReadErrorsKeep, FlagChecksOfCardsThreeFAndG) {
    // A number that cannot be read does not stop the check of the card's flag columns (card G's
    // "K" rule included); only the cell card skips its flags.
    const std::string sg = punch('3', {{1, "Fm3m"}, {9, "X"}, {30, " 2.1x5"}});
    const std::string f = punch('F', {{1, "CuKa1"}, {7, "1.54x59"}, {16, "Q"}});
    const std::string g = punch('G', {{17, "0.x5"}, {24, "E"}, {25, "K"}, {26, "Q"}});
    auto cardLine = [](const std::string& card) { return std::string(1, ' ').append(card, 0, 79); };
    TestRun t;
    readCards(t, {punch('1', {{1, "  5.6x020"}, {69, "N"}, {71, "Q"}}), sg, f, g, punch('K')}, qxDataBankRun());
    const std::vector<std::string> illegal3 = {" ** ILLEGAL CHARACTER on Card TYPE 3  CARD READ WAS:", cardLine(sg)};
    const std::vector<std::string> illegalF = {" ** ILLEGAL CHARACTER on Card TYPE F  CARD READ WAS:", cardLine(f)};
    const std::vector<std::string> illegalG = {" ** ILLEGAL CHARACTER on Card TYPE G  CARD READ WAS:", cardLine(g)};
    const std::vector<std::string> expected = joined({
        {" iNVALID character on card type 1."},
        {"", kErrorBanner}, illegal3, flagError(9, 1, '3'),
        {"", kErrorBanner}, illegalF, flagError(16, 1, 'F'),
        {"", kErrorBanner}, illegalG,
        {"", kWarningBanner, tableMessage(" INPUT FINAL QM=\"K\" is being SET to BLANK")},
        {"", kErrorBanner, tableMessage("  When PRELIMINARY MARK = \"E\"  FINAL MARK MUST be NON-BLANK")},
        flagError(26, 1, 'G'),
    });
    const std::vector<std::string> report = afterHeading(t);
    ASSERT_GE(report.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(report.begin(), report.begin() + static_cast<long>(expected.size())), expected);
    EXPECT_EQ(card::at(t.ds.experimentCard2Text, 25), ' ');
    EXPECT_EQ(t.ds.warningCount, 1);
}

TEST(CellCard, UnreadableCellIsReportedWithoutCounting) {
    TestRun t;
    readCards(t, {punch('1', {{1, "  5.6x020"}}), punch('K')});
    EXPECT_EQ(afterHeading(t), std::vector<std::string>{" iNVALID character on card type 1."});
    EXPECT_EQ(t.ds.errorCount, 0);
}

TEST(SpaceGroupCard, FieldsAndDensities) {
    TestRun t;
    readCards(t, {cubicCell(), punch('3', {{1, "Fm3m"}, {9, "E"}, {20, "   4.0"}, {26, "G"}, {30, "  2.17"}, {38, " 2.164"}, {44, "E"}}),
                  punch('K')});
    EXPECT_EQ(t.ds.spaceGroupSymbol, "Fm3m    ");
    EXPECT_EQ(std::string(t.ds.IED3.begin(), t.ds.IED3.end()), "EGE");
    EXPECT_FLOAT_EQ(t.ds.formulaUnitsZ, 4.0f);
    EXPECT_FLOAT_EQ(t.ds.measuredDensity, 2.17f);
    EXPECT_FLOAT_EQ(t.ds.xrayDensity, 2.164f);
    // The Z field was right-justified before the card was stored.
    EXPECT_EQ(card::field(t.ds.spaceGroupCardText, 20, 6), "     4");
}

TEST(SpaceGroupCard, NoCellRules) {
    const std::string id(kTestId);
    auto x = [&](char type, std::initializer_list<Punch> fields) { return punchFramed(type, fields, id, 'X'); };
    const std::string invalidSystem = " INVALID Crystal System CODE= X       Valid Codes: A M O T H R C  ";

    // Space group, Z and Dx are blanked out; Dm stays.
    {
        const std::string sg = x('3', {{1, "P21/c"}, {9, "E"}, {20, "     4"}, {30, " 2.100"}, {38, " 2.150"}, {44, "E"}});
        TestRun t;
        readCards(t, {x('1', {}), sg, x('K', {})});
        std::vector<std::string> expected = {
            invalidSystem, "", kWarningBanner,
            " ** WARNING ** Space Group, Z, or DX entered for Unknonw Crystal System",
            "  Fields have been blanked out - Card Type 3 as Input:", " " + sg.substr(0, 71)};
        EXPECT_EQ(afterHeading(t), expected);
        EXPECT_EQ(t.ds.warningCount, 1);
        EXPECT_TRUE(t.ds.present('3'));
        EXPECT_EQ(card::field(t.ds.spaceGroupCardText, 1, 44), std::string(29, ' ') + " 2.100" + std::string(9, ' '));
        EXPECT_FLOAT_EQ(t.ds.measuredDensity, 2.1f);
        EXPECT_EQ(t.ds.xrayDensity, 0.0f);
        EXPECT_EQ(t.ds.formulaUnitsZ, 0.0f);
    }
    // Without Dm the card goes.
    {
        const std::string sg = x('3', {{1, "P21/c"}, {38, " 2.150"}});
        std::string blanked = sg;
        card::put(blanked, 1, 9, "");
        card::put(blanked, 38, 7, "");
        TestRun t;
        readCards(t, {x('1', {}), sg, x('K', {})});
        std::vector<std::string> expected = {
            invalidSystem, "", kWarningBanner,
            " ** WARNING ** Space Group, Z, or DX entered for Unknonw Crystal System",
            "  Fields have been blanked out - Card Type 3 as Input:", " " + sg.substr(0, 71), "", kWarningBanner,
            " ** WARNING ** CARD 3 Deleted;  Crystal System is X.  No \"DM\" on the CARD:", " " + blanked};
        EXPECT_EQ(afterHeading(t), expected);
        EXPECT_EQ(t.ds.warningCount, 2);
        EXPECT_FALSE(t.ds.present('3'));
        EXPECT_EQ(t.ds.count('3'), 0);
        EXPECT_EQ(t.ds.spaceGroupCardText, card::blank());
    }
    // Only Dm: kept silently.
    {
        TestRun t;
        readCards(t, {x('1', {}), x('3', {{30, " 2.100"}}), x('K', {})});
        EXPECT_EQ(afterHeading(t), std::vector<std::string>{invalidSystem});
        EXPECT_TRUE(t.ds.present('3'));
    }
}

TEST(ZIpack, RightJustifiesZ) {
    struct Case {
        std::string punched, stored;
        bool warned;
    };
    const std::vector<Case> cases = {
        {"4.00  ", "     4", false},
        {"40.   ", "    40", false},
        {"4     ", "     4", true},
        {"4.5   ", "   4.5", false},
        {"      ", "      ", false},
        {"     4", "     4", false},
        {"   4.0", "     4", false},
        {"0.0   ", "     0", false},
        {"  .   ", "      ", false},
        {" 12 x ", "  12 x", true},  // no point: an integer with a trailing blank
    };
    for (const Case& c : cases) {
        TestRun t;
        std::string card = punch('3', {{1, "Fm3m"}, {20, c.punched}, {26, "E"}});
        ZIpack(t.run, card);
        EXPECT_EQ(card::field(card, 20, 6), c.stored) << "'" << c.punched << "'";
        EXPECT_EQ(card::at(card, 26), 'E');
        EXPECT_EQ(t.ds.warningCount, c.warned ? 1 : 0) << "'" << c.punched << "'";
        if (c.warned) {
            std::vector<std::string> expected = {
                "", kWarningBanner,
                tableMessage("  INTEGER Z PUNCHED with TRAILING BLANK -  COLUMNS 20-25 of RECORD 3", "ZIpack  ")};
            EXPECT_EQ(t.report(), expected);
        }
    }
}

// Editorial flags, checked in data-bank runs on the stored cards.
struct FlagCase {
    std::string name;
    Control control;
    std::vector<std::string> cards;  // between the cell card and the end card
    std::vector<std::string> report;
    int warnings, errors;
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }


std::vector<FlagCase> flagCases() {
    const Control qx = qxDataBankRun();
    Control numerical = numericalRun();
    return {
        {"AllowedFlagsAreSilent",
         qx,
         {punch('3', {{1, "Fm3m"}, {9, "T"}, {26, "E"}, {44, "E"}}), punch('5', {{1, "IOMA"}}),
          punch('6', {{1, "Sodium Chloride"}, {69, "D"}}), punch('7', {{1, "Na Cl"}, {68, "G"}, {69, "H"}}),
          punch('8', {{1, "Cl Na"}, {68, "G"}, {69, "E"}}), punch('A', {{1, "cF    8.0E"}}),
          punch('B', {{1, "remark"}, {68, "TM"}}),
          punch('F', {{16, "E"}, {21, "N"}, {31, "D"}, {32, "R"}, {41, "C"}, {57, "E"}}),
          punch('G', {{1, "C"}, {3, "I"}, {22, "R"}, {24, "B"}, {25, "O"}, {26, "B"}})},
         {},
         0, 0},
        {"SpaceGroupColumn9", qx, {punch('3', {{1, "Fm3m"}, {9, "X"}})}, flagError(9, 1, '3'), 0, 1},
        {"FlagCardColumnsInOrder", qx, {punch('5', {{1, "XOMQ"}})}, joined({flagError(1, 1, '5'), flagError(4, 1, '5')}), 0, 2},
        {"FlagCardWithoutFile",
         qx,
         {punch('5')},
         {"", kErrorBanner, tableMessage("  FILE SPECIFICATION ENTERED on RECORD TYPE 5 (COL 1-4)")},
         0, 1},
        {"QxNameFlag", qx, {punch('6', {{1, "Halite"}, {69, "P"}, {71, "1"}})}, flagError(69, 1, '6'), 0, 1},
        {"FormulaFlags", qx, {punch('7', {{1, "Na Cl"}, {68, "X"}, {69, "Q"}})}, joined({flagError(68, 1, '7'), flagError(69, 1, '7')}), 0, 2},
        {"EmpiricalFlag", qx, {punch('8', {{1, "Cl Na"}, {68, "X"}, {69, "E"}})}, flagError(68, 1, '8'), 0, 1},
        {"TypeCardFlag", qx, {punch('A', {{1, "cF    8.0Q"}})}, flagError(10, 1, 'A'), 0, 1},
        {"CommentCode",
         qx,
         {punch('B', {{1, "first"}}), punch('B', {{1, "second"}, {68, "ZZ"}})},
         flagError(68, 2, 'B'),
         0, 1},
        {"CardFColumns",
         qx,
         {punch('F', {{16, "X"}, {21, "Z"}, {31, "X"}, {32, "Z"}, {41, "Z"}, {57, "Q"}})},
         joined({flagError(16, 1, 'F'), flagError(21, 1, 'F'), flagError(31, 1, 'F'), flagError(32, 1, 'F'),
                 flagError(41, 1, 'F'), flagError(57, 1, 'F')}),
         0, 6},
        {"PreliminaryMarkMayNotBeBlank", qx, {punch('G', {{1, "D"}, {3, "P"}})}, flagError(24, 1, 'G'), 0, 1},
        {"FinalMarkKThenMissingFinalMark",
         qx,
         {punch('G', {{24, "E"}, {25, "K"}})},
         {"", kWarningBanner, tableMessage(" INPUT FINAL QM=\"K\" is being SET to BLANK"), "", kErrorBanner,
          tableMessage("  When PRELIMINARY MARK = \"E\"  FINAL MARK MUST be NON-BLANK")},
         1, 1},
        {"CardGColumns",
         qx,
         {punch('G', {{1, "Z"}, {3, "Z"}, {22, "Z"}, {24, "S"}, {25, "Z"}, {26, "Z"}})},
         joined({flagError(1, 1, 'G'), flagError(3, 1, 'G'), flagError(22, 1, 'G'), flagError(25, 1, 'G'),
                 flagError(26, 1, 'G')}),
         0, 5},
        {"NumericalRunChecksNoFlags",
         numerical,
         {punch('3', {{9, "X"}}), punch('5', {{1, "XXXX"}}), punch('G', {{25, "K"}})},
         {},
         0, 0},
    };
}

class Flags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(Flags, OutsideTheirSets) {
    const FlagCase& c = GetParam();
    std::vector<std::string> deck = {punch('1', {{1, "  5.64020"}, {69, "N"}})};
    deck.insert(deck.end(), c.cards.begin(), c.cards.end());
    deck.push_back(punch('K'));
    TestRun t;
    t.ds.control = c.control;
    t.run.files.data.openRecords(deck);
    readDeck(t.run);
    // The end checks of a data-bank run come last; they are left out here.
    std::vector<std::string> report = afterHeading(t);
    std::size_t cut = report.size();
    int endErrors = 0;
    for (std::size_t i = 2; i < report.size(); ++i) {
        if (report[i] == " MINERAL NAME or MINERAL FILE flag NOT ENTERED" ||
            report[i] == " CARDS 1,5,7,9,K REQUIRED to build QX DATA BANK") {
            cut = std::min(cut, i - 2);
            ++endErrors;
        }
    }
    std::vector<std::string> flags(report.begin(), report.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(flags, c.report);
    EXPECT_EQ(t.ds.warningCount, c.warnings);
    EXPECT_EQ(t.ds.errorCount, c.errors + endErrors);
}

INSTANTIATE_TEST_SUITE_P(CardTypes, Flags, ::testing::ValuesIn(flagCases()),
                         [](const ::testing::TestParamInfo<FlagCase>& info) { return info.param.name; });

TEST(FlagsOfTheCellCard, DependOnTheDataBank) {
    struct Case {
        Control control;
        std::string card;
        std::vector<int> badColumns;
    };
    const std::vector<Case> cases = {
        {qxDataBankRun(), punch('1', {{1, "  5.64020"}}), {69}},  // blank column 69: QX only
        {zamDataBankRun(), punch('1', {{1, "  5.64020"}}), {}},
        {qxDataBankRun(), punch('1', {{1, "  5.64020"}, {52, "L"}, {69, "N"}}), {52}},  // L in column 52: ZAM only
        {zamDataBankRun(), punch('1', {{1, "  5.64020"}, {52, "L"}}), {}},
        {zamDataBankRun(), punch('1', {{1, "  5.64020"}, {54, "X"}, {55, "Q"}, {65, "Q"}, {67, "Q"}, {71, "Q"}}),
         {54, 55, 65, 67, 71}},
    };
    for (const Case& c : cases) {
        TestRun t;
        t.ds.control = c.control;
        decodeCellCard(t.run, c.card);
        std::vector<std::string> expected = {t.report()[0], t.report()[1], t.report()[2]};
        for (int column : c.badColumns) {
            auto e = flagError(column, 1, '1');
            expected.insert(expected.end(), e.begin(), e.end());
        }
        EXPECT_EQ(t.report(), expected);
        EXPECT_EQ(t.ds.errorCount, static_cast<int>(c.badColumns.size()));
    }
    // The first character of the ID is a flag too.
    TestRun t;
    t.ds.control = zamDataBankRun();
    decodeCellCard(t.run, punchFramed('1', {{1, "  5.64020"}}, "TEST001", 'C'));
    EXPECT_EQ(t.report().back(), flagError(72, 1, '1').back());
}

TEST(FlagsOfTheTypeCard, PearsonLettersTakeTheirCase) {
    TestRun t;
    readCards(t, {punch('1', {{1, "  5.64020"}, {69, "N"}}), punch('A', {{1, "Cf    8.0E"}}), punch('K')}, qxDataBankRun());
    EXPECT_EQ(t.ds.pearsonLetters[1], 'c');
    EXPECT_EQ(t.ds.pearsonLetters[2], 'F');
}

TEST(FlagsOfTheNameCard, ZamAndOtherRuns) {
    TestRun zam, both;
    zam.ds.control = zamDataBankRun();
    zam.ds.nameFlag[2] = ' ';
    checkFlags(zam.run, 2, '6');
    EXPECT_EQ(zam.report(), flagError(69, 2, '6'));
    both.ds.control = Control{.IJOB = 1, .IWHO = 3};
    both.ds.nameFlag[1] = 'Z';
    checkFlags(both.run, 1, '6');
    EXPECT_TRUE(both.report().empty());
}

}  // namespace
}  // namespace telworn::testing

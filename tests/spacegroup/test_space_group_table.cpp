// The built-in space-group table against an independent one, and its lookup, check and QX steps.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cell/cell_checks.hpp"
#include "dataset/card.hpp"
#include "spacegroup/space_group_table.hpp"
#include "support/test_support.hpp"

namespace telworn {
namespace {

using testing::TestRun;

std::string pad8(const std::string& s) {
    std::string t = s;
    t.resize(8, ' ');
    return t;
}

// The crystal-system segment a main row belongs to: "A", "Mb", "O", "T", "H", "C", "Mc".
std::string systemOfMainRow(int row) {
    for (const auto& [code, system, cUnique] :
         {std::tuple{"A", 'A', false}, {"Mb", 'M', false}, {"O", 'O', false}, {"T", 'T', false}, {"H", 'H', false},
          {"C", 'C', false}, {"Mc", 'M', true}}) {
        const RowRange r = spaceGroupSegments(system, cUnique).main;
        if (row >= r.first && row <= r.last) return code;
    }
    return "?";
}

// The segment an alternate row belongs to, as for the main rows; "H2" for the second trigonal
// segment and "A" for the two anorthic rows.
std::string systemOfAlternateRow(int row) {
    for (const auto& [code, system, cUnique] :
         {std::tuple{"A", 'A', false}, {"Mb", 'M', false}, {"O", 'O', false}, {"T", 'T', false}, {"H", 'H', false},
          {"C", 'C', false}, {"Mc", 'M', true}}) {
        const SpaceGroupSegments s = spaceGroupSegments(system, cUnique);
        for (int k = 0; k < s.alternateCount; ++k)
            if (row >= s.alternate[k].first && row <= s.alternate[k].last)
                return std::string(code) + (system == 'H' && k == 1 ? "2" : "");
    }
    return "?";
}

// Main row r as the oracle reads the table: "main|row|symbol|number|system".
std::string mainRowLine(int r) {
    const SpaceGroupRow& row = spaceGroupTable.main[static_cast<std::size_t>(r - 1)];
    return "main|" + std::to_string(r) + "|" + std::string(row.symbol) + "|" + std::string(row.number) + "|" +
           systemOfMainRow(r) + "\n";
}

TEST(SpaceGroupTable, EveryRowNamesItsGroupAndSettingInAnIndependentTable) {
    // gemmi reads each symbol (compact notation expanded, monoclinic with its unique axis) and
    // must give the row's number; settings of one group must be distinct, the unlettered and "A"
    // rows the standard setting, monoclinic A-C b unique and D-F c unique; the placeholders stand
    // at the groups that have an enantiomorphic partner (cctbx). Each alternate row must carry
    // the main row of highest symmetry (cctbx's group order) that its partly determined symbol
    // fits (the reading is the oracle's).
    testing::TempDir dir;
    std::string rows;
    int covered = 0;
    for (int r = 1; r <= kMainRowCount; ++r) {
        const SpaceGroupRow& row = spaceGroupTable.main[static_cast<std::size_t>(r - 1)];
        ASSERT_EQ(row.symbol.size(), 8u) << r;
        ASSERT_EQ(row.number.size(), 4u) << r;
        const std::string system = systemOfMainRow(r);
        ASSERT_NE(system, "?") << "row " << r << " is in no segment";
        ++covered;
        rows += mainRowLine(r);
    }
    EXPECT_EQ(covered, kMainRowCount);
    // The alternate rows with the segment they stand in; the second trigonal segment apart.
    for (int r = 1; r <= kAlternateRowCount; ++r) {
        const SpaceGroupRow& row = spaceGroupTable.alternate[static_cast<std::size_t>(r - 1)];
        const std::string system = systemOfAlternateRow(r);
        ASSERT_NE(system, "?") << "alternate row " << r << " is in no segment";
        rows += "alternate|" + std::to_string(r) + "|" + std::string(row.symbol) + "|" + std::string(row.number) +
                "|" + system + "\n";
    }
    dir.write("rows.txt", rows);
    const auto result = testing::runCommand("/usr/bin/python3 " TELWORN_SOURCE_DIR
                                            "/tests/spacegroup/space_group_oracle.py table " +
                                            dir.path + "/rows.txt 2>&1");
    EXPECT_EQ(result.status, 0) << result.out;
}

TEST(SpaceGroupTable, SegmentsCoverEveryRowOfBothPartsOnce) {
    std::vector<int> main(kMainRowCount + 1, 0), alternate(kAlternateRowCount + 1, 0);
    for (const auto& [system, cUnique] : {std::pair{'A', false}, {'M', false}, {'M', true}, {'O', false},
                                          {'T', false}, {'H', false}, {'C', false}}) {
        const SpaceGroupSegments s = spaceGroupSegments(system, cUnique);
        for (int r = s.main.first; r <= s.main.last; ++r) ++main[static_cast<std::size_t>(r)];
        for (int k = 0; k < s.alternateCount; ++k)
            for (int r = s.alternate[k].first; r <= s.alternate[k].last; ++r) ++alternate[static_cast<std::size_t>(r)];
    }
    for (int r = 1; r <= kMainRowCount; ++r) EXPECT_EQ(main[static_cast<std::size_t>(r)], 1) << "main row " << r;
    for (int r = 1; r <= kAlternateRowCount; ++r)
        EXPECT_EQ(alternate[static_cast<std::size_t>(r)], 1) << "alternate row " << r;
    // "R" searches the segments of "H"; the anorthic and second trigonal alternate rows lie apart.
    EXPECT_EQ(spaceGroupSegments('R', false).alternate[1].first, 128);
    EXPECT_EQ(spaceGroupTable.alternate[126].symbol, pad8("P*"));  // row 127
    EXPECT_EQ(spaceGroupTable.alternate[126].number, "  2 ");
    EXPECT_EQ(spaceGroupTable.alternate[127].number, "147 ");      // row 128
}

struct LookupCase {
    const char* what;
    char system;
    const char* symbol;
    int IFA, IFB, IFC;  // 0: the angle was punched
    int selector;
    const char* number;
    char flag;
    int reported;  // 0 nothing, 1 the QX group's error, 2 the input group's warning
};

TEST(SPGnum, LooksUpTheSegmentsOfTheCrystalSystem) {
    const LookupCase cases[] = {
        {"beta punched: b unique", 'M', "P21/c", 1, 0, 1, 1, " 14A", ' ', 0},
        {"gamma punched: c-unique rows have P21/b", 'M', "P21/c", 1, 1, 0, 1, "  0 ", ' ', 2},
        {"c unique", 'M', "P21/b", 1, 1, 0, 1, " 14D", ' ', 0},
        {"C centred on the face of the unique axis c", 'M', "C2/c", 1, 1, 0, 1, "  0 ", ' ', 2},
        {"B centred on the face of the unique axis b", 'M', "B2/b", 1, 0, 1, 1, "  0 ", ' ', 2},
        {"alpha punched: no segment", 'M', "P21/c", 0, 1, 1, 1, "  0 ", ' ', 2},
        {"QX group is always b unique", 'M', "C2/c", 1, 1, 0, 2, " 15A", ' ', 0},
        {"alternate part", 'M', "P*/*", 1, 0, 1, 1, " 10 ", '*', 0},
        {"alternate part, c unique", 'M', "I*/a", 1, 1, 0, 1, " 15F", '*', 0},
        {"anorthic alternate row 127", 'A', "P*", 0, 0, 0, 2, "  2 ", '*', 0},
        {"anorthic alternate row 1", 'A', "P*,-1", 0, 0, 0, 2, "  2 ", '*', 0},
        {"trigonal second alternate segment", 'H', "P*", 1, 1, 1, 2, "147 ", '*', 0},
        {"trigonal second segment for R too", 'R', "P*c1", 1, 1, 1, 2, "165 ", '*', 0},
        {"orthorhombic setting", 'O', "Pmcn", 1, 1, 1, 2, " 62D", ' ', 0},
        {"cubic", 'C', "Fd3m", 1, 1, 1, 1, "227 ", ' ', 0},
        {"last main row of a segment", 'C', "Ia3d", 1, 1, 1, 2, "230 ", ' ', 0},
        {"another system's segment is not searched", 'T', "Pnma", 1, 1, 1, 2, "  0 ", ' ', 1},
        {"case counts", 'O', "PNMA", 1, 1, 1, 2, "  0 ", ' ', 1},
        {"input group not found is a warning", 'O', "Pxyz", 1, 1, 1, 1, "  0 ", ' ', 2},
        {"one-letter input symbol is not reported", 'O', "P", 1, 1, 1, 1, "  0 ", ' ', 0},
        {"blank input symbol is not reported", 'O', "", 1, 1, 1, 1, "  0 ", ' ', 0},
        {"centred cell of an anorthic group", 'A', "C-1", 0, 0, 0, 1, "  0 ", ' ', 0},
        {"one-letter QX symbol is not reported", 'O', "P", 1, 1, 1, 2, "  0 ", ' ', 0},
        {"unknown crystal system", 'X', "P1", 1, 1, 1, 2, "  0 ", ' ', 1},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestRun t;
        t.ds.crystalSystem = c.system;
        t.ds.cell.IFA = c.IFA;
        t.ds.cell.IFB = c.IFB;
        t.ds.cell.IFC = c.IFC;
        (c.selector == 1 ? t.ds.spaceGroupSymbol : t.ds.spaceGroup.qxSpaceGroupSymbol) = pad8(c.symbol);
        SPGnum(t.run, c.selector);
        const SpaceGroupState& sg = t.ds.spaceGroup;
        EXPECT_EQ(c.selector == 1 ? sg.spaceGroupNumber : sg.qxSpaceGroupNumber, c.number);
        EXPECT_EQ(c.selector == 1 ? sg.spaceGroupFlag : sg.qxSpaceGroupFlag, c.flag);
        EXPECT_EQ(t.ds.errorCount, c.reported == 1 ? 1 : 0);
        EXPECT_EQ(t.ds.warningCount, c.reported == 2 ? 1 : 0);
        if (c.reported == 1) {
            ASSERT_EQ(t.report().size(), 3u);
            EXPECT_EQ(t.report()[1], " ** ERROR  >==>");
            EXPECT_EQ(t.report()[2], "  QX SPACE GROUP " + pad8(c.symbol) + " NOT IN TABLE");
        } else if (c.reported == 2) {
            ASSERT_EQ(t.report().size(), 3u);
            EXPECT_EQ(t.report()[1], " ** WARNING ==>");
            std::string message = "  SPACE GROUP \"" + pad8(c.symbol) + "\" NOT FOUND in TABLE, NUMBER SET to 0";
            message.resize(69, ' ');
            EXPECT_EQ(t.report()[2], message + "SPGnum  ");
        } else {
            EXPECT_TRUE(t.report().empty());
        }
    }
}

TEST(SPGnum, NamesAnInputSymbolTheTableLacksWithTheSpellingItHas) {
    // Symbols as CIFs and the International Tables write them. The number stays 0 and the
    // punched symbol as it is; the warning says what the table holds.
    struct Case {
        char system;
        bool cUnique;        // monoclinic: gamma punched instead of beta
        const char* symbol;  // as punched
        const char* hint;    // the second line of the warning; nullptr: none
    };
    const Case cases[] = {
        {'R', false, "R -3 c", "  WITHOUT BLANKS IT IS \"R-3c\" (167) in the TABLE"},
        {'R', false, "R -3 c :", "  THE TABLE SPELLS IT \"R-3c\" (167)"},
        {'M', false, "P 21/c", "  WITHOUT BLANKS IT IS \"P21/c\" (14A) in the TABLE"},
        {'M', false, "P121/c1", "  THE TABLE SPELLS IT \"P21/c\" (14A)"},
        {'M', true, "P1121/b", "  THE TABLE SPELLS IT \"P21/b\" (14D)"},
        {'M', true, "P21/c", nullptr},
        {'O', false, "P n m a", "  WITHOUT BLANKS IT IS \"Pnma\" (62A) in the TABLE"},
        {'H', false, "P 63/mmc", "  WITHOUT BLANKS IT IS \"P63/mmc\" (194) in the TABLE"},
        {'H', false, "P6_3/mmc", "  THE TABLE SPELLS IT \"P63/mmc\" (194)"},
        {'C', false, "Fm-3m", "  THE TABLE SPELLS IT \"Fm3m\" (225)"},
        {'C', false, "F m -3 m", "  THE TABLE SPELLS IT \"Fm3m\" (225)"},
        {'C', false, "Ia-3d", "  THE TABLE SPELLS IT \"Ia3d\" (230)"},
        {'C', false, "P -4 3 m", "  WITHOUT BLANKS IT IS \"P-43m\" (215) in the TABLE"},
        {'A', false, "P -1", "  WITHOUT BLANKS IT IS \"P-1\" (2) in the TABLE"},
        {'T', false, "P4/nmm:2", "  THE TABLE SPELLS IT \"P4/nmm\" (129)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        TestRun t;
        t.ds.crystalSystem = c.system;
        t.ds.cell.IFA = t.ds.cell.IFB = t.ds.cell.IFC = 1;
        (c.cUnique ? t.ds.cell.IFC : t.ds.cell.IFB) = 0;
        t.ds.spaceGroupSymbol = pad8(c.symbol);
        SPGnum(t.run, 1);
        EXPECT_EQ(t.ds.spaceGroup.spaceGroupNumber, "  0 ");
        EXPECT_EQ(t.ds.spaceGroupSymbol, pad8(c.symbol));
        EXPECT_EQ(t.ds.warningCount, 1);
        std::vector<std::string> r = t.report();
        for (std::string& line : r) line.erase(line.find_last_not_of(' ') + 1);
        std::vector<std::string> expected = {"", " ** WARNING ==>",
                                             "  SPACE GROUP \"" + pad8(c.symbol) + "\" NOT FOUND in TABLE, NUMBER SET to 0"};
        if (c.hint) expected.push_back(c.hint);
        expected.back().resize(69, ' ');
        expected.back() += "SPGnum";
        EXPECT_EQ(r, expected);
    }
}

TEST(SPGnum, EverySpellingOfTheLibraryIsNamedWithItsRow) {
    // gemmi's spellings of each row's group in the row's setting (spaced out, the full
    // monoclinic symbol, a setting suffix, the cubic -3) that fit the eight columns of a card:
    // the warning names the row.
    testing::TempDir dir;
    std::string rows;
    for (int r = 1; r <= kMainRowCount; ++r) rows += mainRowLine(r);
    dir.write("rows.txt", rows);
    const auto result = testing::runCommand("/usr/bin/python3 " TELWORN_SOURCE_DIR
                                            "/tests/spacegroup/space_group_oracle.py spellings " +
                                            dir.path + "/rows.txt 2>&1");
    ASSERT_EQ(result.status, 0) << result.out;
    const std::vector<std::string> lines = testing::splitRecords(result.out);
    EXPECT_GT(lines.size(), 400u);
    for (const std::string& line : lines) {
        // symbol|number|system|spelling
        std::vector<std::string> f;
        for (std::size_t at = 0;;) {
            const std::size_t bar = line.find('|', at);
            f.push_back(line.substr(at, bar == std::string::npos ? bar : bar - at));
            if (bar == std::string::npos) break;
            at = bar + 1;
        }
        ASSERT_EQ(f.size(), 4u) << line;
        TestRun t;
        t.ds.crystalSystem = f[2][0];
        t.ds.cell.IFA = t.ds.cell.IFB = t.ds.cell.IFC = 1;
        (f[2] == "Mc" ? t.ds.cell.IFC : t.ds.cell.IFB) = 0;
        t.ds.spaceGroupSymbol = pad8(f[3]);
        SPGnum(t.run, 1);
        EXPECT_EQ(t.ds.spaceGroup.spaceGroupNumber, "  0 ") << line;
        std::string number = f[1];
        number.erase(number.find_last_not_of(' ') + 1);
        number.erase(0, number.find_first_not_of(' '));
        const std::vector<std::string>& report = t.report();
        ASSERT_EQ(report.size(), 4u) << line << ": the warning names no row";
        EXPECT_NE(report[3].find("\"" + f[0] + "\" (" + number + ")"), std::string::npos) << line << "\n" << report[3];
    }
}

TEST(QXasp, CompletesTheStarredAnorthicAndTrigonalSymbols) {
    const struct {
        char system;
        const char* symbol;
        const char* completed;
    } cases[] = {{'A', "P*", "P*,-1"}, {'H', "P*", "P*,-3"}, {'M', "P*/*", "P*/*"}, {'O', "P***", "P***"}};
    for (const auto& c : cases) {
        TestRun t;
        t.ds.crystalSystem = c.system;
        t.ds.spaceGroup.qxSpaceGroupSymbol = pad8(c.symbol);
        t.ds.cell.IFB = 0;
        t.ds.cell.IFA = t.ds.cell.IFC = 1;
        SPGnum(t.run, 2);
        ASSERT_EQ(t.ds.spaceGroup.qxSpaceGroupFlag, '*') << c.symbol;
        QXasp(t.run);
        EXPECT_EQ(t.ds.spaceGroup.qxSpaceGroupSymbol, pad8(c.completed));
    }
}

// A record of the report: the text up to column 64, then the tag of ChkSpg from column 65.
std::string tagged(const std::string& text, char number) {
    std::string r = text;
    r.resize(64, ' ');
    return r + "  ChkSpg  " + number + " **";
}

TEST(ChkSpg, RepairsCenteringLettersThatDoNotFitTheSystem) {
    {
        SCOPED_TRACE("R with an orthorhombic cell: error C, P assumed");
        TestRun t;
        t.ds.crystalSystem = 'O';
        t.ds.spaceGroupSymbol = pad8("Rmmm");
        ChkSpg(t.run);
        EXPECT_EQ(t.ds.spaceGroupSymbol, pad8("Pmmm"));
        EXPECT_EQ(t.ds.errorCount, 1);
        ASSERT_EQ(t.report().size(), 4u);
        EXPECT_EQ(t.report()[1], " ** ERROR  >==>");
        EXPECT_EQ(t.report()[2], tagged("  INPUT CELL CENTERING  \"R\"  is NOT ALLOWED IN CRYSTAL SYSTEM \"O\"", '5'));
        EXPECT_EQ(t.report()[3], "         CENTERING SET to  \"P\"  to PERMIT EXECUTION");
    }
    {
        SCOPED_TRACE("a letter outside the set, and an unknown system");
        TestRun t;
        t.ds.crystalSystem = 'Q';
        t.ds.spaceGroupSymbol = pad8("X2");
        ChkSpg(t.run);
        EXPECT_EQ(t.ds.spaceGroupSymbol, pad8("P2"));
        EXPECT_EQ(t.ds.crystalSystem, 'A');
        EXPECT_EQ(t.ds.errorCount, 2);  // the punched X still passes the anorthic test
        ASSERT_EQ(t.report().size(), 8u);
        EXPECT_EQ(t.report()[2], "  SPACE GROUP CENTERING SYMBOL \"X\" IS NOT ALLOWED");
        EXPECT_EQ(t.report()[3], tagged("          CELL CENTERING \"P\" ASSUMED", '1'));
        EXPECT_EQ(t.report()[6], " CRYSTAL SYSTEM \"Q\" is NOT ALLOWED");
        EXPECT_EQ(t.report()[7], tagged("          ANORTHIC SYSTEM ASSUMED", '2'));
    }
    {
        SCOPED_TRACE("rhombohedral on hexagonal axes takes only R; the punched letter is tested");
        TestRun t;
        t.ds.crystalSystem = 'R';
        t.ds.cell.hexAxesRhombohedral = 1;
        t.ds.spaceGroupSymbol = pad8("I3");
        ChkSpg(t.run);
        EXPECT_EQ(t.ds.spaceGroupSymbol, pad8("R3"));
        EXPECT_EQ(t.ds.errorCount, 1);
        EXPECT_EQ(t.report().back(), "         CENTERING SET to  \"R\"  to PERMIT EXECUTION");
    }
}

TEST(ChkSpg, AcceptsOrWarnsWithoutChange) {
    const struct {
        char system;
        int hexAxes;
        const char* symbol;
        const char* after;
        int warning;  // number of the table warning, 0 none
    } cases[] = {
        {'R', 0, "", "R", 0},        {'T', 0, "F4/mmm", "F4/mmm", 10}, {'T', 0, "C4/mmm", "C4/mmm", 10},
        {'R', 0, "F3", "F3", 11},    {'R', 0, "R3", "R3", 0},          {'C', 0, "Fd3m", "Fd3m", 0},
        {'H', 0, "P63/mmc", "P63/mmc", 0}, {'M', 0, "B2/b", "B2/b", 0}, {'A', 0, "", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        TestRun t;
        t.ds.crystalSystem = c.system;
        t.ds.cell.hexAxesRhombohedral = c.hexAxes;
        t.ds.spaceGroupSymbol = pad8(c.symbol);
        ChkSpg(t.run);
        EXPECT_EQ(t.ds.spaceGroupSymbol, pad8(c.after));
        EXPECT_EQ(t.ds.errorCount, 0);
        EXPECT_EQ(t.ds.warningCount, c.warning ? 1 : 0);
        if (c.warning == 10) {
            EXPECT_NE(t.reportText().find("UNUSUAL TETRAGONAL CENTERING INPUT"), std::string::npos);
        } else if (c.warning == 11) {
            EXPECT_NE(t.reportText().find("UNUSUAL RHOMBOHEDRAL CENTERING INPUT"), std::string::npos);
        }
    }
}

TEST(QXfmt, PrintsTheQxCellAndSpaceGroup) {
    TestRun t;
    DataSet& ds = t.ds;
    ds.dataSetId = "QX00017";
    card::put(ds.cellCardText, 69, 'T');
    card::put(ds.cellCardText, 79, 'M');
    card::put(ds.qxCellCardText, 46, 17, "a/b=0.8333 c/b=1.");
    card::put(ds.finalSpaceGroupCardText, 20, 6, "4.00 X");
    card::put(ds.esdCardText, 59, 2, "AB");
    ds.spaceGroup.qxSpaceGroupSymbol = pad8("P21/n");
    TransformedCell& qx = ds.cell.transformedCell;
    qx.a = 5.0f, qx.b = 6.0f, qx.c = 7.125f;
    qx.alphaDeg = 90.0f, qx.betaDeg = 101.25f, qx.gammaDeg = 90.0f;
    ds.measuredDensity = 2.5f;
    ds.chem.calculatedDensity = 2.4567f;
    ds.chem.calculatedDensityFlag = '*';
    QXfmt(t.run);
    ASSERT_EQ(t.report().size(), 4u);
    EXPECT_EQ(t.report()[0], "");
    EXPECT_EQ(t.report()[1], "");
    EXPECT_EQ(t.report()[2], "   a/b=0.8333 c/b=1.   5.000   6.000   7.125 quant P21/n   QX00017M");
    EXPECT_EQ(t.report()[3], "                      90.00  101.25   90.004.00 X  2.500  2.457* AB");

    // A cubic data set prints a' in place of the card text.
    card::put(ds.cellCardText, 79, 'C');
    card::put(ds.cellCardText, 69, 'N');
    QXfmt(t.run);
    ASSERT_EQ(t.report().size(), 8u);
    EXPECT_EQ(t.report()[6], "      5.000            5.000   6.000   7.125 none  P21/n   QX00017C");
}

}  // namespace
}  // namespace telworn

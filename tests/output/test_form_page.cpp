// The proof form page: its frame, the observed lines in the two list columns, the fields of the
// left part, the references and the comment area.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dataset/card.hpp"
#include "output/form_page.hpp"
#include "output_fixtures.hpp"
#include "support/test_support.hpp"

namespace telworn {
namespace {

using testing::addLine;
using testing::at;
using testing::TempDir;
using testing::TestRun;

// A run whose form page goes to a temporary directory.
struct FormRun {
    TestRun t;
    TempDir dir;
    DataSet& ds = t.ds;
    FormRun() {
        t.run.files.directory = dir.path;
        ds.crystalSystem = 'X';  // decimal limits 10, 4.5, 1.8
    }
    // The records of "P1FORM.OUT": 0 is the data set's number, 1..64 the page lines.
    std::vector<std::string> print() {
        printFormPage(t.run);
        return testing::splitRecords(dir.read("P1FORM.OUT"));
    }
};

// Columns first..last of page line `n` (the record's carriage control dropped).
std::string cols(const std::vector<std::string>& page, int n, int first, int last) {
    const std::string& r = page.at(static_cast<std::size_t>(n));
    return r.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first + 1));
}

std::string pad(std::string s, std::size_t width) {
    s.resize(width, ' ');
    return s;
}

// ---------------------------------------------------------------------------------------------
// The frame, against the Fortran compiler of this machine: each template written internally into
// a 132-column line, the line-list frame put in, the line written as "(' ',A)".

struct Template {
    std::vector<int> lines;
    std::string layout;
    bool marks;
};

const std::vector<Template> kTemplates = {
    {{1}, "(132('_'))", false},
    {{2}, "(':  ',3(':',6X),'I',6X,': Formula',T101,':',T110,':',T116,':',T132,':')", false},
    {{3}, "(': d',3(':',6X),'I',6X,':',T101,':   d A  : I/I0:',5X,'h k l     :')", false},
    {{4, 8}, "(':  ',3(':',6X),'I',6X,':',T101,':',T110,':',T116,':',T132,':')", false},
    {{5}, "(':--',4('+',6('-')),':',T101,':',30('-'),':')", false},
    {{6}, "(':I/',3(':',6X),'I',6X,': Name',T101,':',T110,':',T116,':',T132,':')", false},
    {{7}, "(':I1',3(':',6X),'I',6X,':',T101,':',T110,':',T116,':',T132,':')", false},
    {{9}, "(':',30('='),':',68('='),':',T110,':',T116,':',T132,':')", false},
    {{10, 14}, "(':',T9,':',T21,':',T32,':',T47,':',T60,':')", true},
    {{11},
     "(': Rad.  : Lambda    :Filter  _ : Crystal Sys. :',' Space Group: S.G. #',T74,'d A',T81,'I/I0',T91,'h k l')",
     true},
    {{12}, "(':',T9,':',T21,':Mono.   _ :',T47,':',T60,':')", true},
    {{13}, "(':',T9,':',T21,':Type:',T32,':',T47,':',T60,':',T70,':',30('-'),':',T110,':',T116,':',T132,':')", false},
    {{15}, "(':',30('-'),'+',37('-'))", true},
    {{16, 18}, "(':',T18,':',T32,':')", true},
    {{17}, "(':  Intensities   :  d values   : a',T46,'b',T58,'c')", true},
    {{19}, "(': Diffractom.  _ : Diff.    _  : A',T46,'B',T58,'C')", true},
    {{20}, "(': Densitom.    _ : Guinier  _  :')", true},
    {{21}, "(': Visual',T16,'_ : Debye    _  :',T38,'A',T51,'C')", true},
    {{22}, "(': Calc. ',T16,'_ : Calc.    _  :',T33,37('-'))", true},
    {{23}, "(':',16('-'),'+',13('-'),': I/I cor.  : D calc.',3X,': mp')", true},
    {{24, 27, 30}, "(':',T18,':',T32,':',T44,':',T56,':')", true},
    {{25}, "(':  d value std.  :  Cut off    :',T44,':',T56,':')", true},
    {{26}, "(':',T18,':',T32,':',2(11('-'),'+'),13('-'))", true},
    {{28}, "(': Internal',5X,'_ :',T32,': Z',T44,': D exp.',4X,': DIA.')", true},
    {{29}, "(': External',5X,'_ :',T32,':',T44,':',T56,':')", true},
    {{31}, "(':',68('='))", true},
    {{32}, "(': Reference (Powder Data)')", true},
    {{35, 39, 45}, "(':',68('-'))", true},
    {{36}, "(': Reference (QX)')", true},
    {{40}, "(': Preparation & Chemistry')", true},
    {{46}, "(': Additional Comments')", true},
    {{33, 34, 37, 38, 41, 42, 43, 44, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63},
     "(':',131X)", true},
    {{64}, "(132('-'))", false},
};

TEST(FormPage, EmptyPageAgainstGfortran) {
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/gfortran")) << "the layout oracle /usr/bin/gfortran is missing";
    std::vector<std::string> byLine(65);
    for (const Template& t : kTemplates) {
        for (int n : t.lines) {
            std::string s = "write(line, \"" + t.layout + "\")\n";
            if (t.marks)
                for (int c : {70, 79, 85, 101, 110, 116, 132})
                    s += "line(" + std::to_string(c) + ":" + std::to_string(c) + ") = ':'\n";
            if (n == 2) s += "line(100:100) = 'X'\n";  // no card G: the quality mark shows \"X\"
            s += "write(10, \"(' ',A)\") line\n";
            byLine[static_cast<std::size_t>(n)] = s;
        }
    }
    std::string source = "program page\ncharacter(len=132) :: line\nopen(10, file='out.txt')\n";
    source += "write(10, \"(' ',A)\") 'ABC123'\n";
    for (int n = 1; n <= 64; ++n) {
        ASSERT_FALSE(byLine[static_cast<std::size_t>(n)].empty()) << "no template for line " << n;
        source += byLine[static_cast<std::size_t>(n)];
    }
    source += "close(10)\nend program page\n";
    TempDir work;
    work.write("page.f90", source);
    const auto built = testing::runCommand("cd '" + work.path + "' && /usr/bin/gfortran -ffree-line-length-none -o page page.f90 2>&1 && ./page 2>&1");
    ASSERT_EQ(built.status, 0) << built.out;
    const std::vector<std::string> expected = testing::splitRecords(work.read("out.txt"));

    FormRun r;
    r.ds.cellCardText = testing::cardImage("", "XABC123", 'X', '1');
    const std::vector<std::string> page = r.print();
    ASSERT_EQ(page.size(), 65u);
    ASSERT_EQ(expected.size(), 65u);
    for (std::size_t n = 0; n < page.size(); ++n) {
        EXPECT_EQ(page[n], expected[n]) << "page line " << n;
        if (n > 0) {
            EXPECT_EQ(page[n].size(), 133u) << "page line " << n;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The line list.

// Rows of the left and of the right list column, in order.
std::vector<int> listRows(int first) {
    std::vector<int> rows;
    for (int r = first; r <= 61; ++r)
        if (r < 14 || (r - 14) % 6 != 0) rows.push_back(r);
    return rows;
}

// Columns c..c+29 of a list entry: d-spacing and line flag, frame, intensity and its flag,
// frame, and the indices ending at offset `indicesEnd` (25 for one line, 29 for a merged pair).
std::string listEntry(const std::string& d, const std::string& intensity, const std::string& indices = "",
                      int indicesEnd = 25) {
    std::string s(30, ' ');
    s.replace(0, d.size(), d);
    s[8] = ':';
    s.replace(10, intensity.size(), intensity);
    s[14] = ':';
    if (!indices.empty()) s.replace(static_cast<std::size_t>(indicesEnd + 1) - indices.size(), indices.size(), indices);
    return s;
}

std::string formatted(const char* layout, double v) {
    char text[32];
    std::snprintf(text, sizeof text, layout, v);
    return text;
}

TEST(FormPage, SixtyDistinctLinesFillBothColumns) {
    FormRun r;
    // d from 9.0 down in steps of 0.1: two decimals from 4.5 on, three below.
    auto d = [](int i) { return 9.0f - 0.1f * static_cast<float>(i - 1); };
    for (int i = 1; i <= 60; ++i) addLine(r.ds, d(i), i, ' ', 1, 0, 0);
    const auto page = r.print();
    auto entry = [&](int i) {
        const std::string text = d(i) >= 4.5f ? formatted("%5.2f   ", d(i)) : formatted("%6.3f  ", d(i));
        return listEntry(text, formatted("%3.0f ", i), " 1 0 0 ");
    };
    const std::vector<int> left = listRows(15), right = listRows(9);
    ASSERT_EQ(left.size(), 40u);
    ASSERT_EQ(right.size(), 45u);
    for (std::size_t k = 0; k < left.size(); ++k)
        EXPECT_EQ(cols(page, left[k], 71, 100), entry(static_cast<int>(k) + 1)) << "left row " << left[k];
    for (std::size_t k = 0; k < right.size(); ++k)
        EXPECT_EQ(cols(page, right[k], 102, 131), k < 20 ? entry(41 + static_cast<int>(k)) : listEntry("", ""))
            << "right row " << right[k];
    // The separator rows hold no entry.
    for (int row : {14, 20, 26, 32, 38, 44, 50, 56}) EXPECT_EQ(cols(page, row, 71, 78), std::string(8, ' '));
}

TEST(FormPage, RepeatedDSpacingsTakeOneRow) {
    // 42 lines, lines 2 and 3 of one d-spacing: 41 distinct values, the 41st begins at line 42,
    // which heads the right column on row 9.
    FormRun r;
    for (int i = 1; i <= 42; ++i) {
        const int step = i <= 2 ? i : i - 1;
        addLine(r.ds, 9.0f - 0.1f * static_cast<float>(step), i, ' ', 1, 0, 0);
    }
    const auto page = r.print();
    EXPECT_EQ(cols(page, 15, 81, 83), "  1");
    EXPECT_EQ(cols(page, 16, 81, 83), "  2");
    EXPECT_EQ(cols(page, 17, 81, 83), "  4");
    EXPECT_EQ(cols(page, 9, 112, 114), " 42");
    EXPECT_EQ(cols(page, 10, 112, 114), "   ");
    // The left column's 40 rows hold lines 1-41 without line 3.
    EXPECT_EQ(cols(page, 61, 81, 83), " 41");
}

TEST(FormPage, DSpacingDecimalsFlagsAndIndices) {
    FormRun r;
    addLine(r.ds, 123.4f, 5, 'B', 0, 0, 1, ' ', 'E');
    addLine(r.ds, 12.5f, 999, '*', 0, 0, 0);
    addLine(r.ds, 5.0f, 10, ' ', -1, 10, 2, 'E', '$');
    addLine(r.ds, 2.0f, 0, 'L', 11, -12, 13, '*');
    addLine(r.ds, 1.5f, 7, ' ', 0, 0, 0);
    const auto page = r.print();
    EXPECT_EQ(cols(page, 15, 71, 100), listEntry("123.4  E", "  5B", " 0 0 1 "));
    EXPECT_EQ(cols(page, 16, 71, 100), listEntry("12.5    ", "999*"));
    EXPECT_EQ(cols(page, 17, 71, 100), listEntry(" 5.00  $", " 10 ", "-1 10 2E"));
    EXPECT_EQ(cols(page, 18, 71, 100), listEntry(" 2.000  ", "  0L", " 11-12 13*"));
    EXPECT_EQ(cols(page, 19, 71, 100), listEntry(" 1.5000 ", "  7 "));
    EXPECT_EQ(cols(page, 21, 71, 100), listEntry("", ""));
}

TEST(FormPage, DecimalLimitsOfAPowderDiffractometer) {
    // Crystal system "X" with d-values from a diffractometer "S" in card F column 41: 10, 3, 0.
    FormRun r;
    card::put(r.ds.experimentCard1Text, 41, 'S');
    addLine(r.ds, 3.0f, 10, ' ', 0, 0, 0);
    addLine(r.ds, 2.9999f, 10, ' ', 0, 0, 0);
    addLine(r.ds, 0.5f, 10, ' ', 0, 0, 0);
    const auto page = r.print();
    EXPECT_EQ(cols(page, 15, 71, 78), " 3.00   ");
    EXPECT_EQ(cols(page, 16, 71, 78), " 3.000  ");
    EXPECT_EQ(cols(page, 17, 71, 78), " 0.500  ");
}

TEST(FormPage, DecimalLimitsFromTheFigureOfMerit) {
    // A = 8/lambda², E = mean error in theta (radians), Lk = sqrt((sqrt(2 A R² + 1) + 1) / A) with
    // R = p / E for p = 0.05, 0.005, 0.0005. Without F(N), E = 0.0008726 and lambda 1.5406 give
    // L1 = 6.666 (raised to 10), L2 = 2.17266, L3 = 0.91022; with a mean 2-theta difference of
    // 0.02 (E = 0.02 / 114.6) L1 = 14.8657, L2 = 4.72946, L3 = 1.58853 (python3, double).
    struct Case {
        float delta;
        std::vector<std::pair<float, std::string>> lines;
    };
    const std::vector<Case> cases = {
        {0.0f, {{10.0f, "10.0    "}, {9.99f, " 9.99   "}, {2.173f, " 2.17   "}, {2.172f, " 2.172  "},
                {0.911f, " 0.911  "}, {0.910f, " 0.9100 "}}},
        {0.02f, {{14.87f, "14.9    "}, {14.86f, "14.86   "}, {4.73f, " 4.73   "}, {4.729f, " 4.729  "},
                 {1.589f, " 1.589  "}, {1.588f, " 1.5880 "}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        FormRun r;
        r.ds.crystalSystem = 'C';
        r.ds.wavelength = 1.5406f;
        r.ds.pattern.fomFDelta = c.delta;
        for (const auto& [d, text] : c.lines) addLine(r.ds, d, 10, ' ', 0, 0, 0);
        const auto page = r.print();
        const std::vector<int> rows = listRows(15);
        for (std::size_t k = 0; k < c.lines.size(); ++k)
            EXPECT_EQ(cols(page, rows[k], 71, 78), c.lines[k].second) << c.lines[k].first;
    }
}

TEST(FormPage, MergedPairOfIndices) {
    FormRun r;
    addLine(r.ds, 3.0f, 50, ' ', 1, 1, 0, 'M');
    addLine(r.ds, 3.0f, 50, ' ', 0, 1, 1, 'M');
    addLine(r.ds, 2.5f, 40, ' ', 1, 1, 1, '+');  // "+" without a partner of its d: one line
    addLine(r.ds, 2.0f, 30, ' ', 2, 0, 0, '+');
    addLine(r.ds, 2.0f, 30, ' ', 10, 0, 10, '+');  // h 2 and 10 0 10 widen: 16 columns, h 2 gives one
    addLine(r.ds, 1.9f, 20, ' ', -2, 10, 0, 'M');
    addLine(r.ds, 1.9f, 20, ' ', -10, 0, 1, 'M');  // negative h keep their columns: 16, still fits? no
    const auto page = r.print();
    EXPECT_EQ(cols(page, 15, 71, 100), listEntry(" 3.000  ", " 50 ", " 1 1 0, 0 1 1M", 29));
    EXPECT_EQ(cols(page, 16, 71, 100), listEntry(" 2.500  ", " 40 ", " 1 1 1+"));
    EXPECT_EQ(cols(page, 17, 71, 100), listEntry(" 2.000  ", " 30 ", "2 0 0,10 0 10+", 29));
    // -2 10 0 , -10 0 1: width 14 + 2 = 16, no h to shorten: "*" and the first line alone.
    std::string overflow = listEntry(" 1.900  ", " 20 ", "-2 10 0M");
    overflow[29] = '*';
    EXPECT_EQ(cols(page, 18, 71, 100), overflow);
    EXPECT_EQ(cols(page, 19, 71, 100), listEntry("", ""));
    EXPECT_EQ(cols(page, 48, 1, 69), pad(": * See TOVI d-gen for additional hkl indexes.", 69));
}

TEST(FormPage, PairTooWideAfterBothReductions) {
    FormRun r;
    addLine(r.ds, 3.0f, 50, ' ', 12, 10, -11, 'M');
    addLine(r.ds, 3.0f, 50, ' ', 11, 12, 10, 'M');
    const auto page = r.print();
    std::string expected = listEntry(" 3.000  ", " 50 ", " 12 10-11M");
    expected[29] = '*';
    EXPECT_EQ(cols(page, 15, 71, 100), expected);
    EXPECT_EQ(cols(page, 48, 3, 69), pad("* See TOVI d-gen for additional hkl indexes.", 67));
}

TEST(FormPage, QualityMarkColumn) {
    struct Case {
        bool cardG;
        char mark;
        char shown;
    };
    for (const Case& c : std::vector<Case>{{true, ' ', 'X'}, {false, 'I', 'X'}, {true, 'S', '*'}, {true, 'B', ' '},
                                           {true, 'I', 'I'}, {true, 'O', 'O'}, {true, 'C', 'C'}}) {
        SCOPED_TRACE(std::string(1, c.mark) + (c.cardG ? " card G" : " no card G"));
        FormRun r;
        r.ds.present('G') = c.cardG;
        card::put(r.ds.experimentCard2Text, 25, c.mark);
        const auto page = r.print();
        EXPECT_EQ(cols(page, 2, 99, 101), std::string(" ") + c.shown + ":");
    }
}

TEST(FormPage, IndexLinesFormulaAndNames) {
    FormRun r;
    DataSet& ds = r.ds;
    addLine(ds, 4.0f, 30);
    addLine(ds, 3.0f, 100);
    addLine(ds, 2.0f, 60);
    const char* hanawalt[] = {"3.00/X", "2.00/6", "4.00/3"};
    for (int k = 1; k <= 3; ++k) ds.output.hanawaltLines[k] = hanawalt[k - 1];
    ds.output.maxDLines[1] = "4.00/3";
    ds.output.strongestLines[1] = 2, ds.output.strongestLines[2] = 3, ds.output.strongestLines[3] = 1;
    ds.typeCardCodes[1] = 'A', ds.typeCardCodes[2] = 'B';
    ds.present('7') = true, ds.count('7') = 2;
    ds.regularFormulaCards[1] = testing::cardImage("Al2 O3 (first formula card with a long text that runs to col 67)", "", ' ', '7');
    ds.regularFormulaCards[2] = testing::cardImage("second formula card", "", ' ', '7');
    ds.present('6') = true, ds.count('6') = 3;
    ds.nameCardTexts[1] = testing::cardImage("Corundum", "", ' ', '6');
    at(ds.nameCardTexts[1], 69, "M");
    ds.nameCardTexts[2] = testing::cardImage("Aluminium oxide", "", ' ', '6');
    at(ds.nameCardTexts[2], 70, "C");
    ds.nameCardTexts[3] = testing::cardImage("alpha", "", ' ', '6');
    const auto page = r.print();
    EXPECT_EQ(cols(page, 3, 1, 32), ": d: 3.00 : 2.00 : 4.00 I 4.00 :");
    EXPECT_EQ(cols(page, 3, 34, 101),
              "AB" + pad("Al2 O3 (first formula card with a long text that runs to col 67)", 65) + ":");
    EXPECT_EQ(cols(page, 4, 34, 100), pad("second formula card", 67));
    EXPECT_EQ(cols(page, 5, 34, 100), std::string(67, ' '));
    EXPECT_EQ(cols(page, 6, 33, 101), " Name" + std::string(55, ' ') + "Corundum:");
    EXPECT_EQ(cols(page, 7, 1, 32), ":I1:  100 :   60 :   30 I   30 :");
    EXPECT_EQ(cols(page, 7, 34, 100), pad("Aluminium oxide", 67));
    EXPECT_EQ(cols(page, 8, 34, 100), pad("alpha", 67));
}

TEST(FormPage, RadiationCellAndDensities) {
    FormRun r;
    DataSet& ds = r.ds;
    ds.crystalSystem = 'H';
    ds.cellCardText = testing::cardImage("  4.91340           5.40520   90.00   90.00  120.00", "1234567", 'H', '1');
    ds.AI = 4.9134f, ds.BI = 0, ds.CI = 5.4052f, ds.ALPHI = 90, ds.BETI = 90, ds.GAMI = 120;
    TransformedCell& t = ds.cell.transformedCell;
    t.a = 4.9134f, t.b = 4.9134f, t.c = 5.4052f, t.alphaDeg = 90, t.betaDeg = 90, t.gammaDeg = 120;
    ds.esdCardText = testing::cardImage("  0.00020           0.00030                  0.0010", "1234567", 'H', '2');
    ds.present('F') = true;
    ds.experimentCard1Text = testing::cardImage("CuKa1   1.54056", "1234567", 'H', 'F');
    at(ds.experimentCard1Text, 21, "M");
    at(ds.experimentCard1Text, 23, "Ni    ");
    at(ds.experimentCard1Text, 33, " 1.20");
    at(ds.experimentCard1Text, 41, "D");
    at(ds.experimentCard1Text, 43, "114.6");
    at(ds.experimentCard1Text, 50, "Si");
    at(ds.experimentCard1Text, 57, "I");
    ds.present('G') = true;
    ds.experimentCard2Text = testing::cardImage("D", "1234567", 'H', 'G');
    at(ds.experimentCard2Text, 5, "  1.23");
    ds.present('3') = true;
    ds.spaceGroupCardText = testing::cardImage("P63/mmc", "1234567", 'H', '3');
    at(ds.spaceGroupCardText, 20, "     2");
    at(ds.spaceGroupCardText, 30, " 3.990");
    at(ds.spaceGroupCardText, 38, " 3.987");
    ds.present('4') = true;
    ds.finalSpaceGroupCardText = testing::cardImage("P63/mmc    194", "1234567", 'H', '4');
    at(ds.finalSpaceGroupCardText, 38, " 3.988");
    ds.present('B') = true, ds.count('B') = 1;
    ds.commentCardTexts[1] = testing::cardImage("2054-2056C", "1234567", 'H', 'B');
    at(ds.commentCardTexts[1], 68, "MP");
    const auto page = r.print();
    EXPECT_EQ(cols(page, 12, 21, 31), ":Mono.   X ");
    EXPECT_EQ(cols(page, 13, 1, 69), ": CuKa1 :   1.54056 :Type:     : Hexagonal    :  P63/mmc   : 194     ");
    EXPECT_EQ(cols(page, 14, 21, 31), ":   Ni     ");
    EXPECT_EQ(cols(page, 17, 34, 69), "a   4.91340 b           c   5.40520 ");
    EXPECT_EQ(cols(page, 18, 34, 69), " (  0.00020)" + std::string(13, ' ') + "(  0.00030)");
    EXPECT_EQ(cols(page, 19, 1, 69), ": Diffractom.  X : Diff.    X  : A     90.00 B     90.00 C    120.00 ");
    EXPECT_EQ(cols(page, 20, 34, 69), std::string(26, ' ') + "(  0.0010)");
    // Hexagonal: b taken as a, so only c/b = 1.10009 (five decimals: 4.9134 has five digits).
    EXPECT_EQ(cols(page, 21, 34, 69), std::string(4, ' ') + "A" + std::string(12, ' ') + "C " + "  1.10009" +
                                          std::string(8, ' '));
    EXPECT_EQ(cols(page, 25, 35, 67), "  1.23   :   3.988   : 2054-2056C");
    EXPECT_EQ(cols(page, 28, 1, 18), ": Internal     X :");
    EXPECT_EQ(cols(page, 29, 1, 69), ": External     _ :  1.20       :           :           : 114.6       ");
    EXPECT_EQ(cols(page, 30, 34, 56), "      2   :   3.990   :");
    EXPECT_EQ(cols(page, 48, 3, 69), pad("Si    used as internal standard.", 67));
}

TEST(FormPage, AxialRatios) {
    struct Case {
        const char* name;
        char system;
        float a, b, c;
        bool standard;
        std::string ab, cb;  // columns 40-48 and 53-61
    };
    const std::string none(9, ' ');
    const std::vector<Case> cases = {
        {"cubic given as a only", 'C', 5.4309f, 0, 0, true, none, none},
        {"orthorhombic, one digit", 'O', 4.0f, 5.0f, 6.0f, true, "     0.80", "      1.2"},
        {"orthorhombic, a with three decimals", 'O', 4.123f, 5.0f, 6.0f, true, "  0.82460", "   1.2000"},
        {"three digits in 5.43", 'O', 5.43f, 6.5f, 7.1f, true, "   0.8354", "    1.092"},
        {"edges above 16 angstroms", 'O', 20.12f, 25.5f, 30.0f, true, "  0.78902", "   1.1765"},
        {"not the QX setting", 'O', 4.0f, 5.0f, 6.0f, false, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormRun r;
        DataSet& ds = r.ds;
        ds.cellCardText = testing::cardImage("", "1234567", c.system, '1');
        ds.AI = c.a, ds.BI = c.b, ds.CI = c.c, ds.ALPHI = 90, ds.BETI = 90, ds.GAMI = 90;
        TransformedCell& t = ds.cell.transformedCell;
        t.a = c.a, t.b = c.b == 0 ? c.a : c.b, t.c = c.c == 0 ? c.a : c.c;
        if (!c.standard) t.a = c.b, t.b = c.a;
        t.alphaDeg = t.betaDeg = t.gammaDeg = 90;
        const auto page = r.print();
        EXPECT_EQ(cols(page, 21, 40, 48), c.ab);
        EXPECT_EQ(cols(page, 21, 53, 61), c.cb);
    }
}

TEST(FormPage, CellNotInTheQxSetting) {
    FormRun r;
    DataSet& ds = r.ds;
    ds.cellCardText = testing::cardImage("", "1234567", 'O', '1');
    ds.AI = 6.0f, ds.BI = 5.0f, ds.CI = 7.0f, ds.ALPHI = 90, ds.BETI = 90, ds.GAMI = 90;
    TransformedCell& t = ds.cell.transformedCell;
    t.a = 5.0f, t.b = 6.0f, t.c = 7.0f, t.alphaDeg = 90, t.betaDeg = 90, t.gammaDeg = 90;
    ds.present('E') = true;
    ds.finalSpaceGroupCardText = testing::cardImage("Pnma", "1234567", 'O', '4');
    const auto page = r.print();
    EXPECT_EQ(cols(page, 48, 3, 69), pad("Q.X. cell: a=   5.000,b=   6.000,c=   7.000,A=  90.00,B=  90.00,", 67));
    EXPECT_EQ(cols(page, 49, 3, 69), pad("           C=  90.00,S.G.=Pnma    ,A=   0.833,C=   1.167", 67));
}

TEST(FormPage, References) {
    FormRun r;
    DataSet& ds = r.ds;
    ds.present('9') = true, ds.count('9') = 3;
    std::string& powder = ds.referenceCardTexts[1];
    powder = testing::cardImage("JACGAR 12  3 45 1990 Smith, J., Jones, K.", "1234567", ' ', '9');
    at(ds.referenceStatus[1], 8, "J. Appl. Cryst.");
    std::string& crystal = ds.referenceCardTexts[2];
    crystal = testing::cardImage("ACBCAR B34  567 1978 Anderson, B., Brown, C., Clark, D., Davis, E.,", "1234567", ' ', '9');
    at(crystal, 68, "UC");
    at(crystal, 70, "C");
    ds.referenceCardTexts[3] = testing::cardImage(std::string(21, ' ') + "Evans, F.", "1234567", ' ', '9');
    at(ds.referenceStatus[2], 8, "Acta Cryst B");
    const auto page = r.print();
    EXPECT_EQ(cols(page, 33, 1, 70), ": " + pad("Smith, J., Jones, K.,J. Appl. Cryst., 12, 345 (1990)", 67) + ":");
    EXPECT_EQ(cols(page, 34, 1, 70), ":" + std::string(68, ' ') + ":");
    // Over 67 columns: divided after the last non-blank of the first 67.
    const std::string text = "Anderson, B., Brown, C., Clark, D., Davis, E.,Evans, F.,Acta Cryst B, B34, 567 (1978)";
    ASSERT_EQ(text[66], ' ');
    EXPECT_EQ(cols(page, 37, 3, 69), pad(text.substr(0, 66), 67));
    EXPECT_EQ(cols(page, 38, 3, 69), pad(text.substr(66), 67));
}

TEST(FormPage, ReferenceTextRules) {
    TestRun t;
    DataSet& ds = t.ds;
    std::string text;
    int32_t split = 5;
    buildReferenceText(ds, "  ", text, split);
    EXPECT_EQ(split, -1);
    EXPECT_EQ(text, std::string(250, ' '));

    ds.present('9') = true, ds.count('9') = 2;
    ds.referenceCardTexts[1] = testing::cardImage("      12  3 45 1990 Text", "", ' ', '9');
    buildReferenceText(ds, "  ", text, split);
    EXPECT_EQ(split, -1) << "a reference without a code prints nothing";
    buildReferenceText(ds, "UC", text, split);
    EXPECT_EQ(split, -1) << "no card of the code";

    // A journal marked misspelled: the card as punched, with its continuation.
    ds.referenceCardTexts[1] = testing::cardImage("JACGAR 12  3 45 1990 Text of card one", "", ' ', '9');
    at(ds.referenceCardTexts[1], 70, "C");
    ds.referenceCardTexts[2] = testing::cardImage(std::string(21, ' ') + "continued", "", ' ', '9');
    at(ds.referenceStatus[1], 8, "***misspelled journal");
    buildReferenceText(ds, "  ", text, split);
    EXPECT_EQ(split, 67);
    EXPECT_EQ(text.substr(0, 67), card::field(ds.referenceCardTexts[1], 1, 67));
    EXPECT_EQ(text.substr(67, 46), pad("continued", 46));

    // The unknown-code status ("*** " and a blank) is a journal text like any other; groups
    // that are blank add nothing, a one-character year splits at 67.
    ds.referenceStatus[1] = card::blank();
    at(ds.referenceStatus[1], 8, "*** misspelled code");
    ds.referenceCardTexts[1] = testing::cardImage("JACGAR          7    " + std::string(46, 'x'), "", ' ', '9');
    buildReferenceText(ds, "  ", text, split);
    EXPECT_EQ(text.substr(0, 71), std::string(46, 'x') + ",*** misspelled code (7) ");
    EXPECT_EQ(split, 67);
    // The same within 67 columns: one line.
    ds.referenceStatus[1] = card::blank();
    at(ds.referenceStatus[1], 8, "J. Test.");
    buildReferenceText(ds, "  ", text, split);
    EXPECT_EQ(text.substr(0, 64), std::string(46, 'x') + ",J. Test. (7)     ");
    EXPECT_EQ(split, 0);
}

TEST(FormPage, PreparationAndComments) {
    // Twenty comment cards: "MP", "CL" and a preparation card are not comments; 17 are, 16 fit.
    FormRun r;
    DataSet& ds = r.ds;
    ds.present('B') = true, ds.count('B') = 20;
    for (int k = 1; k <= 20; ++k) ds.commentCardTexts[k] = testing::cardImage("Comment " + std::to_string(k), "1234567", ' ', 'B');
    at(ds.commentCardTexts[1], 68, "MP");
    at(ds.commentCardTexts[2], 68, "CL");
    at(ds.commentCardTexts[3], 68, "PR");
    const auto page = r.print();
    ASSERT_EQ(page.size(), 65u);
    EXPECT_EQ(cols(page, 41, 3, 69), pad("Comment 3", 67));
    EXPECT_EQ(cols(page, 42, 3, 69), std::string(67, ' '));
    for (int n = 48; n <= 63; ++n) EXPECT_EQ(cols(page, n, 3, 69), pad("Comment " + std::to_string(n - 44), 67));
    EXPECT_EQ(page[64], " *WARNING*  ADDITIONAL COMMENT(S) FOUND IN exTOVI PRINTOUT ABOVE.");
}

TEST(FormPage, FifthPreparationCardIsAComment) {
    FormRun r;
    DataSet& ds = r.ds;
    ds.present('B') = true, ds.count('B') = 7;
    for (int k = 1; k <= 7; ++k) {
        ds.commentCardTexts[k] = testing::cardImage("Card " + std::to_string(k), "1234567", ' ', 'B');
        if (k != 3) at(ds.commentCardTexts[k], 68, "PR");
    }
    const auto page = r.print();
    const char* expected[] = {"Card 1", "Card 2", "Card 4", "Card 5"};
    for (int n = 41; n <= 44; ++n) EXPECT_EQ(cols(page, n, 3, 69), pad(expected[n - 41], 67));
    EXPECT_EQ(cols(page, 48, 3, 69), pad("Card 3", 67));
    EXPECT_EQ(cols(page, 49, 3, 69), pad("Card 6", 67));
    EXPECT_EQ(cols(page, 50, 3, 69), pad("Card 7", 67));
    EXPECT_EQ(page[64], " " + std::string(132, '-'));
}

TEST(FormPage, NotesOfTheCommentArea) {
    FormRun r;
    DataSet& ds = r.ds;
    ds.present('B') = true, ds.count('B') = 1;
    ds.commentCardTexts[1] = testing::cardImage("colourless", "1234567", ' ', 'B');
    at(ds.commentCardTexts[1], 68, "CL");
    ds.present('5') = true;
    at(ds.flagCardTexts[1], 54, "  1344-28-1");
    ds.present('A') = true;
    ds.typeCardText = testing::cardImage("hR10", "1234567", ' ', 'A');
    at(ds.typeCardText, 18, "Corundum structure type");
    ds.fileSpec[3] = 'M';
    ds.names.mineralGroupCount = 2;
    ds.names.mineralGroupNames[1] = pad("Corundum group", 20);
    ds.names.mineralSubgroupNames[1] = pad("Hematite subgroup", 20);
    ds.names.mineralGroupNames[2] = pad("Oxides", 20);
    ds.present('6') = true, ds.count('6') = 3;
    ds.nameCardTexts[1] = testing::cardImage("Aluminium oxide", "1234567", ' ', '6');
    ds.nameCardTexts[2] =
        testing::cardImage("Aluminium oxide in the alpha form as it is known to the mineralogists", "1234567", ' ', '6');
    at(ds.nameCardTexts[2], 69, "C");
    at(ds.nameCardTexts[2], 70, "C");
    ds.nameCardTexts[3] = testing::cardImage("ts of old times", "1234567", ' ', '6');
    ds.pattern.fomF = 25.3f, ds.pattern.fomFN = 30, ds.pattern.fomFDelta = 0.0123f, ds.pattern.fomFPossible = 45;
    ds.present('F') = true;
    at(ds.experimentCard1Text, 50, "Al2O3");
    at(ds.experimentCard1Text, 57, "E");
    at(ds.cellCardText, 67, "S");
    const auto page = r.print();
    const std::vector<std::string> expected = {
        "Color: colourless",
        "CAS#:   1344-28-1",
        "Corundum structure type",
        "Group Corundum, Subgroup Hematite; Group Oxides.",
        "Also called: Aluminium oxide in the alpha form as it is known to ",
        "the mineralogists of old times",
        "F(30)= 25.3(0.0123, 45)",
        "Al2O3 used as external standard.",
        "Single crystal data used.",
        "PSC: hR10",
    };
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(cols(page, 48 + static_cast<int>(k), 3, 69), pad(expected[k], 67)) << "line " << 48 + k;
    for (int n = 58; n <= 63; ++n) EXPECT_EQ(cols(page, n, 2, 69), std::string(68, ' '));
    EXPECT_EQ(page[64], " " + std::string(132, '-'));
}

TEST(FormPage, LongGroupTextIsCut) {
    FormRun r;
    DataSet& ds = r.ds;
    ds.fileSpec[3] = 'M';
    ds.names.mineralGroupCount = 7;
    for (int g = 1; g <= 7; ++g) {
        ds.names.mineralGroupNames[g] = pad("Groupname" + std::to_string(g) + "abcdefghij", 20);
        ds.names.mineralSubgroupNames[g] = pad("Subgroupname" + std::to_string(g), 20);
    }
    std::string text;
    for (int g = 1; g <= 7; ++g)
        text += (g > 1 ? "; " : "") + std::string("Group Groupname") + std::to_string(g) + "abcdefghij, Subgroup Subgroupname" +
                std::to_string(g);
    text += ".";
    ASSERT_GT(text.size(), 201u);
    const auto page = r.print();
    EXPECT_EQ(cols(page, 48, 2, 69), " " + text.substr(0, 67));
    EXPECT_EQ(cols(page, 49, 2, 69), " " + text.substr(67, 67));
    EXPECT_EQ(cols(page, 50, 2, 69), ">" + text.substr(134, 67));
}

TEST(FormPage, DataSetNumberAndUnopenableFile) {
    {
        FormRun r;
        r.ds.cellCardText = testing::cardImage("", "P123456", 'C', '1');
        const auto page = r.print();
        EXPECT_EQ(page.at(0), " 123456");
    }
    {
        TestRun t;
        t.run.files.directory = "/nonexistent-directory-of-the-form-page";
        printFormPage(t.run);
        EXPECT_NE(t.consoleOut.str().find("P1FORM.OUT"), std::string::npos);
        EXPECT_TRUE(t.report().empty());
    }
}

TEST(FormPage, CountValueDigits) {
    struct Case {
        float x;
        int32_t digits;
    };
    for (const Case& c : std::vector<Case>{{0.0f, 0},      {4.9134f, 5},    {5.4052f, 5},       {5.43f, 3},
                                           {10.5f, 3},     {-10.5f, 3},     {0.5f, 1},          {1000.0f, 4},
                                           {999.999f, 6},  {12.345678f, 8}, {1234567.0f, 6},    {0.000001f, 6},
                                           {3.1f, 2},      {20.12f, 4},     {0.0000001f, 0},    {999999.5f, 7}}) {
        EXPECT_EQ(countValueDigits(c.x), c.digits) << c.x;
    }
}

}  // namespace
}  // namespace telworn

// The calculated pattern: the index range of each system, the reflection conditions, the sort,
// the merge and the 700-entry limit, against cctbx and against worked cases.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "dataset/card.hpp"
#include "pattern/pattern_fixture.hpp"

namespace telworn {
namespace {

using testing::generate;
using testing::setSystem;
using testing::setWorkCell;
using testing::TestRun;

std::vector<std::tuple<int, int, int>> triples(const DataSet& ds) {
    std::vector<std::tuple<int, int, int>> t;
    for (int i = 1; i <= ds.pattern.calc.calcCount; ++i)
        t.emplace_back(ds.pattern.calc.line[i].h, ds.pattern.calc.line[i].k, ds.pattern.calc.line[i].l);
    return t;
}

TEST(HKLgen, CubicRangeWithoutConditions) {
    // a = 4, DMIN = 1: Q up to 16 a*-units, h >= k >= l >= 0; (3,0,0) and (2,2,1) share d = 1.3333
    // and are merged (equal h² + k² + l²), the one generated first (l ascending) staying.
    TestRun t;
    setWorkCell(t.run, 4, 4, 4, 90, 90, 90);
    setSystem(t.run, 'C');
    generate(t.run, 1.0);
    const std::vector<std::tuple<int, int, int>> expected = {
        {1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0}, {2, 1, 0}, {2, 1, 1}, {2, 2, 0}, {3, 0, 0},
        {3, 1, 0}, {3, 1, 1}, {2, 2, 2}, {3, 2, 0}, {3, 2, 1}, {4, 0, 0}};
    EXPECT_EQ(triples(t.ds), expected);
    EXPECT_NEAR(t.ds.pattern.calc.line[1].d, 4.0f, 1e-5);
    EXPECT_NEAR(t.ds.pattern.calc.line[14].d, 1.0f, 1e-5);
    for (int i = 1; i < t.ds.pattern.calc.calcCount; ++i)
        EXPECT_GE(t.ds.pattern.calc.line[i].d, t.ds.pattern.calc.line[i + 1].d);
}

TEST(HKLgen, FaceCentredConditionAndThe205Exchange) {
    TestRun t;
    setWorkCell(t.run, 4, 4, 4, 90, 90, 90);
    t.ds.extinctionDigits[4] = 2;
    setSystem(t.run, 'C');
    generate(t.run, 1.1);
    const std::vector<std::tuple<int, int, int>> fcc = {{1, 1, 1}, {2, 0, 0}, {2, 2, 0}, {3, 1, 1}, {2, 2, 2}};
    EXPECT_EQ(triples(t.ds), fcc);

    // Pa3: hk0 needs h even (type 17). (3,2,0) is absent, its exchange (2,3,0) allowed: the latter
    // stands for the pair; (1,0,0) likewise becomes (0,1,0).
    TestRun u;
    setWorkCell(u.run, 6, 6, 6, 90, 90, 90);
    u.ds.extinctionDigits[17] = 2;
    u.ds.spaceGroup.spaceGroupNumber = "205 ";
    setSystem(u.run, 'C');
    generate(u.run, 1.5);
    const auto pa3 = triples(u.ds);
    auto has = [&](int h, int k, int l) { return std::find(pa3.begin(), pa3.end(), std::tuple{h, k, l}) != pa3.end(); };
    EXPECT_TRUE(has(2, 3, 0));
    EXPECT_FALSE(has(3, 2, 0));
    EXPECT_TRUE(has(0, 1, 0));
    EXPECT_FALSE(has(1, 0, 0));
    EXPECT_TRUE(has(2, 1, 0));
    // Without the number the absent triples are dropped.
    TestRun v;
    setWorkCell(v.run, 6, 6, 6, 90, 90, 90);
    v.ds.extinctionDigits[17] = 2;
    setSystem(v.run, 'C');
    generate(v.run, 1.5);
    const auto plain = triples(v.ds);
    EXPECT_EQ(std::find(plain.begin(), plain.end(), std::tuple{2, 3, 0}), plain.end());
    EXPECT_EQ(plain.size() + 2, pa3.size());
}

TEST(HKLgen, RhombohedralOnHexagonalAxesAlwaysObverse) {
    TestRun t;
    setWorkCell(t.run, 4.76, 4.76, 12.99, 90, 90, 120);
    setSystem(t.run, 'R', 1);  // no condition given: −h+k+l = 3n is imposed all the same
    EXPECT_EQ(t.ds.extinctionDigits[6], 3);
    EXPECT_EQ(t.ds.pattern.activeConditionCount, 1);
    generate(t.run, 1.5);
    for (auto [h, k, l] : triples(t.ds)) EXPECT_EQ((-h + k + l) % 3, 0) << h << k << l;
}

TEST(HKLmrg, TriclinicFriedelPairsAndHexagonalEquivalents) {
    TestRun t;
    setWorkCell(t.run, 5.1, 6.3, 7.2, 80, 95, 101);
    setSystem(t.run, 'A');
    generate(t.run, 1.2);
    std::set<std::tuple<int, int, int>> seen;
    for (auto [h, k, l] : triples(t.ds)) {
        EXPECT_TRUE(seen.insert({h, k, l}).second);
        EXPECT_EQ(seen.count({-h, -k, -l}), l == 0 && h == 0 && k == 0 ? 1u : 0u) << h << k << l;
    }
    TestRun u;
    setWorkCell(u.run, 3.2, 3.2, 5.2, 90, 90, 120);
    setSystem(u.run, 'H');
    generate(u.run, 0.9);
    for (int i = 1; i < u.ds.pattern.calc.calcCount; ++i) {
        const CalcLine& a = u.ds.pattern.calc.line[i];
        const CalcLine& b = u.ds.pattern.calc.line[i + 1];
        if (a.d - b.d < 0.00001f) {
            EXPECT_EQ(tstHKL(u.run, 2, {a.h, a.k, a.l}, {b.h, b.k, b.l}), 1) << i;
        }
    }
    // DSPref with the cell unchanged reproduces every d and the order.
    const auto before = triples(u.ds);
    std::vector<float> d;
    for (int i = 1; i <= u.ds.pattern.calc.calcCount; ++i) d.push_back(u.ds.pattern.calc.line[i].d);
    DSPref(u.run);
    HKLsrt(u.run);
    EXPECT_EQ(triples(u.ds), before);
    for (int i = 1; i <= u.ds.pattern.calc.calcCount; ++i) EXPECT_EQ(u.ds.pattern.calc.line[i].d, d[static_cast<std::size_t>(i - 1)]);
}

// The sort: decreasing d, lines of equal d (zeros of either sign among them) in the order they
// came, over a full table; a d that is not a number leaves the lines around it in place.
TEST(HKLsrt, DecreasingDEqualDInTheOrderTheyCame) {
    TestRun t;
    CalcPattern& cp = t.ds.pattern.calc;
    const float kDs[] = {1.5f, 2.25f, 0.0f, 1.5f, -0.0f, 3.0f, 2.25f};
    cp.calcCount = cp.line.size();
    for (int i = 1; i <= cp.calcCount; ++i) cp.line[i] = CalcLine{i, 0, 0, kDs[(i * 5) % 7]};
    HKLsrt(t.run);
    for (int i = 1; i < cp.calcCount; ++i) {
        const CalcLine& a = cp.line[i];
        const CalcLine& b = cp.line[i + 1];
        ASSERT_GE(a.d, b.d) << i;
        if (a.d == b.d) {
            ASSERT_LT(a.h, b.h) << i;
        }
    }
    cp.calcCount = 4;
    const float nan = std::nanf("");
    const float kWithNan[] = {1.0f, nan, 2.0f, 3.0f};
    for (int i = 1; i <= 4; ++i) cp.line[i] = CalcLine{i, 0, 0, kWithNan[i - 1]};
    HKLsrt(t.run);
    EXPECT_EQ(triples(t.ds), (std::vector<std::tuple<int, int, int>>{{1, 0, 0}, {2, 0, 0}, {4, 0, 0}, {3, 0, 0}}));
}

TEST(HKLgen, MoreThan699EntriesRaiseDmin) {
    TestRun t;
    setWorkCell(t.run, 12.1, 13.7, 15.3, 90, 104, 90);
    setSystem(t.run, 'M');
    generate(t.run, 1.0);
    const std::string text = t.reportText();
    EXPECT_NE(text.find(" **  MORE THAN 700 REFLECTIONS EXIST for DMIN =   1.00000"), std::string::npos) << text;
    EXPECT_NE(text.find(" DMIN RESET to   1.08000 and GENERATION of INDICES RESTARTED from BEGINNING  ***"),
              std::string::npos) << text;
    EXPECT_GE(t.ds.warningCount, 2);  // raised more than once
    EXPECT_LT(t.ds.pattern.calc.calcCount, 700);
    float expected = 1.0f;
    for (int n = 0; n < t.ds.warningCount; ++n) expected = static_cast<float>(double(expected) * 1.08f);
    EXPECT_FLOAT_EQ(t.ds.pattern.calc.DMIN, expected);
}

// The group of each case is set up as the pattern analysis does it: the number field looked up
// in the shipped extinction file, the codes from the crystal system.
struct OracleCase {
    const char* name;
    const char* cctbx;
    const char* number;
    const char* symbol;
    char system;
    int hexAxes;
    double cell[6];
    double dmin;
    int IFA = 1, IFB = 0, IFC = 1;
    const char* cardH = nullptr;  // the moduli punched on card H instead of the file's record
};

TEST(HKLgen, PatternsAgreeWithCctbxAbsencesAndDSpacings) {
    const OracleCase cases[] = {
        {"Fm-3m", "F m -3 m", "225 ", "Fm3m", 'C', 0, {5.6402, 5.6402, 5.6402, 90, 90, 90}, 0.8},
        {"Fd-3m", "F d -3 m :2", "227 ", "Fd3m", 'C', 0, {5.43088, 5.43088, 5.43088, 90, 90, 90}, 0.75},
        {"Im-3m", "I m -3 m", "229 ", "Im3m", 'C', 0, {3.3065, 3.3065, 3.3065, 90, 90, 90}, 0.7},
        {"Pm-3m", "P m -3 m", "221 ", "Pm3m", 'C', 0, {4.01, 4.01, 4.01, 90, 90, 90}, 0.8},
        {"Pa-3", "P a -3", "205 ", "Pa3", 'C', 0, {5.417, 5.417, 5.417, 90, 90, 90}, 0.9},
        {"P42/mnm", "P 42/m n m", "136 ", "P42/mnm", 'T', 0, {4.59373, 4.59373, 2.95812, 90, 90, 90}, 0.8},
        {"I41/amd", "I 41/a m d :2", "141 ", "I41/amd", 'T', 0, {6.604, 6.604, 5.979, 90, 90, 90}, 0.9},
        {"P63/mmc", "P 63/m m c", "194 ", "P63/mmc", 'H', 0, {3.21, 3.21, 5.21, 90, 90, 120}, 0.8},
        {"P3221", "P 32 2 1", "154 ", "P3221", 'H', 0, {4.916, 4.916, 5.4054, 90, 90, 120}, 1.0},
        {"R-3m", "R -3 m :H", "166 ", "R-3m", 'R', 1, {3.05, 3.05, 20.1, 90, 90, 120}, 0.9},
        {"R-3c", "R -3 c :H", "167 ", "R-3c", 'R', 1, {4.7587, 4.7587, 12.9929, 90, 90, 120}, 1.0},
        {"Pnma", "P n m a", " 62A", "Pnma", 'O', 0, {10.19, 5.98, 4.75, 90, 90, 90}, 1.1},
        {"Pbnm", "P b n m", " 62C", "Pbnm", 'O', 0, {4.75, 10.19, 5.98, 90, 90, 90}, 1.1},
        {"Fddd", "F d d d :2", " 70 ", "Fddd", 'O', 0, {8.2, 9.1, 15.3, 90, 90, 90}, 1.2},
        {"P21/c", "P 1 21/c 1", " 14A", "P21/c", 'M', 0, {5.1, 6.2, 7.3, 90, 101.5, 90}, 1.1},
        {"C2/c", "C 1 2/c 1", " 15A", "C2/c", 'M', 0, {9.746, 8.899, 5.251, 90, 105.63, 90}, 1.2},
        {"P21/b", "P 1 1 21/b", " 14D", "P21/b", 'M', 0, {5.1, 6.2, 7.3, 90, 90, 98.5}, 1.1, 1, 1, 0},
        {"P-1", "P -1", "  2 ", "P-1", 'A', 0, {8.137, 12.785, 7.158, 94.26, 116.6, 87.71}, 1.5},
        // Rhombohedral axes, every triple with l >= 0 generated: the conditions of that setting.
        {"R-3m:R", "R -3 m :R", "166 ", "R-3m", 'R', 0, {6.0, 6.0, 6.0, 50, 50, 50}, 0.82},
        {"R-3c:R", "R -3 c :R", "167 ", "R-3c", 'R', 0, {6.375, 6.375, 6.375, 46.0759, 46.0759, 46.0759}, 1.0},
        {"R3c:R", "R 3 c :R", "161 ", "R3c", 'R', 0, {5.5, 5.5, 5.5, 70, 70, 70}, 1.0},
        // The same records punched on card H: they mean on the card what they mean in the file.
        {"R-3c:R card H", "R -3 c :R", "167 ", "R-3c", 'R', 0, {5.5, 5.5, 5.5, 70, 70, 70}, 1.0, 1, 0, 1,
         "000000020200000000002222002"},
        {"R3c:R card H", "R 3 c :R", "161 ", "R3c", 'R', 0, {6.375, 6.375, 6.375, 46.0759, 46.0759, 46.0759}, 1.0, 1, 0,
         1, "000000020200000000002222002"},
        // Zone conditions that the records hold in one sign convention only.
        {"P4cc", "P 4 c c", "103 ", "P4cc", 'T', 0, {6.1, 6.1, 7.9, 90, 90, 90}, 1.0},
        {"P-43n", "P -4 3 n", "218 ", "P-43n", 'C', 0, {8.3, 8.3, 8.3, 90, 90, 90}, 1.2},
        {"Ia-3d", "I a -3 d", "230 ", "Ia3d", 'C', 0, {11.9, 11.9, 11.9, 90, 90, 90}, 1.5},
        {"P63cm", "P 63 c m", "185 ", "P63cm", 'H', 0, {6.9, 6.9, 7.4, 90, 90, 120}, 1.0},
        {"P-31c", "P -3 1 c", "163 ", "P-31c", 'H', 0, {5.2, 5.2, 8.5, 90, 90, 120}, 1.0},
    };
    std::string input;
    for (const OracleCase& c : cases) {
        TestRun t;
        ASSERT_TRUE(t.run.files.extinction.openFile(TELWORN_SOURCE_DIR "/data/extinction.dat"));
        DataSet& ds = t.ds;
        ds.spaceGroup.spaceGroupNumber = c.number;
        ds.spaceGroupSymbol = c.symbol;
        ds.spaceGroupSymbol.resize(8, ' ');
        ds.crystalSystem = c.system;
        ds.cell.hexAxesRhombohedral = c.hexAxes;
        if (c.cardH) {
            for (int n = 1; n <= 27; ++n) ds.extinctionDigits[n] = c.cardH[n - 1] - '0';
        } else {
            EXTspg(t.run);
        }
        EXPECT_EQ(ds.errorCount + ds.warningCount, 0) << c.name << t.reportText();
        setWorkCell(t.run, c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]);
        setSystem(t.run, c.system, c.hexAxes);
        ds.cell.IFA = c.IFA;
        ds.cell.IFB = c.IFB;
        ds.cell.IFC = c.IFC;
        // The pattern as generated, then merged.
        ds.pattern.calc.DMIN = static_cast<float>(c.dmin);
        HKLgen(t.run);
        HKLsrt(t.run);
        for (const char* mode : {"generated", "merged"}) {
            if (std::string(mode) == "merged") HKLmrg(t.run);
            char head[200];
            std::snprintf(head, sizeof head, "case %s|%s|%.6f %.6f %.6f %.4f %.4f %.4f|%.4f|%s\n", c.name, c.cctbx,
                          c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5], c.dmin, mode);
            input += head;
            for (int i = 1; i <= ds.pattern.calc.calcCount; ++i) {
                const CalcLine& e = ds.pattern.calc.line[i];
                input += std::to_string(e.h) + " " + std::to_string(e.k) + " " + std::to_string(e.l) + " " +
                         std::to_string(e.d) + "\n";
            }
        }
    }
    testing::TempDir dir;
    dir.write("patterns.txt", input);
    const auto r = testing::runCommand("/usr/bin/python3 " TELWORN_SOURCE_DIR "/tests/pattern/reflection_oracle.py " +
                                       dir.path + "/patterns.txt 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
}

// The crystal system and axes under which a data set reaches a record of the extinction file,
// from the number of its field and its setting letter ("R": a rhombohedral group on rhombohedral
// axes; "D", "E", "F" of a monoclinic group: c unique).
struct RecordSystem {
    char system;
    int hexAxes;
    bool cUnique;
};
RecordSystem systemOfRecord(const std::string& number) {
    const int n = std::stoi(number.substr(0, 3));
    const char letter = number[3];
    const std::set<int> rhombohedral = {146, 148, 155, 160, 161, 166, 167};
    if (n <= 2) return {'A', 0, false};
    if (n <= 15) return {'M', 0, letter == 'D' || letter == 'E' || letter == 'F'};
    if (n <= 74) return {'O', 0, false};
    if (n <= 142) return {'T', 0, false};
    if (n <= 194) {
        if (rhombohedral.count(n) == 0) return {'H', 0, false};
        return {'R', letter == 'R' ? 0 : 1, false};
    }
    return {'C', 0, false};
}

TEST(EXTtst, EverySettingAgreesWithCctbxForEveryTriple) {
    // Punched indices reach the test in any sign convention and order of equivalent indices:
    // (h,-h,l) in P4cc, (h,l,h) in P-43n, every triple on rhombohedral axes. Every record of the
    // shipped file, reached as a data set reaches it, against the absences of its group.
    constexpr int kRange = 8;
    std::ifstream file(TELWORN_SOURCE_DIR "/data/extinction.dat");
    std::string record, verdicts;
    int records = 0;
    while (std::getline(file, record)) {
        record = card::image(record);
        std::string number(card::field(record, 77, 4));
        TestRun t;
        ASSERT_TRUE(t.run.files.extinction.openFile(TELWORN_SOURCE_DIR "/data/extinction.dat"));
        DataSet& ds = t.ds;
        const RecordSystem rs = systemOfRecord(number);
        ds.crystalSystem = rs.system;
        ds.cell.hexAxesRhombohedral = rs.hexAxes;
        ds.spaceGroup.spaceGroupNumber = number[3] == 'R' ? number.substr(0, 3) + " " : number;
        ds.spaceGroupSymbol = std::string(card::field(record, 1, 8));
        EXTspg(t.run);
        ASSERT_EQ(ds.errorCount + ds.warningCount, 0) << number << t.reportText();
        ASSERT_TRUE(ds.spaceGroup.extinctionRecordUsed);
        setSystem(t.run, rs.system, rs.hexAxes);
        if (rs.cUnique) {
            ds.cell.IFB = 1;
            ds.cell.IFC = 0;
        }
        verdicts += number + " ";
        for (int h = -kRange; h <= kRange; ++h)
            for (int k = -kRange; k <= kRange; ++k)
                for (int l = -kRange; l <= kRange; ++l)
                    if (h != 0 || k != 0 || l != 0) verdicts += EXTtst(t.run, h, k, l) == 1 ? '1' : '0';
        verdicts += "\n";
        ++records;
    }
    EXPECT_EQ(records, 440);
    testing::TempDir dir;
    dir.write("verdicts.txt", verdicts);
    const auto r = testing::runCommand("/usr/bin/python3 " TELWORN_SOURCE_DIR "/tests/pattern/absence_oracle.py " +
                                       dir.path + "/verdicts.txt 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace
}  // namespace telworn

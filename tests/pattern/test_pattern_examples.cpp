// The example decks of real substances through the whole program: every observed line, calculated
// from the punched cell, must be indexed with its own indices or an equivalent triple, and a cell
// refined from lines indexed afresh (input indices discarded) must come back to the punched cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "input/card.hpp"
#include "pattern/pattern_fixture.hpp"

namespace telworn {
namespace {

namespace fs = std::filesystem;
using testing::TestRun;

const fs::path kSource = TELWORN_SOURCE_DIR;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Line {
    float d = 0;
    int h = 0, k = 0, l = 0;
    char flag = ' ';
};

// The line fields of the type I cards of a deck (columns 1-7 value, 12-20 indices, 21 flag).
std::vector<Line> lineFields(const std::vector<std::string>& cards) {
    std::vector<Line> lines;
    for (const std::string& c : cards) {
        const std::string img = card::image(c);
        if (card::at(img, 80) != 'I') continue;
        for (int f = 0; f < 3; ++f) {
            const int base = 23 * f;
            const std::string value(card::field(img, base + 1, 7));
            if (value.find_first_not_of(' ') == std::string::npos) continue;
            auto num = [&](int col, int w) {
                const std::string s(card::field(img, base + col, w));
                return s.find_first_not_of(' ') == std::string::npos ? 0 : std::stoi(s);
            };
            lines.push_back({std::stof(value), num(12, 3), num(15, 3), num(18, 3), card::at(img, base + 21)});
        }
    }
    return lines;
}

struct Cell {
    double p[6] = {0, 0, 0, 90, 90, 90};
};

double numberAt(const std::string& img, int first, int width) {
    const std::string s(card::field(img, first, width));
    return s.find_first_not_of(' ') == std::string::npos ? 0.0 : std::stod(s);
}

// The cell card completed for its crystal system, as the cell checks complete it.
Cell punchedCell(const std::string& cellCard, char system) {
    const int first[6] = {1, 10, 19, 28, 36, 44}, width[6] = {9, 9, 9, 8, 8, 8};
    Cell c;
    for (int i = 0; i < 6; ++i) c.p[i] = numberAt(cellCard, first[i], width[i]);
    auto orDefault = [](double& v, double d) { if (v == 0) v = d; };
    switch (system) {
    case 'C': c.p[1] = c.p[2] = c.p[0]; break;
    case 'T': c.p[1] = c.p[0]; break;
    case 'H': c.p[1] = c.p[0]; c.p[5] = 120; break;
    case 'R':
        if (c.p[2] >= 1.0) { c.p[1] = c.p[0]; c.p[5] = 120; }
        else { c.p[1] = c.p[2] = c.p[0]; c.p[4] = c.p[5] = c.p[3]; }
        break;
    default: break;
    }
    for (int i = 3; i < 6; ++i) orDefault(c.p[i], 90);
    return c;
}

// A rhombohedral cell on hexagonal axes: a = 2a·sin(α/2), c = a·√(3(1 + 2 cos α)).
Cell hexagonalOf(const Cell& r) {
    const double a = r.p[0], al = r.p[3] / 57.29577951308232;
    Cell h;
    h.p[0] = h.p[1] = 2 * a * std::sin(al / 2);
    h.p[2] = a * std::sqrt(3 * (1 + 2 * std::cos(al)));
    h.p[5] = 120;
    return h;
}

struct Evaluation {
    std::vector<std::string> report, deck, input;
    int status = -1;
};

// Runs the program on a data file (control card and deck) with the shipped auxiliary files.
Evaluation evaluateRecords(const std::string& deckName, const std::vector<std::string>& input) {
    testing::TempDir dir;
    const fs::path run = fs::path(dir.path) / "run", data = fs::path(dir.path) / "data";
    fs::create_directories(run);
    fs::create_directories(data);
    for (const auto& e : fs::directory_iterator(kSource / "data")) fs::copy_file(e.path(), data / e.path().filename());
    fs::copy_file(kSource / "examples" / "TELWORNF.VLD", run / "TELWORNF.VLD");
    std::string text;
    for (const std::string& r : input) text += r + "\n";
    std::ofstream(run / deckName) << text;
    const auto r = testing::runCommand("cd '" + run.string() + "' && SOURCE_DATE_EPOCH=946684800 '" TELWORN_EXE "' '" +
                                       deckName + "' </dev/null 2>&1");
    Evaluation ev;
    ev.status = r.status;
    ev.report = testing::splitRecords(readFile(run / "TELWORN.OUT"));
    ev.deck = testing::splitRecords(readFile(run / "DATAFILE.OUT"));
    ev.input = input;
    return ev;
}

// Runs the program on the example deck, with input indices discarded and the cell refined when
// `refine` is set (control card column 75).
Evaluation evaluate(const std::string& deckName, bool refine) {
    std::vector<std::string> input = testing::splitRecords(readFile(kSource / "examples" / deckName));
    if (refine) {
        input[0].resize(75, ' ');
        input[0][74] = '1';
    }
    return evaluateRecords(deckName, input);
}

struct Example {
    const char* deck;
    char system;
};
const Example kExamples[] = {{"halite.dat", 'C'},   {"silicon.dat", 'C'},    {"quartz.dat", 'H'},
                             {"corundum.dat", 'R'}, {"calcite.dat", 'R'},    {"rutile.dat", 'T'},
                             {"zircon.dat", 'T'},   {"forsterite.dat", 'O'}, {"diopside.dat", 'M'},
                             {"albite.dat", 'A'}};

// d of a triple in a cell through the working cell of the pattern analysis.
double dOf(const Cell& c, int h, int k, int l) {
    TestRun t;
    testing::setWorkCell(t.run, c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5]);
    return 1.0 / std::sqrt(double(Qhkl(t.run, h, k, l)));
}

std::string findCard(const std::vector<std::string>& cards, char type) {
    for (const std::string& c : cards)
        if (card::at(card::image(c), 80) == type) return card::image(c);
    return card::blank();
}

// Every line indexed; its final triple gives the line's d in the punched cell (within the
// rounding of the punched d-spacing), and, where the deck's indices are on the same axes, is
// equivalent to the punched triple in the Laue class (checked only when `sameTriples`).
void checkIndexed(const Example& ex, const Evaluation& ev, bool sameTriples) {
    const std::vector<std::string> inputCards(ev.input.begin() + 1, ev.input.end());
    const std::vector<Line> punched = lineFields(inputCards), final = lineFields(ev.deck);
    ASSERT_EQ(final.size(), punched.size());
    const std::string cellCard = findCard(inputCards, '1');
    Cell cell = punchedCell(cellCard, ex.system);
    const bool rhombohedralAxes = ex.system == 'R' && numberAt(cellCard, 19, 9) < 1.0;
    if (rhombohedralAxes) cell = hexagonalOf(cell);
    TestRun eq;
    testing::setSystem(eq.run, ex.system, ex.system == 'R' ? 1 : 0);
    // d as written back to the data-bank deck (four decimals; the cell has five).
    constexpr double kDTolA = 0.00015;
    for (std::size_t n = 0; n < final.size(); ++n) {
        const Line& f = final[n];
        const Line& p = punched[n];
        SCOPED_TRACE("line " + std::to_string(n + 1) + " d " + std::to_string(p.d));
        EXPECT_TRUE(f.flag == ' ' || f.flag == 'M' || f.flag == '+' || f.flag == 'C') << "flag " << f.flag;
        EXPECT_NEAR(dOf(cell, f.h, f.k, f.l), f.d, kDTolA) << f.h << " " << f.k << " " << f.l;
        if (sameTriples && !rhombohedralAxes) {
            EXPECT_EQ(tstHKL(eq.run, eq.ds.spaceGroup.ITYP, {f.h, f.k, f.l}, {p.h, p.k, p.l}), 0)
                << "(" << f.h << " " << f.k << " " << f.l << ") for (" << p.h << " " << p.k << " " << p.l << ")";
        }
    }
}

TEST(PatternExamples, EveryLineIndexedWithItsOwnIndices) {
    for (const Example& ex : kExamples) {
        SCOPED_TRACE(ex.deck);
        const Evaluation ev = evaluate(ex.deck, false);
        ASSERT_EQ(ev.status, 0);
        checkIndexed(ex, ev, true);
        if (std::string(ex.deck) == "calcite.dat") {
            // Indices punched on rhombohedral axes are rewritten on hexagonal axes, h, k, l >= 0.
            int transformed = 0;
            for (const std::string& r : ev.report)
                transformed += r == " ****  INPUT HKL TRANSFORMED from RHOMBOHEDRALto HEXAGONAL AXES";
            EXPECT_EQ(transformed, 1);
            for (const Line& f : lineFields(ev.deck)) {
                EXPECT_GE(f.h, 0);
                EXPECT_GE(f.k, 0);
                EXPECT_GE(f.l, 0);
                EXPECT_EQ((-f.h + f.k + f.l) % 3, 0) << f.h << f.k << f.l;
            }
        }
        for (const std::string& r : ev.report) {
            EXPECT_EQ(r.find("BAD HKL"), std::string::npos) << r;
            EXPECT_EQ(r.find("ABSENT"), std::string::npos) << r;
            EXPECT_EQ(r.find("CELL is SUSPECT"), std::string::npos) << r;
        }
    }
}

TEST(PatternExamples, IndexingAfreshAndRefiningReturnsThePunchedCell) {
    for (const Example& ex : kExamples) {
        SCOPED_TRACE(ex.deck);
        const Evaluation ev = evaluate(ex.deck, true);
        ASSERT_EQ(ev.status, 0);
        checkIndexed(ex, ev, false);
        // The final block: the direct cell, then its standard errors.
        std::size_t k = 0;
        for (std::size_t i = 1; i + 1 < ev.report.size(); ++i)
            if (ev.report[i].rfind(" D C STNDRD ERRS", 0) == 0) k = i;
        ASSERT_NE(k, 0u) << "no final block";
        static const fortio::Format kRow("(1X,3F11.6,3F11.4,F11.6)");
        float cell[7], esd[7];
        ASSERT_TRUE(kRow.read(ev.report[k - 1], {&cell[0], &cell[1], &cell[2], &cell[3], &cell[4], &cell[5], &cell[6]}));
        ASSERT_TRUE(kRow.read(ev.report[k + 1], {&esd[0], &esd[1], &esd[2], &esd[3], &esd[4], &esd[5], &esd[6]}));
        if (ex.system == 'C') {
            // Propagation by hand for a cube: a = 1/a*, so σa = σa*/a*², and σV = 3a²σa.
            std::size_t r = 0;
            for (std::size_t i = 0; i < ev.report.size(); ++i)
                if (ev.report[i].rfind(" R C STNDRD ERRS", 0) == 0) r = i;
            ASSERT_NE(r, 0u);
            // "(1X,3E11.5,3F11.4)": σa* in columns 2-12.
            const double sa = std::stod(std::string(card::field(ev.report[r + 1], 2, 11)));
            const double aStar = 1.0 / cell[0];
            EXPECT_NEAR(esd[0], sa / (aStar * aStar), 0.02 * esd[0] + 1e-6);
            EXPECT_NEAR(esd[6], 3.0 * cell[0] * cell[0] * esd[0], 0.02 * esd[6] + 1e-5);
        }
        const std::vector<std::string> inputCards(ev.input.begin() + 1, ev.input.end());
        Cell punched = punchedCell(findCard(inputCards, '1'), ex.system);
        const std::string esdCard = findCard(inputCards, '2');
        const int first[6] = {1, 10, 19, 28, 36, 44}, width[6] = {9, 9, 9, 8, 8, 8};
        double punchedEsd[6];
        for (int i = 0; i < 6; ++i) punchedEsd[i] = numberAt(esdCard, first[i], width[i]);
        if (ex.system == 'R' && numberAt(findCard(inputCards, '1'), 19, 9) < 1.0) {
            punched = hexagonalOf(punched);
            for (double& e : punchedEsd) e = 0.0003;  // the esd of a, carried to both hexagonal edges
        }
        // Within the punched esd widened by three refined esds: the lines of corundum.dat give
        // c = 12.99249 (as an independent weighted fit of the same lines does), 1.04 punched esds
        // from the punched 12.9929.
        for (int i = 0; i < 6; ++i) {
            const double tol = punchedEsd[i] + 3.0 * esd[i] + (i < 3 ? 1e-6 : 1e-4);
            EXPECT_NEAR(cell[i], punched.p[i], tol) << "parameter " << i + 1;
        }
        if (card::at(ev.input[0], 5) == '1') {
            // A data-bank run writes the refined cell and its esds as the second cards 1 and 2.
            int cellCards = 0;
            for (const std::string& c : ev.deck) cellCards += card::at(card::image(c), 80) == '1';
            EXPECT_EQ(cellCards, 2);
            EXPECT_EQ(card::at(findCard(ev.deck, '1'), 54), 'L');
        }
    }
}

// One entry of the final line list: the observed d (0 for a calculated line only), the author's
// and the program's indices.
struct FinalEntry {
    double dCalc = 0, dObs = 0;
    Triple author{}, program{};
};

std::vector<FinalEntry> finalList(const std::vector<std::string>& report) {
    std::vector<FinalEntry> list;
    std::size_t i = 0;
    while (i < report.size() && report[i].rfind("   N  D calc  D obs", 0) != 0) ++i;
    auto number = [](const std::string& s, int first, int width) {
        const std::string f(card::field(s, first, width));
        return f.find_first_not_of(' ') == std::string::npos ? 0.0 : std::stod(f);
    };
    for (++i; i < report.size() && !report[i].empty(); ++i) {
        const std::string& r = report[i];
        FinalEntry e;
        e.dCalc = number(r, 5, 8);
        e.dObs = number(r, 13, 8);
        for (int j = 0; j < 3; ++j) {
            e.author[static_cast<std::size_t>(j)] = static_cast<int32_t>(number(r, 26 + 4 * j, 4));
            e.program[static_cast<std::size_t>(j)] = static_cast<int32_t>(number(r, 39 + 4 * j, 4));
        }
        list.push_back(e);
    }
    return list;
}

TEST(PatternExamples, RhombohedralAxesKeepTheirOwnConditions) {
    // A cell on rhombohedral axes in a numerical run stays on those axes: the conditions are those
    // of the rhombohedral setting. R-3m, a = 6.0, alpha = 50.0 has none; cctbx (R -3 m :R) puts
    // (1,1,1) 5.2371 and (0,1,0) 4.2298 first.
    const Evaluation ev = evaluateRecords(
        "r3m.dat", {"    2    0    0    0    0    0    0         0  140    0    0    0    0    0",
                    "  6.00000                   50.0000                                    TEST001R1",
                    "R-3m                    3                                                     R3",
                    "CuKa1 1.5405981     M        2          D                                     RF",
                    "D P             0.05   S                                                      RG",
                    "                                                                              RK"});
    ASSERT_EQ(ev.status, 0);
    const std::vector<FinalEntry> list = finalList(ev.report);
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[0].dCalc, 5.2371);
    EXPECT_EQ(list[0].program, (Triple{1, 1, 1}));
    EXPECT_EQ(list[1].dCalc, 4.2298);
    EXPECT_EQ(list[1].program, (Triple{0, 1, 0}));
    EXPECT_NE(std::find(ev.report.begin(), ev.report.end(), "   0 CONDITIONS for NON-EXTINCTION requested"),
              ev.report.end());

    // Calcite (R-3c) punched on rhombohedral axes, in a numerical run (IJOB 3, IWHO 0): no
    // punched triple is absent, and every line is indexed with a triple equivalent to its own.
    std::vector<std::string> input = testing::splitRecords(readFile(kSource / "examples" / "calcite.dat"));
    input[0].replace(0, 20, "    3    1    0    0");
    const Evaluation calcite = evaluateRecords("calcite.dat", input);
    ASSERT_EQ(calcite.status, 0);
    for (const std::string& r : calcite.report) EXPECT_EQ(r.find("ABSENT"), std::string::npos) << r;
    TestRun eq;
    testing::setSystem(eq.run, 'R', 0);
    int observed = 0;
    for (const FinalEntry& e : finalList(calcite.report)) {
        if (e.dObs == 0) continue;
        ++observed;
        EXPECT_EQ(tstHKL(eq.run, 7, e.author, e.program), 0)
            << e.dObs << ": (" << e.author[0] << " " << e.author[1] << " " << e.author[2] << ") as (" << e.program[0]
            << " " << e.program[1] << " " << e.program[2] << ")";
    }
    EXPECT_EQ(observed, 35);
    EXPECT_NE(std::find(calcite.report.begin(), calcite.report.end(), "          NUMBER   INDEXED =    35"),
              calcite.report.end());
}

}  // namespace
}  // namespace telworn

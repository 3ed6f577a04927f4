// The example decks of real substances through the whole program: every observed line, calculated
// from the punched cell, must be indexed with its own indices or an equivalent triple, and a cell
// refined from lines indexed afresh (input indices discarded) must come back to the punched cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dataset/card.hpp"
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

std::vector<std::string> exampleRecords(const std::string& deckName) {
    return testing::splitRecords(readFile(kSource / "examples" / deckName));
}

// Runs the program on the data file `input` (control card and deck), with input indices
// discarded and the cell refined when `refine` is set (control card column 75).
Evaluation evaluate(const std::string& deckName, std::vector<std::string> input, bool refine) {
    testing::TempDir dir;
    const fs::path run = fs::path(dir.path) / "run", data = fs::path(dir.path) / "data";
    fs::create_directories(run);
    fs::create_directories(data);
    for (const auto& e : fs::directory_iterator(kSource / "data")) fs::copy_file(e.path(), data / e.path().filename());
    fs::copy_file(kSource / "examples" / "TELWORNF.VLD", run / "TELWORNF.VLD");
    if (refine) {
        input[0].resize(75, ' ');
        input[0][74] = '1';
    }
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

Evaluation evaluate(const std::string& deckName, bool refine) {
    return evaluate(deckName, exampleRecords(deckName), refine);
}

struct Example {
    const char* deck;
    char system;
};
const Example kExamples[] = {{"halite.dat", 'C'},   {"silicon.dat", 'C'},    {"quartz.dat", 'H'},
                             {"corundum.dat", 'R'}, {"calcite.dat", 'R'},    {"rutile.dat", 'T'},
                             {"zircon.dat", 'T'},   {"forsterite.dat", 'O'}, {"diopside.dat", 'M'},
                             {"albite.dat", 'A'}};

// d of a triple in a cell, written out here: 1/d² = hᵀ G⁻¹ h with G the metric of the direct
// cell, inverted by its cofactors (the program's own metric is what is under test).
double dOf(const Cell& c, int h, int k, int l) {
    const double r = 3.14159265358979323846 / 180.0;
    const double a = c.p[0], b = c.p[1], cc = c.p[2];
    const double ca = std::cos(c.p[3] * r), cb = std::cos(c.p[4] * r), cg = std::cos(c.p[5] * r);
    const double g[3][3] = {{a * a, a * b * cg, a * cc * cb}, {a * b * cg, b * b, b * cc * ca}, {a * cc * cb, b * cc * ca, cc * cc}};
    const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) - g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                       g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
    double inv[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
            inv[i][j] = (g[i1][j1] * g[i2][j2] - g[i1][j2] * g[i2][j1]) / det;
        }
    const double v[3] = {double(h), double(k), double(l)};
    double q = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) q += v[i] * inv[i][j] * v[j];
    return 1.0 / std::sqrt(q);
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

// The final line list of a report: every calculated line is listed once, on a row of its own
// or beside the observed lines it indexes (never on a row of its own after that), and the rows
// follow the calculated lines in order.
void checkFinalList(const std::vector<std::string>& report) {
    std::map<int, bool> alone, beside;
    int lastJ = 0, rows = 0;
    bool inList = false;
    for (const std::string& r : report) {
        if (r.rfind("   N  D calc  D obs", 0) == 0) {
            inList = true;
            continue;
        }
        if (!inList) continue;
        if (r.find_first_not_of(' ') == std::string::npos) break;
        // Rows that name no calculated line: an observed line with only its own indices, the
        // range line, an observed line beyond the range.
        const std::string j(card::field(r, 2, 3));
        if (j == "***" || j == "???" || r.find("Begin LISTING") != std::string::npos ||
            card::field(r, 7, 6) == "******")
            continue;
        const int n = std::stoi(j);
        ++rows;
        SCOPED_TRACE(r);
        EXPECT_GE(n, lastJ) << "out of order";
        lastJ = n;
        // A calculated line alone has no observed d in columns 13-20.
        if (card::field(r, 13, 8) == "        ") {
            EXPECT_FALSE(alone[n]) << "listed twice";
            EXPECT_FALSE(beside[n]) << "listed alone after it was listed beside an observed line";
            alone[n] = true;
        } else {
            EXPECT_FALSE(alone[n]) << "listed beside an observed line after it was listed alone";
            beside[n] = true;
        }
    }
    ASSERT_GT(rows, 0) << "no final line list";
    for (int n = 1; n <= lastJ; ++n) EXPECT_TRUE(alone[n] || beside[n]) << "calculated line " << n << " not listed";
}

TEST(PatternExamples, EveryLineIndexedWithItsOwnIndices) {
    for (const Example& ex : kExamples) {
        SCOPED_TRACE(ex.deck);
        const Evaluation ev = evaluate(ex.deck, false);
        ASSERT_EQ(ev.status, 0);
        checkIndexed(ex, ev, true);
        checkFinalList(ev.report);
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
        static constexpr fortio::Format kRow = fortio::layout<"(1X,3F11.6,3F11.4,F11.6)">;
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
            // The density of the refined cell (columns 61-66) is the density of the substance,
            // the authors' X-ray density of card 3 (columns 38-43, computed from the structure):
            // calcite, refined on hexagonal axes, had its rhombohedral Z and came out a third.
            std::string refined;
            for (const std::string& c : ev.deck)
                if (card::at(card::image(c), 80) == '1') refined = card::image(c);
            const double authors = numberAt(findCard(inputCards, '3'), 38, 6);
            ASSERT_GT(authors, 0.0);
            // The refined cell lies within its esds of the punched one; the atomic weights are
            // of an older edition (7.5E-4 relative at most); the last printed digit.
            EXPECT_NEAR(numberAt(refined, 61, 6), authors, 1.0e-3 * authors + 0.0015) << refined;
        }
    }
}

TEST(PatternExamples, AnAbsentPunchedTripleLeavesTheMergeInStep) {
    // The first line punched with a triple that the space group forbids and whose d is smaller
    // than that of the line's nearest calculated line; a later field of the same card with its
    // indices blanked. The blanked line takes back its own indices with "C", every other line
    // keeps its own: the calculated lines and the observed ones stay in step.
    struct Edit {
        Example ex;
        const char* absent;  // columns 12-20 of the first field
        int blanked;         // field 2 or 3 of the first line card
    };
    const Edit edits[] = {
        // Reported on halite: 1.9941 took 3 1 1 from the line after its own, 1.7006 lost 3 1 1.
        {{"halite.dat", 'C'}, "  2  1  0", 3},
        {{"corundum.dat", 'R'}, "  0  0  9", 2},
        {{"zircon.dat", 'T'}, "  2  1  0", 2},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.ex.deck);
        const std::vector<std::string> original = exampleRecords(e.ex.deck);
        std::vector<std::string> input = original;
        std::size_t first = 1;
        while (first < input.size() && card::at(card::image(input[first]), 80) != 'I') ++first;
        ASSERT_LT(first, input.size());
        std::string lineCard = card::image(input[first]);
        card::put(lineCard, 12, 9, e.absent);
        card::put(lineCard, 23 * (e.blanked - 1) + 12, 9, "");
        input[first] = lineCard;

        const Evaluation ev = evaluate(e.ex.deck, input, false);
        ASSERT_EQ(ev.status, 0);
        const std::vector<Line> punched = lineFields({original.begin() + 1, original.end()});
        const std::vector<Line> final = lineFields(ev.deck);
        ASSERT_EQ(final.size(), punched.size());
        TestRun eq;
        testing::setSystem(eq.run, e.ex.system, e.ex.system == 'R' ? 1 : 0);
        for (std::size_t n = 0; n < final.size(); ++n) {
            const Line& f = final[n];
            const Line& p = punched[n];
            SCOPED_TRACE("line " + std::to_string(n + 1) + " d " + std::to_string(p.d));
            if (n == 0) {
                EXPECT_EQ(f.flag, 'N');
                continue;
            }
            EXPECT_EQ(f.flag, n + 1 == static_cast<std::size_t>(e.blanked) ? 'C' : p.flag);
            EXPECT_EQ(tstHKL(eq.run, eq.ds.spaceGroup.ITYP, {f.h, f.k, f.l}, {p.h, p.k, p.l}), 0)
                << "(" << f.h << " " << f.k << " " << f.l << ") for (" << p.h << " " << p.k << " " << p.l << ")";
        }
        checkFinalList(ev.report);
    }
}

// The data file with its observed lines replaced by `fields` (23 columns each, three to a card),
// the cards numbered in columns 70-71 and ending as the first line card ends.
std::vector<std::string> withLines(const std::vector<std::string>& input, const std::vector<std::string>& fields) {
    std::vector<std::string> out{input.front()};
    std::string tail;
    for (std::size_t i = 1; i < input.size(); ++i) {
        const std::string img = card::image(input[i]);
        if (card::at(img, 80) == 'I') {
            if (tail.empty()) tail = card::field(img, 72, 9);
            continue;
        }
        if (card::at(img, 80) == 'K') {
            for (std::size_t n = 0; n < fields.size(); n += 3) {
                std::string c = card::blank();
                for (std::size_t f = 0; f < 3 && n + f < fields.size(); ++f)
                    card::put(c, static_cast<int>(23 * f + 1), 23, fields[n + f]);
                const std::string seq = std::to_string(n / 3 + 1);
                card::put(c, 72 - static_cast<int>(seq.size()), static_cast<int>(seq.size()), seq);
                card::put(c, 72, 9, tail);
                out.push_back(c);
            }
        }
        out.push_back(input[i]);
    }
    return out;
}

// The 23-column line fields of a deck, in order.
std::vector<std::string> lineFieldTexts(const std::vector<std::string>& deck) {
    std::vector<std::string> fields;
    for (std::size_t i = 1; i < deck.size(); ++i) {
        const std::string img = card::image(deck[i]);
        if (card::at(img, 80) != 'I') continue;
        for (int f = 0; f < 3; ++f) {
            const std::string text(card::field(img, 23 * f + 1, 23));
            if (text.find_first_not_of(' ') != std::string::npos) fields.push_back(text);
        }
    }
    return fields;
}

TEST(PatternExamples, ALineBeforeTheLineThatIndexesItsCalculatedLineLeavesItListedOnce) {
    // A line listed without the program's indices whose compared d is below that of its nearest
    // calculated line, followed by a line that shares that calculated line and is indexed by it:
    // the calculated line is listed beside the second line and not on a row of its own before.
    struct Case {
        const char* deck;
        const char* before;  // the field put in front of the line at `at`
        const char* at;      // the first columns of that line's field
        const char* replace; // its new field, or nullptr to keep it
    };
    const Case cases[] = {
        // Reported on halite: (2,1,0), absent in Fm3m, at the position of (1,1,1).
        {"halite.dat", " 3.2570  9   2  1  0   ", " 3.2564", " 3.2564 20   1  1  1   "},
        // Forsterite: (1,2,0) punched on the (1,1,1) line, 0.14 degree 2-theta off, kept (" R").
        {"forsterite.dat", " 3.4957  5   1  2  0   ", " 3.4957", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        const std::vector<std::string> original = exampleRecords(c.deck);
        std::vector<std::string> fields = lineFieldTexts(original);
        auto at = std::find_if(fields.begin(), fields.end(), [&](const std::string& f) { return f.rfind(c.at, 0) == 0; });
        ASSERT_NE(at, fields.end());
        if (c.replace) *at = c.replace;
        fields.insert(at, c.before);
        const Evaluation ev = evaluate(c.deck, withLines(original, fields), false);
        ASSERT_EQ(ev.status, 0);
        ASSERT_EQ(lineFields(ev.deck).size(), fields.size());
        checkFinalList(ev.report);
    }
}

TEST(PatternExamples, AnImpurityLineIsListedUnderTheFullDeviationHeader) {
    // Halite with the strongest calcite line (1,0,4), 3.0355, between (1,1,1) and (2,0,0): it
    // stays unindexed and is listed, under a header that names both 2-theta columns.
    const std::vector<std::string> original = exampleRecords("halite.dat");
    std::vector<std::string> fields = lineFieldTexts(original);
    fields.insert(fields.begin() + 1, " 3.0355  5   0  0  0   ");
    const Evaluation ev = evaluate("halite.dat", withLines(original, fields), false);
    ASSERT_EQ(ev.status, 0);
    const auto header = std::find(ev.report.begin(), ev.report.end(),
                                  "       d CALC    d OBS INT     H   K   L    2-ThOBS 2-ThCLC    DIFF   WT");
    ASSERT_NE(header, ev.report.end());
    ASSERT_NE(header + 1, ev.report.end());
    // The unindexed line's 2-theta ends in the column where "2-ThOBS" ends.
    EXPECT_EQ(header[1], "                3.0355   5              U    29.401                  1.00");
}

TEST(PatternExamples, APunchedTripleBeyondTheLimitingSphereIsDiscardedAndKeepsCodeX) {
    // Halite's (4,2,0) punched doubled as (8,4,0), whose d (0.63) is below half the wavelength:
    // not indexable ("X"), discarded as a bad triple, indexed afresh by its nearest calculated
    // line, and listed with the code it was given.
    std::vector<std::string> input = exampleRecords("halite.dat");
    std::vector<std::string> fields = lineFieldTexts(input);
    auto at = std::find_if(fields.begin(), fields.end(), [](const std::string& f) { return f.rfind(" 1.2612", 0) == 0; });
    ASSERT_NE(at, fields.end());
    card::put(*at, 12, 9, "  8  4  0");
    const Evaluation ev = evaluate("halite.dat", withLines(input, fields), false);
    ASSERT_EQ(ev.status, 0);
    EXPECT_NE(std::find_if(ev.report.begin(), ev.report.end(),
                           [](const std::string& r) { return r.rfind(" ** BAD HKL =   8   4   0", 0) == 0; }),
              ev.report.end());
    const auto row = std::find_if(ev.report.begin(), ev.report.end(), [](const std::string& r) {
        return r.size() > 20 && r.substr(12, 8) == "  1.2612";
    });
    ASSERT_NE(row, ev.report.end());
    EXPECT_EQ(row->substr(0, 60), "   8  1.2612  1.2612  18    4   2   0C   4   2   0 X  75.290");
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
    const Evaluation ev = evaluate(
        "r3m.dat", {"    2    0    0    0    0    0    0         0  140    0    0    0    0    0",
                    "  6.00000                   50.0000                                    TEST001R1",
                    "R-3m                    3                                                     R3",
                    "CuKa1 1.5405981     M        2          D                                     RF",
                    "D P             0.05   S                                                      RG",
                    "                                                                              RK"}, false);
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
    std::vector<std::string> input = exampleRecords("calcite.dat");
    input[0].replace(0, 20, "    3    1    0    0");
    const Evaluation calcite = evaluate("calcite.dat", input, false);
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

    // The file's record for R-3c on rhombohedral axes punched on card H gives the same pattern.
    std::vector<std::string> withCardH = input;
    std::string cardH = card::blank();
    card::put(cardH, 21, 27, "000000020200000000002222002");
    card::put(cardH, 72, 9, "S000207RH");
    withCardH.insert(std::find_if(withCardH.begin() + 1, withCardH.end(),
                                  [](const std::string& r) { return card::at(card::image(r), 80) == 'I'; }),
                     cardH);
    const Evaluation punched = evaluate("calcite.dat", withCardH, false);
    ASSERT_EQ(punched.status, 0);
    auto calculated = [](const std::vector<std::string>& report) {
        std::vector<std::pair<double, Triple>> lines;
        for (const FinalEntry& e : finalList(report))
            if (e.dCalc != 0) lines.emplace_back(e.dCalc, e.program);
        return lines;
    };
    EXPECT_EQ(calculated(punched.report), calculated(calcite.report));
    EXPECT_GT(calculated(calcite.report).size(), 35u);
}

}  // namespace
}  // namespace telworn

namespace telworn {
namespace {

// The counts of the lattice centering tests, worked out here from the final indices of the
// data-bank deck: the first 30 lines with indices, each condition tested with a modulus that is
// never negative.
struct CenteringCounts {
    int used = 0, A = 0, B = 0, C = 0, F = 0, I = 0, R = 0;
};

CenteringCounts countCentering(const std::vector<Line>& lines) {
    auto even = [](int n) { return ((n % 2) + 2) % 2 == 0; };
    CenteringCounts c;
    for (const Line& x : lines) {
        if (x.flag == 'U' || x.flag == '*' || x.flag == 'N') continue;
        if (c.used == 30) break;
        ++c.used;
        c.A += even(x.k + x.l);
        c.B += even(x.h + x.l);
        c.C += even(x.h + x.k);
        c.F += even(x.h + x.k) && even(x.k + x.l) && even(x.h + x.l);
        c.I += even(x.h + x.k + x.l);
        c.R += ((-x.h + x.k + x.l) % 3 + 3) % 3 == 0;
    }
    return c;
}

// The number the summary prints after `label` ("# FITTING A-CENTERED=").
int printedCount(const std::vector<std::string>& report, const std::string& label) {
    for (const std::string& r : report) {
        const std::size_t at = r.find(label);
        if (at != std::string::npos) return std::stoi(r.substr(at + label.size(), 3));
    }
    return -1;
}

TEST(PatternExamples, CenteringCountsOfCellsWithoutSpaceGroup) {
    // Corundum (R on hexagonal axes, here punched as hexagonal) and zircon (I-centred tetragonal)
    // with the space-group symbol blanked, so that the pattern is generated without conditions
    // and the centering tests run on the lines as indexed.
    struct Case {
        const char* deck;
        char system;           // crystal system punched in column 79
        const char* expected;  // the warning the counts call for
    };
    for (const Case& c : {Case{"corundum.dat", 'H', "POSSIBLY R"}, Case{"zircon.dat", 'T', "POSSIBLY I"}}) {
        SCOPED_TRACE(c.deck);
        std::vector<std::string> input = exampleRecords(c.deck);
        for (std::size_t i = 1; i < input.size(); ++i) {
            std::string& r = input[i];
            r.resize(80, ' ');
            if (r[78] != ' ') r[78] = c.system;
            if (r[79] == '3') r.replace(0, 8, 8, ' ');
        }
        const Evaluation ev = evaluate(c.deck, input, false);
        ASSERT_EQ(ev.status, 0);
        const CenteringCounts want = countCentering(lineFields(ev.deck));
        ASSERT_GT(want.used, 5);
        EXPECT_EQ(printedCount(ev.report, "# INDEXED LINES USED="), want.used);
        EXPECT_EQ(printedCount(ev.report, "# FITTING A-CENTERED="), want.A);
        EXPECT_EQ(printedCount(ev.report, "# FITTING B-CENTERED="), want.B);
        EXPECT_EQ(printedCount(ev.report, "# FITTING C-CENTERED="), want.C);
        EXPECT_EQ(printedCount(ev.report, "# FITTING F-CENTERED="), want.F);
        EXPECT_EQ(printedCount(ev.report, "# FITTING I-CENTERED="), want.I);
        EXPECT_EQ(printedCount(ev.report, "# FITTING R-CENTERED="), want.R);
        bool warned = false;
        for (const std::string& r : ev.report) warned |= r.find(c.expected) != std::string::npos;
        EXPECT_TRUE(warned) << c.expected;
    }
}

}  // namespace
}  // namespace telworn

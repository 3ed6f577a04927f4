// Automatic indexing: line lists calculated with cctbx from published and random structures of
// every system (tools/make_index_cases.py), made rough; the example decks with their cells taken
// away; the hard cases named by their files; bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "driver/job_driver.hpp"
#include "indexing/dichotomy.hpp"
#include "indexing/indexing.hpp"

namespace telworn::indexing {
namespace {

namespace fs = std::filesystem;

std::string readWhole(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The shipped auxiliary files under the names of a file-name list in memory.
const MemoryFolder& shippedFiles() {
    static const MemoryFolder folder = [] {
        MemoryFolder f;
        std::string list;
        for (const char* name : {"zam_names.dat", "qx_names.dat", "refcodes.dat", "extinction.dat", "minerals.dat"}) {
            f.inputs[name] = readWhole(fs::path(TELWORN_SOURCE_DIR) / "data" / name);
            list += std::string(name) + "\n";
        }
        f.inputs["TELWORNF.VLD"] = list;
        return f;
    }();
    return folder;
}

// The same files read once, as the evaluations of the indexing share them.
const std::shared_ptr<const Auxiliary>& shippedAuxiliary() {
    static const auto auxiliary = std::make_shared<const Auxiliary>("TELWORNF.VLD", &shippedFiles());
    return auxiliary;
}

Options optionsFor(double wavelength = 1.5405981) {
    Options o;
    o.wavelength = wavelength;
    o.auxiliary = shippedAuxiliary();
    o.timeLimit = 1200;  // stops no search here, in a sanitized build either
    return o;
}

double volumeOf(const std::array<double, 6>& c) {
    const double r = 3.14159265358979323846 / 180;
    const double ca = std::cos(c[3] * r), cb = std::cos(c[4] * r), cg = std::cos(c[5] * r);
    return c[0] * c[1] * c[2] * std::sqrt(std::max(0.0, 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg));
}

// The same lattice: sorted edges of the reduced cells within 0.3 %, volumes within 1 %.
::testing::AssertionResult sameLattice(const std::array<double, 6>& found, const std::array<double, 6>& expected) {
    std::array<double, 3> f = {found[0], found[1], found[2]}, e = {expected[0], expected[1], expected[2]};
    std::sort(f.begin(), f.end());
    std::sort(e.begin(), e.end());
    std::ostringstream why;
    why << "found " << found[0] << " " << found[1] << " " << found[2] << " " << found[3] << " " << found[4] << " "
        << found[5] << ", expected " << expected[0] << " " << expected[1] << " " << expected[2] << " " << expected[3]
        << " " << expected[4] << " " << expected[5];
    for (std::size_t i = 0; i < 3; ++i)
        if (std::fabs(f[i] - e[i]) > 0.003 * e[i]) return ::testing::AssertionFailure() << why.str();
    if (std::fabs(volumeOf(found) - volumeOf(expected)) > 0.01 * volumeOf(expected))
        return ::testing::AssertionFailure() << why.str();
    return ::testing::AssertionSuccess();
}

// A case file: the primitive Niggli cell in its header, then rows of 2-theta and intensity.
struct Case {
    std::array<double, 6> niggli{};
    std::string systemCode;  // the system of the structure, from the file name
    std::vector<Peak> lines;
};

Case readCase(const fs::path& p) {
    Case c;
    std::ifstream in(p);
    std::string row;
    while (std::getline(in, row)) {
        if (row.rfind("# niggli:", 0) == 0) {
            std::istringstream s(row.substr(9));
            for (double& x : c.niggli) s >> x;
        }
    }
    const DeckLines l = linesOfList(readWhole(p), true, 1.5405981);
    EXPECT_EQ(l.error, "");
    c.lines = l.lines;
    return c;
}

std::vector<std::string> caseNames() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::path(TELWORN_SOURCE_DIR) / "tests/indexing/data/cases"))
        if (e.path().extension() == ".txt") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The system code each case's name begins with.
char systemCodeOf(const std::string& name) {
    static const std::pair<const char*, char> kCodes[] = {{"cubic", 'C'}, {"tetragonal", 'T'}, {"hexagonal", 'H'},
                                                          {"rhombohedral", 'R'}, {"orthorhombic", 'O'},
                                                          {"monoclinic", 'M'}, {"triclinic", 'A'}};
    for (const auto& [prefix, code] : kCodes)
        if (name.rfind(prefix, 0) == 0) return code;
    return '?';
}

// Every case: the first solution reduced to its primitive Niggli cell is the structure's, and
// its crystal system is the structure's. Among them the hard cases: monoclinic_cryolite (beta
// 90.195), orthorhombic_a_near_b, tetragonal_long_axis (c/a 10.6), orthorhombic_dominant_zone,
// hexagonal_quartz (whose lines an orthohexagonal C cell indexes too).
class CalculatedPattern : public ::testing::TestWithParam<std::string> {};

TEST_P(CalculatedPattern, FirstSolutionIsTheStructuresLattice) {
    const std::string name = GetParam();
    const Case c = readCase(fs::path(TELWORN_SOURCE_DIR) / "tests/indexing/data/cases" / (name + ".txt"));
    const Result r = index(c.lines, optionsFor());
    ASSERT_EQ(r.error, "");
    ASSERT_FALSE(r.solutions.empty());
    const Solution& first = r.solutions.front();
    EXPECT_TRUE(sameLattice(first.reduced, c.niggli));
    EXPECT_EQ(first.system, systemCodeOf(name));
    // The reduced cell is that of the cell reported: the conventional cell holds 1 to 4 of it.
    const double points = first.volume / volumeOf(first.reduced);
    EXPECT_NEAR(points, std::round(points), 1e-4 * points) << first.volume << " " << volumeOf(first.reduced);
    // Refined with the cell: the zero shift the file was made with, to 0.03 degree.
    std::ifstream in(fs::path(TELWORN_SOURCE_DIR) / "tests/indexing/data/cases" / (name + ".txt"));
    std::string row;
    double zero = 0;
    while (std::getline(in, row))
        if (row.rfind("# zero shift ", 0) == 0) zero = std::stod(row.substr(13));
    EXPECT_NEAR(first.zeroShift, zero, 0.03);
    // One impurity line at most is left unindexed besides the one added.
    EXPECT_LE(first.correctedUnindexed, 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, CalculatedPattern, ::testing::ValuesIn(caseNames()),
                         [](const auto& info) { return info.param; });

// The exhaustive search alone, on a case of each shape: among the cells it hands on is the
// structure's own (its cell as cctbx gives it; a centred lattice is searched as a primitive cell
// of its shape), zero shift and impurity line and all, before it stops on a good cell.
TEST(Dichotomy, FindsTheStructuresCellOfEachShape) {
    const std::pair<const char*, Shape> cases[] = {
        {"cubic_spinel", Shape::Cubic},
        {"tetragonal_zircon", Shape::Tetragonal},
        {"tetragonal_long_axis", Shape::Tetragonal},
        {"hexagonal_random", Shape::Hexagonal},
        {"rhombohedral_magnesite", Shape::Hexagonal},  // on hexagonal axes: c is 5.5 times the first line's d
        {"orthorhombic_a_near_b", Shape::Orthorhombic},
        {"orthorhombic_forsterite", Shape::Orthorhombic},
        {"monoclinic_random", Shape::Monoclinic},
        {"monoclinic_thpp", Shape::Monoclinic},  // 980 A^3 of 17 lines
    };
    for (const auto& [name, shape] : cases) {
        const fs::path path = fs::path(TELWORN_SOURCE_DIR) / "tests/indexing/data/cases" / (std::string(name) + ".txt");
        const Case c = readCase(path);
        std::array<double, 6> cell{};
        std::ifstream in(path);
        for (std::string row; std::getline(in, row);)
            if (row.rfind("# cell:", 0) == 0) {
                std::istringstream s(row.substr(7));
                for (double& x : cell) s >> x;
            }
        std::vector<double> d;
        for (const Peak& p : c.lines) d.push_back(p.d);
        SearchLimits limits;
        limits.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1200);
        std::vector<std::array<double, 6>> found;
        const bool done = dichotomy(searchLines(d, 1.5405981), shape, limits,
                                    [&](const DichotomyCell& kept) { found.push_back(directCell(kept.metric)); });
        EXPECT_TRUE(done) << name;
        EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const auto& f) { return sameLattice(f, cell); }))
            << name << ": " << found.size() << " cells, not the structure's";
    }
}

// A dominant zone: the lines of a tetragonal structure of 4.82 x 10.64 A, whose weak lines lost
// leave those of its subcell of 3.41 x 10.64 A, are nearly all of the zone 3.41 x 10.64 A, and
// orthorhombic cells of that zone with a third axis of 1.4 to 2.6 A, which three lines or fewer
// need, reach an M(N) up to four times the tetragonal cell's. The first solution is tetragonal
// (the structure's lattice, or the subcell that indexes every line) and no zone solution.
TEST(Indexing, DominantZoneGivesNoShortThirdAxis) {
    const Case c = readCase(fs::path(TELWORN_SOURCE_DIR) / "tests/indexing/data/tetragonal_dominant_zone.txt");
    const Result r = index(c.lines, optionsFor());
    ASSERT_FALSE(r.solutions.empty()) << r.error;
    const Solution& first = r.solutions.front();
    EXPECT_EQ(first.system, 'T');
    EXPECT_GT(first.offZone, 3);
    EXPECT_LE(first.correctedUnindexed, 1);
    const double s = std::sqrt(2.0);
    const std::array<double, 6> subcell = {c.niggli[0] / s, c.niggli[1] / s, c.niggli[2], 90, 90, 90};
    EXPECT_TRUE(sameLattice(first.reduced, c.niggli) || sameLattice(first.reduced, subcell));
    // The zone solutions are there, below it, with their higher M(N).
    EXPECT_TRUE(std::any_of(r.solutions.begin(), r.solutions.end(), [&](const Solution& x) {
        return x.offZone <= 3 && x.correctedM20 > 2 * first.correctedM20;
    }));
}

// The whole run of a deck in memory; the run is returned for its data set.
struct WholeRun {
    std::ostringstream out;
    std::istringstream in;
    Console console{out, in, false};
    MemoryFolder folder = shippedFiles();
    Run run{console, Clock::fixed(946684800), {"deck.dat"}};
    explicit WholeRun(const std::string& deck) {
        folder.inputs["deck.dat"] = deck;
        run.files.memory = &folder;
        runDriver(run);
    }
};

// An orthorhombic C lattice (Cmcm, 5.23 x 8.24 x 8.46 A) whose primitive cell is monoclinic with
// a and c nearly equal: refined as that cell, b went 0.31 % long; the lattice check names it B,
// which was refined as a primitive cell of twice the volume; and a setting with the centring on
// the wrong pair of axes, seven lines unindexed, could be the deck's. The first solution is the
// C lattice, and its deck indexes every line but the impurity.
TEST(Indexing, OrthorhombicCNotItsMonoclinicPrimitiveCell) {
    const Case c = readCase(fs::path(TELWORN_SOURCE_DIR) / "tests/indexing/data/orthorhombic_c_near_monoclinic.txt");
    const Result r = index(c.lines, optionsFor());
    ASSERT_FALSE(r.solutions.empty()) << r.error;
    const Solution& first = r.solutions.front();
    EXPECT_EQ(first.system, 'O');
    EXPECT_EQ(first.lattice, 'C');
    EXPECT_TRUE(sameLattice(first.reduced, c.niggli));
    WholeRun deck(first.deck);
    EXPECT_LE(deck.run.ds.pattern.unindexedCount, 1);
    EXPECT_EQ(deck.run.ds.crystalSystem, 'O');
}

// The deck with card 1's cell and card 2 taken away, the line indices blanked and the system
// code X: a pattern as an editor gets it before indexing.
std::string withoutCell(const std::string& deck) {
    std::istringstream in(deck);
    std::string row, out;
    bool first = true;
    while (std::getline(in, row)) {
        if (!first && row.size() >= 80) {
            const char type = row[79];
            if (type == '2') continue;
            if (type == '1') row.replace(0, 51, 51, ' ');
            if (type == 'I')
                for (int k = 0; k < 3; ++k) row.replace(static_cast<std::size_t>(23 * k + 10), 10, 10, ' ');
            row[78] = 'X';
        }
        first = false;
        out += row + "\n";
    }
    return out;
}

class ExampleDeck : public ::testing::TestWithParam<std::string> {};

// The first solution is the editor's lattice, and the deck written with it evaluates to the M(N)
// reported, close to the M(N) of the deck with the editor's cell (the cells differ in the last
// digits: ours is refined on the lines as punched).
TEST_P(ExampleDeck, IndexedAsTheEditorsCell) {
    const std::string deck = readWhole(fs::path(TELWORN_SOURCE_DIR) / "examples" / (GetParam() + ".dat"));
    WholeRun editor(deck);
    const ReducedCellRecord& rc = editor.run.ds.cell.reducedCellRecord;
    const std::array<double, 6> reduced = {rc.a, rc.b, rc.c, rc.alpha, rc.beta, rc.gamma};
    const double editorM = editor.run.ds.pattern.fomM;

    const std::string stripped = withoutCell(deck);
    const DeckLines lines = linesOfDeck(stripped, shippedAuxiliary());
    ASSERT_EQ(lines.error, "");
    Options o = optionsFor(lines.wavelength);
    o.deck = stripped;
    const Result r = index(lines.lines, o);
    ASSERT_FALSE(r.solutions.empty()) << r.error;
    const Solution& first = r.solutions.front();
    EXPECT_TRUE(sameLattice(first.reduced, reduced));
    EXPECT_EQ(first.system == 'R' ? 'R' : first.system, editor.run.ds.crystalSystem);

    WholeRun indexed(first.deck);
    EXPECT_FLOAT_EQ(indexed.run.ds.pattern.fomM, static_cast<float>(first.M20));
    // M(N) of a pattern calculated from the cell runs into thousands, where the last digits of
    // the cell decide it: at least three quarters of the editor's, or 1000.
    EXPECT_GE(first.M20, std::min(0.75 * editorM, 1000.0));
    EXPECT_EQ(indexed.run.ds.crystalSystem, first.system);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleDeck,
                         ::testing::Values("albite", "calcite", "corundum", "diopside", "forsterite", "halite",
                                           "quartz", "rutile", "silicon", "silicon_numerical", "zircon"));

// The example without a cell: spinel, cubic F with a = 8.0832.
TEST(Indexing, DeckWithoutCellGetsItsCell) {
    const std::string deck = readWhole(fs::path(TELWORN_SOURCE_DIR) / "examples/spinel.dat");
    const DeckLines lines = linesOfDeck(deck, shippedAuxiliary());
    Options o = optionsFor(lines.wavelength);
    o.deck = deck;
    const Result r = index(lines.lines, o);
    ASSERT_FALSE(r.solutions.empty()) << r.error;
    const Solution& s = r.solutions.front();
    EXPECT_EQ(s.system, 'C');
    EXPECT_EQ(s.lattice, 'F');
    EXPECT_NEAR(s.cell[0], 8.0832, 0.001);
    EXPECT_EQ(s.unindexed, 0);
    WholeRun indexed(s.deck);
    EXPECT_EQ(indexed.run.ds.crystalSystem, 'C');
    EXPECT_EQ(indexed.run.ds.pattern.cellIndexesLines, 1);
    EXPECT_GT(indexed.run.ds.pattern.fomM, 100.0f);
}

// Bad input gives a message and no solution, never a crash.
TEST(Indexing, BadInputIsRefusedWithAReason) {
    const std::vector<Peak> good = {{4.6668, 34}, {2.8578, 33}, {2.4372, 100}, {2.3334, 1},
                                    {2.0208, 58}, {1.6500, 9},  {1.5556, 47}};
    struct Bad {
        const char* what;
        std::vector<Peak> lines;
        double maxVolume;
        const char* message;
    };
    std::vector<Peak> negative = good, duplicate = good, few(good.begin(), good.begin() + 5);
    negative[3].d = -2.3334;
    duplicate[4].d = duplicate[3].d;
    const Bad cases[] = {
        {"five lines", few, 0, "at least 6 lines"},
        {"a negative d", negative, 0, "not positive"},
        {"a duplicate d", duplicate, 0, "same d-spacing"},
        {"no cell small enough", good, 2, "no cell of the allowed volume"},
    };
    for (const Bad& b : cases) {
        Options o = optionsFor();
        o.maxVolume = b.maxVolume;
        const Result r = index(b.lines, o);
        EXPECT_TRUE(r.solutions.empty()) << b.what;
        EXPECT_NE(r.error.find(b.message), std::string::npos) << b.what << ": " << r.error;
    }
    // A list row that is not a number, and a 2-theta of 180 degrees or more.
    EXPECT_NE(linesOfList("4.6 10\nfour\n", false, 1.54).error.find("row 2"), std::string::npos);
    EXPECT_NE(linesOfList("190 10\n", true, 1.54).error.find("below 180"), std::string::npos);
}

// A plain list whose comment rows are as long as cards is still a list; a deck is a deck.
TEST(Indexing, ListWithLongCommentsIsNoDeck) {
    const std::string comment = "# " + std::string(90, '-') + "\n";
    EXPECT_FALSE(looksLikeDeck(comment + "4.60 100\n" + comment + comment + "2.81 40\n"));
    EXPECT_FALSE(looksLikeDeck("4.60 100\n" + comment + comment + "2.81 40\n"));
    EXPECT_TRUE(looksLikeDeck(readWhole(fs::path(TELWORN_SOURCE_DIR) / "examples/spinel.dat")));
}

// index() keeps no state: two calls at once give what each gives alone.
TEST(Indexing, CallsInParallelThreadsAgree) {
    const Case a = readCase(fs::path(TELWORN_SOURCE_DIR) / "tests/indexing/data/cases/cubic_spinel.txt");
    const Case b = readCase(fs::path(TELWORN_SOURCE_DIR) / "tests/indexing/data/cases/hexagonal_quartz.txt");
    const Result alone = index(a.lines, optionsFor());
    Result ra, rb;
    std::thread ta([&] { ra = index(a.lines, optionsFor()); });
    std::thread tb([&] { rb = index(b.lines, optionsFor()); });
    ta.join();
    tb.join();
    ASSERT_FALSE(ra.solutions.empty());
    ASSERT_FALSE(rb.solutions.empty());
    EXPECT_EQ(ra.solutions.front().deck, alone.solutions.front().deck);
    EXPECT_EQ(rb.solutions.front().system, 'H');
}

// A time limit stops the search with what it found by then.
TEST(Indexing, TimeLimitStopsWithTheBestSoFar) {
    const Case c = readCase(fs::path(TELWORN_SOURCE_DIR) / "tests/indexing/data/cases/triclinic_albite.txt");
    Options o = optionsFor();
    o.timeLimit = 0.05;
    const auto start = std::chrono::steady_clock::now();
    const Result r = index(c.lines, o);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 6.0);
    EXPECT_TRUE(r.timedOut);
}

}  // namespace
}  // namespace telworn::indexing

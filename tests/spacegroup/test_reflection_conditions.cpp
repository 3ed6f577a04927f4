// Reflection conditions from the extinction file or the lattice letter, the crystal-system codes
// and the index-triple equivalence test; the shipped extinction file against its generator.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "spacegroup/reflection_conditions.hpp"
#include "support/test_support.hpp"

namespace telworn {
namespace {

using testing::TestRun;

std::string digits(const DataSet& ds) {
    std::string s;
    for (int t = 1; t <= 27; ++t) s += std::to_string(ds.extinctionDigits[t]);
    return s;
}

// A record of the extinction file: 27 digits in columns 21-47, the number in 77-80.
std::string record(const std::string& symbol, const std::string& moduli, const std::string& number) {
    std::string r = symbol;
    r.resize(20, ' ');
    r += moduli;
    r.resize(76, ' ');
    return r + number;
}

struct ExtCase {
    const char* name;
    const char* number;
    const char* symbol;
    char ied12;
    int hexAxes;
    const char* expected;
    int errors, warnings;
    std::vector<std::string> inOrder;  // report texts, in this order
};

TEST(EXTspg, ConditionsFromTheFileOrTheLatticeLetter) {
    const std::string z27(27, '0');
    const std::vector<std::string> file = {
        record("Fm3m", "222200002022222222222220020", "225 "),
        record("P21/c", "000000000000002000000220000", " 14A"),
        record("first", "000000000000000000000000002", " 33 "),
        record("second", "200000000000000000000000000", " 33 "),
        record("R-3c", "000003030002302000003360030", "167 "),
        record("R-3c:R", "000000020200000000002222002", "167R"),
    };
    const std::vector<ExtCase> cases = {
        {"NumberZeroNoSearch", "  0 ", "P21/c   ", ' ', 0, "000000000000000000000000000", 0, 1,
         {"You should input EXTINCTIONS explicitly.", "SPACE GROUP P21/c", "only conditions for LATTICE CENTERING"}},
        {"LetterAloneNoMessage", "    ", "I       ", ' ', 0, "000020000000000000000000000", 0, 0, {}},
        {"MissingNumberHexAxes", "166 ", "R-3m    ", ' ', 1, "000003000000000000000000000", 1, 1,
         {"No ENTRY in FILE for SPACE GROUP166 ", "You should input EXTINCTIONS explicitly."}},
        // The record looked for is that of the rhombohedral axes; the message gives the number.
        {"MissingNumberRhombohedralAxes", "166 ", "R-3m    ", ' ', 0, "000000000000000000000000000", 1, 1,
         {"No ENTRY in FILE for SPACE GROUP166 ", "You should input EXTINCTIONS explicitly."}},
        // One number for both axes: a cell on rhombohedral axes takes the record of that setting.
        {"HexagonalAxesRecord", "167 ", "R-3c    ", ' ', 1, "000003030002302000003360030", 0, 0, {}},
        {"RhombohedralAxesRecord", "167 ", "R-3c    ", ' ', 0, "000000020200000000002222002", 0, 0, {}},
        {"FWithRhombohedralFlag", "    ", "F       ", 'R', 0, "000000000000000000000000000", 0, 0, {}},
        {"MatchingRecordReplacesAll", "225 ", "Fm3m    ", ' ', 0, "222200002022222222222220020", 0, 0, {}},
        {"SettingLetterMatchesExactly", " 14A", "P21/c   ", ' ', 0, "000000000000002000000220000", 0, 0, {}},
        {"FirstOfTwoRecords", " 33 ", "Pna21   ", ' ', 0, "000000000000000000000000002", 0, 0, {}},
        // A record is used unchanged: no centering is added for a centred symbol.
        {"RecordWithoutCentering", " 33 ", "Cna21   ", ' ', 0, "000000000000000000000000002", 0, 0, {}},
        {"CentringLetterA", "    ", "A       ", ' ', 0, "002000000000000000000000000", 0, 0, {}},
    };
    for (const ExtCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestRun t;
        t.run.files.extinction.openRecords(file);
        t.ds.spaceGroup.spaceGroupNumber = c.number;
        t.ds.spaceGroupSymbol = c.symbol;
        t.ds.IED1[2] = c.ied12;
        t.ds.cell.hexAxesRhombohedral = c.hexAxes;
        t.ds.crystalSystem = c.symbol[0] == 'R' ? 'R' : 'C';
        t.ds.extinctionDigits[9] = 7;  // cleared first
        EXTspg(t.run);
        EXPECT_EQ(digits(t.ds), c.expected);
        EXPECT_EQ(t.ds.errorCount, c.errors);
        EXPECT_EQ(t.ds.warningCount, c.warnings);
        const std::string text = t.reportText();
        std::size_t at = 0;
        for (const std::string& s : c.inOrder) {
            std::size_t found = text.find(s, at);
            EXPECT_NE(found, std::string::npos) << s << "\n" << text;
            if (found != std::string::npos) at = found;
        }
        if (c.errors + c.warnings == 0) {
            EXPECT_TRUE(t.report().empty()) << text;
        }
    }
}

TEST(SYScod, CodesOfEachCrystalSystem) {
    struct Row { char system; int hexAxes; int32_t np, ITYP, generationCode; };
    const Row rows[] = {{'C', 0, 1, 1, 1}, {'H', 0, 2, 2, 2}, {'R', 1, 2, 2, 8}, {'R', 0, 2, 7, 7},
                        {'O', 0, 3, 3, 3}, {'M', 0, 4, 4, 4}, {'T', 0, 2, 5, 5}, {'A', 0, 6, 6, 6}};
    for (const Row& r : rows) {
        TestRun t;
        t.ds.cell.hexAxesRhombohedral = r.hexAxes;
        int32_t np = -1, ityp = -1, gen = -1;
        SYScod(t.ds, r.system, np, ityp, gen);
        EXPECT_EQ(np, r.np) << r.system << r.hexAxes;
        EXPECT_EQ(ityp, r.ITYP) << r.system << r.hexAxes;
        EXPECT_EQ(gen, r.generationCode) << r.system << r.hexAxes;
    }
    TestRun t;
    int32_t np = 9, ityp = 9, gen = 9;
    SYScod(t.ds, 'X', np, ityp, gen);
    EXPECT_EQ(np, 9);
    EXPECT_EQ(ityp, 0);
    EXPECT_EQ(gen, 9);
}

TEST(tstHKL, EquivalenceByTheInvariantsOfTheLaueClass) {
    struct Case { int ityp; Triple x, y; int32_t expected; int IFA = 1, IFB = 0, IFC = 1; };
    const Case cases[] = {
        {1, {1, 0, 0}, {0, 0, 1}, 0}, {1, {3, 0, 0}, {2, 2, 1}, 0}, {1, {1, 1, 0}, {1, 0, 0}, 1},
        {2, {1, 0, 0}, {0, 1, 0}, 0}, {2, {1, 0, 0}, {1, -1, 0}, 0}, {2, {0, 1, 0}, {1, -1, 0}, 0},
        {2, {1, 1, 0}, {2, 0, 0}, 1}, {2, {1, 0, 1}, {1, 0, -1}, 0},
        {4, {1, 0, 1}, {-1, 0, -1}, 0}, {4, {1, 0, 1}, {-1, 0, 1}, 1},
        {4, {1, 1, 0}, {-1, 1, 0}, 1, 1, 1, 0}, {4, {1, 0, 1}, {-1, 0, 1}, 0, 1, 1, 0},
        {4, {1, 1, 0}, {1, -1, 0}, 0, 0, 1, 1}, {4, {0, 1, 1}, {0, -1, 1}, 1, 0, 1, 1},
        {6, {1, 2, 3}, {-1, -2, -3}, 0}, {6, {1, 0, 0}, {0, 1, 0}, 1}, {6, {1, 1, 0}, {1, -1, 0}, 1},
        {3, {1, 2, 3}, {-1, 2, -3}, 0}, {3, {1, 2, 3}, {2, 1, 3}, 1},
        {5, {1, 2, 3}, {2, -1, -3}, 0}, {5, {1, 2, 3}, {1, 3, 2}, 1},
        {7, {1, 0, 0}, {0, 0, -1}, 0}, {7, {1, 1, 0}, {1, -1, 0}, 1},
    };
    for (const Case& c : cases) {
        TestRun t;
        t.ds.cell.IFA = c.IFA;
        t.ds.cell.IFB = c.IFB;
        t.ds.cell.IFC = c.IFC;
        const Triple x = c.x, y = c.y;
        EXPECT_EQ(tstHKL(t.run, c.ityp, x, y), c.expected)
            << c.ityp << " (" << x[0] << x[1] << x[2] << ") (" << y[0] << y[1] << y[2] << ")";
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(t.ds.errorCount, 0);
    }
}

TEST(tstHKL, InconsistentMonoclinicFlagsAndUnknownClass) {
    TestRun t;
    t.ds.cell.IFA = t.ds.cell.IFB = t.ds.cell.IFC = 1;
    EXPECT_EQ(tstHKL(t.run, 4, {1, 0, 0}, {1, 0, 0}), 1);
    EXPECT_EQ(t.ds.errorCount, 1);
    EXPECT_NE(t.reportText().find("IFA, IFB, IFC, ITYP are INCONSISTENT"), std::string::npos);
    EXPECT_NE(t.reportText().find("tstHKL"), std::string::npos);
    TestRun u;
    EXPECT_EQ(tstHKL(u.run, 0, {1, 0, 0}, {1, 0, 0}), 1);
    EXPECT_EQ(tstHKL(u.run, 8, {1, 0, 0}, {1, 0, 0}), 1);
    EXPECT_EQ(u.ds.errorCount, 0);
}

TEST(ExtinctionFile, ShippedFileIsWhatItsGeneratorWrites) {
    // The generator derives every modulus from cctbx's systematic absences.
    testing::TempDir dir;
    const auto r = testing::runCommand("/usr/bin/python3 " TELWORN_SOURCE_DIR "/tools/make_extinction_file.py " +
                                       dir.path + "/extinction.dat 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    std::ifstream shipped(TELWORN_SOURCE_DIR "/data/extinction.dat");
    std::stringstream s;
    s << shipped.rdbuf();
    const std::string generated = dir.read("extinction.dat");
    EXPECT_EQ(s.str(), generated);
    // Spot checks by hand: Fm3m is all-even (type 4), Fd3m adds 0kl: k+l = 4n and h00: h = 4n.
    EXPECT_NE(generated.find("222200002022222222222220020                             225 "), std::string::npos);
    EXPECT_NE(generated.find("222200002022422422424440020                             227 "), std::string::npos);
    // R-3c on rhombohedral axes: hhl l = 2n (with h00, 0k0, 00l and hll as its consequences).
    EXPECT_NE(generated.find("R-3c:R              000000020200000000002222002                             167R"),
              std::string::npos);
}

}  // namespace
}  // namespace telworn

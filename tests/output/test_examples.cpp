// The example decks end to end: each one against its golden listing and data-bank deck, and the
// data-bank deck read back as a deck (the round trip).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "input/card.hpp"
#include "support/test_support.hpp"

namespace telworn {
namespace {

namespace fs = std::filesystem;
using testing::CommandResult;
using testing::runCommand;
using testing::splitRecords;
using testing::TempDir;

const fs::path kExamples = fs::path(TELWORN_SOURCE_DIR) / "examples";
const fs::path kGolden = fs::path(TELWORN_SOURCE_DIR) / "tests" / "output" / "golden";
// The clock of every example run; tools/update_golden.sh uses the same (2000-01-01 UTC).
constexpr const char* kEpoch = "946684800";

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The five names of the file-name list, without their trailing blanks.
std::vector<std::string> auxiliaryNames() {
    std::vector<std::string> names;
    for (const std::string& line : splitRecords(readFile(kExamples / "TELWORNF.VLD"))) {
        std::string name = line.substr(0, 64);
        name.erase(name.find_last_not_of(" \r") + 1);
        names.push_back(name);
    }
    return names;
}

// The decks of examples/: the *.dat files that the file-name list does not name.
std::vector<std::string> exampleDecks() {
    const std::vector<std::string> auxiliary = auxiliaryNames();
    std::vector<std::string> decks;
    if (!fs::is_directory(kExamples)) return decks;
    for (const fs::directory_entry& e : fs::directory_iterator(kExamples)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && e.path().extension() == ".dat" &&
            std::find(auxiliary.begin(), auxiliary.end(), name) == auxiliary.end())
            decks.push_back(name);
    }
    std::sort(decks.begin(), decks.end());
    return decks;
}

struct Evaluation {
    int status = -1;
    std::string console;
    std::vector<std::string> report;
    std::vector<std::string> deck;  // DATAFILE.OUT
};

// A scratch tree laid out like examples/: the run folder holds the files of examples/, and an
// auxiliary file named with a relative path (../data/...) sits at the same place relative to it.
struct Workspace {
    TempDir root;
    fs::path run = fs::path(root.path) / "run";

    Workspace() {
        fs::create_directories(run);
        for (const fs::directory_entry& e : fs::directory_iterator(kExamples)) {
            const std::string name = e.path().filename().string();
            if (e.is_regular_file() && name != "TELWORN.OUT" && name != "DATAFILE.OUT" && name != "P1FORM.OUT")
                fs::copy_file(e.path(), run / name, fs::copy_options::overwrite_existing);
        }
        for (const std::string& aux : auxiliaryNames()) {
            if (aux.empty() || aux[0] == '/' || !fs::exists(kExamples / aux)) continue;
            const fs::path target = (run / aux).lexically_normal();
            const std::string inside = fs::path(root.path).lexically_normal().string() + "/";
            if (target.string().rfind(inside, 0) != 0) {
                ADD_FAILURE() << aux << ": outside the scratch tree";
                continue;
            }
            fs::create_directories(target.parent_path());
            fs::copy_file(kExamples / aux, target, fs::copy_options::overwrite_existing);
        }
    }

    // Evaluates `deckText` as the data file `deckName`.
    Evaluation evaluate(const std::string& deckName, const std::string& deckText) const {
        std::ofstream(run / deckName, std::ios::binary) << deckText;
        fs::remove(run / "TELWORN.OUT");
        fs::remove(run / "DATAFILE.OUT");
        CommandResult r = runCommand("cd '" + run.string() + "' && SOURCE_DATE_EPOCH=" + kEpoch + " '" +
                                     TELWORN_EXE + "' '" + deckName + "' </dev/null 2>&1");
        return {r.status, r.out, splitRecords(readFile(run / "TELWORN.OUT")),
                splitRecords(readFile(run / "DATAFILE.OUT"))};
    }
};

TEST(Examples, ThereAreExampleDecks) {
    ASSERT_TRUE(fs::exists(kExamples / "TELWORNF.VLD")) << "examples/ needs its file-name list";
    EXPECT_FALSE(exampleDecks().empty());
}

// --- Golden files ---------------------------------------------------------------------------

// Compares line by line; names every differing line with both texts (at most 20 of them).
void expectSameLines(const std::string& what, const std::vector<std::string>& golden,
                     const std::vector<std::string>& actual) {
    int shown = 0;
    const std::size_t n = std::max(golden.size(), actual.size());
    for (std::size_t i = 0; i < n && shown < 20; ++i) {
        const std::string g = i < golden.size() ? golden[i] : "<no line>";
        const std::string a = i < actual.size() ? actual[i] : "<no line>";
        if (g != a) {
            ADD_FAILURE() << what << " line " << i + 1 << "\n  golden: |" << g << "|\n  actual: |" << a << "|";
            ++shown;
        }
    }
    EXPECT_EQ(golden.size(), actual.size()) << what << ": number of lines";
}

TEST(Examples, EachExampleGivesItsGoldenListingAndDeck) {
    // The same script that wrote the golden files evaluates the examples into a scratch folder.
    TempDir out;
    CommandResult r = runCommand("bash '" + std::string(TELWORN_SOURCE_DIR) + "/tools/update_golden.sh' --exe '" +
                                 TELWORN_EXE + "' --out '" + out.path + "' 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> expectedFiles;
    for (const std::string& deck : exampleDecks()) {
        const std::string stem = deck.substr(0, deck.size() - 4);
        for (const char* file : {"TELWORN.OUT", "DATAFILE.OUT"}) {
            const std::string name = stem + "." + file;
            expectedFiles.push_back(name);
            SCOPED_TRACE(name);
            ASSERT_TRUE(fs::exists(kGolden / name))
                << "no golden file: run tools/update_golden.sh and review the new file line by line";
            expectSameLines(name, splitRecords(readFile(kGolden / name)), splitRecords(out.read(name)));
        }
    }
    // No golden file outlives its example.
    if (fs::is_directory(kGolden))
        for (const fs::directory_entry& e : fs::directory_iterator(kGolden)) {
            const std::string name = e.path().filename().string();
            EXPECT_NE(std::find(expectedFiles.begin(), expectedFiles.end(), name), expectedFiles.end())
                << "golden file without example: " << name;
        }
}

// --- Round trip ----------------------------------------------------------------------------

// DATAFILE.OUT with the control card of the example in front is a deck. Evaluated again it gives
// the same DATAFILE.OUT, except in the columns below, which the program fills by design from
// what it found on the pass before.
struct MayDiffer {
    char type;  // card type (column 80)
    int first, last;
    const char* why;
};
constexpr MayDiffer kMayDiffer[] = {
    {'G', 34, 64,
     "the figures of merit: the first pass writes the observed lines back as d-spacings (card F "
     "column 31 \"D\") rounded to the decimals of the line field, and the figures of a calculated "
     "pattern, whose mean deviation is a few 0.0001 degree, follow that rounding"},
    {'K', 32, 37,
     "the warning and error counts: the first pass also counts findings about the punched deck that "
     "the rewritten deck no longer gives (a Z punched with a trailing blank, lines out of order, a "
     "preliminary quality mark that the first pass completed, ...)"},
};

bool mayDiffer(char type, int column) {
    for (const MayDiffer& m : kMayDiffer)
        if (m.type == type && column >= m.first && column <= m.last) return true;
    return false;
}

// Messages of the card deck reader and the line cards that say a card could not be taken as it
// stands.
constexpr const char* kCardErrors[] = {
    "ILLEGAL CHARACTER on Card TYPE", "ILLEGAL CHARACTER IN COL 69", "CARDS out of SEQUENCE",
    "CONTINUATION card EXPECTED", "Sub SEQUENCE Error", "More than ONE CARD Read", "TOO MANY CARDS of Type",
    "INVALID CARD TYPE CODE", "Card TYPE CODE INVALID", "**ERROR**  on READ", "CRYSTAL SYSTEM CHANGED",
    "ID CHANGED", "Remaining CARDS for problem", "**REMARK**", "READ ERROR for the", "is NOT VALID",
    "Problem MUST BEGIN with CARD 1", "CARD Types F NOT READ BEFORE TYPE I", "iNVALID character on card type 1",
    "ENCOUNTERED ERROR WHILE READING DATA", "INPUT WITH ZERO SPACING", "COLUMN 69 OF CARD TYPE 8",
    "is more than MAXOBS", "Col 30 of CARD F UNRECOGNIZED",
};

int occurrences(const std::vector<std::string>& report, const std::string& text) {
    int n = 0;
    for (const std::string& line : report)
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

TEST(Examples, DataBankDeckReadsBackToItself) {
    for (const std::string& deckName : exampleDecks()) {
        SCOPED_TRACE(deckName);
        const std::string original = readFile(kExamples / deckName);
        const Workspace w;
        const Evaluation first = w.evaluate(deckName, original);
        ASSERT_LE(first.status, 1) << first.console;
        if (first.status == 1) {
            // A rejected deck is not evaluated and leaves no data-bank record to read back. (A
            // failed file set-up ends with the same status and is a fault of the example.)
            EXPECT_NE(occurrences(first.report, "  Remaining CARDS for problem are:"), 0)
                << "not evaluated, not rejected:\n" << first.console;
            EXPECT_TRUE(first.deck.empty());
            continue;
        }
        ASSERT_FALSE(first.deck.empty());
        // The deck is in card-type order (the index-line cards "+" and "*" after the line cards),
        // every card after the cell cards without identifier and crystal system.
        const std::string order = "123456789ABCDEFGHI+*JLK";
        std::size_t last = 0;
        for (std::size_t i = 0; i < first.deck.size(); ++i) {
            const std::string& c = first.deck[i];
            ASSERT_EQ(c.size(), 80u) << "card " << i + 1 << ": |" << c << "|";
            const std::size_t at = order.find(c.back());
            ASSERT_NE(at, std::string::npos) << "card " << i + 1 << ": |" << c << "|";
            EXPECT_GE(at, last) << "card " << i + 1 << " out of order: |" << c << "|";
            last = at;
            if (c.back() != '1') {
                EXPECT_EQ(card::field(c, 72, 8), "        ") << "card " << i + 1;
            }
        }
        EXPECT_EQ(first.deck.back().back(), 'K');
        const std::string controlCard = splitRecords(original).at(0);
        std::string again = controlCard + "\n";
        for (const std::string& card : first.deck) again += card + "\n";
        const Evaluation second = w.evaluate("ROUNDTRIP.DAT", again);
        ASSERT_EQ(second.status, 0) << second.console;

        for (const char* text : kCardErrors)
            EXPECT_EQ(occurrences(second.report, text), 0) << "card error on reading back: " << text;
        EXPECT_LE(occurrences(second.report, "INVALID EDITORIAL FLAG"),
                  occurrences(first.report, "INVALID EDITORIAL FLAG"));

        ASSERT_EQ(second.deck.size(), first.deck.size());
        for (std::size_t i = 0; i < first.deck.size(); ++i) {
            const std::string& a = first.deck[i];
            const std::string& b = second.deck[i];
            ASSERT_EQ(a.size(), 80u) << "card " << i + 1 << ": |" << a << "|";
            ASSERT_EQ(b.size(), 80u) << "card " << i + 1 << ": |" << b << "|";
            const char type = a.back();
            for (int column = 1; column <= 80; ++column)
                if (card::at(a, column) != card::at(b, column) && !mayDiffer(type, column)) {
                    ADD_FAILURE() << "card " << i + 1 << " (type " << type << ") column " << column
                                  << "\n  first:  |" << a << "|\n  second: |" << b << "|";
                    break;
                }
        }
    }
}

// --- Code page 437 --------------------------------------------------------------------------

// Where `bytes` holds a complete UTF-8 sequence of two to four bytes, or npos.
std::size_t firstUtf8Sequence(const std::string& bytes) {
    auto cont = [&](std::size_t k) { return k < bytes.size() && (static_cast<unsigned char>(bytes[k]) & 0xC0) == 0x80; };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const std::size_t n = b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xF0 && b < 0xF5 ? 4 : 0;
        bool whole = n > 0;
        for (std::size_t k = 1; k < n; ++k) whole = whole && cont(i + k);
        if (whole) return i;
    }
    return std::string::npos;
}

TEST(Examples, ReportFilesAreWrittenInCodePage437) {
    // The line-indexing header "2-Θ calc": the Θ is the one byte 0xE9, so the header keeps the
    // columns of its layout ('2-' in 45-46, Θ in 47, 56 and 65, 'WT' ending in 76).
    Workspace w;
    bool headerSeen = false;
    for (const std::string& deck : exampleDecks()) {
        SCOPED_TRACE(deck);
        fs::remove(w.run / "P1FORM.OUT");
        const Evaluation e = w.evaluate(deck, readFile(kExamples / deck));
        ASSERT_EQ(e.status, 0) << e.console;
        for (const char* file : {"TELWORN.OUT", "DATAFILE.OUT", "P1FORM.OUT"}) {
            if (!fs::exists(w.run / file)) continue;
            const std::string bytes = readFile(w.run / file);
            const std::size_t at = firstUtf8Sequence(bytes);
            EXPECT_EQ(at, std::string::npos) << file << " holds a UTF-8 sequence at byte " << at << ": |"
                                             << bytes.substr(at == std::string::npos ? 0 : at, 40) << "|";
        }
        if (deck != "rutile.dat") continue;
        for (const std::string& line : e.report) {
            if (line.find("Lambda  2-") == std::string::npos) continue;
            headerSeen = true;
            EXPECT_EQ(line, "   N   H   K   L  D calc   D obs    Lambda  2-\xE9 calc 2-\xE9 obs  2-\xE9 DIFF    WT");
        }
    }
    EXPECT_TRUE(headerSeen) << "rutile's listing has no line-indexing header";
}

}  // namespace
}  // namespace telworn

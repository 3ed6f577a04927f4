// The example decks end to end: each one against its golden listing and data-bank deck, and the
// data-bank deck read back as a deck (the round trip).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fortio/format.hpp"
#include "dataset/card.hpp"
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

// The cards of one type in a deck.
std::vector<std::string> cardsOf(const std::vector<std::string>& deck, char type) {
    std::vector<std::string> cards;
    for (const std::string& c : deck)
        if (!c.empty() && c.back() == type) cards.push_back(c);
    return cards;
}

int occurrences(const std::vector<std::string>& report, const std::string& text) {
    int n = 0;
    for (const std::string& line : report)
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

// --- Decks derived from the examples --------------------------------------------------------

// A deck: its name and its records (the control card first).
struct Deck {
    std::string name;
    std::vector<std::string> records;
};

Deck exampleDeck(const std::string& name) { return {name, splitRecords(readFile(kExamples / name))}; }

// The first card of `type` after the control card, as an 80-column image.
std::string& firstCard(Deck& deck, char type) {
    for (std::size_t i = 1; i < deck.records.size(); ++i) {
        deck.records[i] = card::image(deck.records[i]);
        if (card::at(deck.records[i], 80) == type) return deck.records[i];
    }
    throw std::runtime_error(deck.name + ": no card " + type);
}

// Diopside with minor elements in the amounts a natural crystal carries (compositions made up for
// the test, charge-balanced to within 0.02): a regular formula of two cards whose empirical
// formula with two-decimal counts is longer than the 67 columns of card 8.
Deck diopsideWithFormula(const std::string& name, const std::string& card1, const std::string& card2) {
    Deck deck = exampleDeck("diopside.dat");
    deck.name = name;
    const std::ptrdiff_t at = &firstCard(deck, '7') - deck.records.data();
    std::string& first = deck.records[static_cast<std::size_t>(at)];
    std::string second = first;
    card::put(first, 1, 71, card1);
    card::put(first, 70, 'C');  // continued
    card::put(first, 71, '1');
    card::put(second, 1, 71, card2);
    card::put(second, 71, '2');
    deck.records.insert(deck.records.begin() + at + 1, second);
    return deck;
}
// Card 8 shortened to "Al0.1 Ca0.9 ... Mg0.8 ...".
Deck diopsideShortenedFormula() {
    return diopsideWithFormula("diopside_shortened_formula", "( Ca0.90 Na0.08 K0.01 Mn0.01 ) ( Mg0.80 Fe0.10 Al0.05 Cr0.03",
                               "Ti0.02 ) ( Si1.95 Al0.05 ) O6");
}
// Too long even so: no card 8.
Deck diopsideLongFormula() {
    return diopsideWithFormula("diopside_long_formula", "( Ca0.95 Na0.03 K0.01 Mn0.01 ) ( Mg0.90 Fe0.06 Al0.02 Cr0.01",
                               "Ti0.01 ) ( Si1.98 Al0.02 ) O6");
}

// An example whose regular formula is that of a natural crystal with elements in traces.
Deck withNaturalFormula(const std::string& example, const std::string& name, const std::string& formula) {
    Deck deck = exampleDeck(example);
    deck.name = name;
    card::put(firstCard(deck, '7'), 1, 67, formula);
    return deck;
}
Deck calciteWithTraces() {
    return withNaturalFormula("calcite.dat", "calcite_traces", "( Ca0.995 Sr0.003 Mg0.002 ) C O3");
}
Deck forsteriteWithTraces() {
    return withNaturalFormula("forsterite.dat", "forsterite_traces", "( Mg1.85 Fe0.14 Mn0.004 Ni0.004 ) Si O4");
}

// Decks for cases the examples do not show, made from them.
std::vector<Deck> derivedDecks() {
    std::vector<Deck> decks;
    {
        // The first line punched with a triple that Fm3m forbids, the third without indices.
        Deck d = exampleDeck("halite.dat");
        d.name = "halite_absent_triple";
        std::string& lines = firstCard(d, 'I');
        card::put(lines, 12, 9, "  2  1  0");
        card::put(lines, 58, 9, "");
        decks.push_back(d);
    }
    {
        // Z punched with a trailing blank (the first pass moves it to column 25 and warns).
        Deck d = exampleDeck("halite.dat");
        d.name = "halite_z_trailing_blank";
        card::put(firstCard(d, '3'), 20, 6, "   4  ");
        decks.push_back(d);
    }
    decks.push_back(diopsideShortenedFormula());
    decks.push_back(diopsideLongFormula());
    decks.push_back(calciteWithTraces());
    decks.push_back(forsteriteWithTraces());
    return decks;
}

// The evaluation of a derived deck: its mass, density and Pearson atoms are those of the
// formula it generates (periodictable through tests/chem/chem_oracle.py), whether card 8 could
// hold it or not; an element in traces is left out, and nothing else.
TEST(Examples, GeneratedFormulaOfANaturalCrystal) {
    struct Case {
        Deck deck;
        const char* oracle;  // the generated formula for the independent parser
        const char* card8;   // columns 1-67 of card 8; nullptr: no card 8
        const char* cell;    // Z and the cell of the deck, for the oracle's density
        const char* pearson; // columns 1-2 of card A
    };
    const Case cases[] = {
        {diopsideShortenedFormula(), "(Ca0.90Na0.08K0.01Mn0.01)(Mg0.80Fe0.10Al0.05Cr0.03Ti0.02)(Si1.95Al0.05)O6",
         "Al0.1 Ca0.9 Cr0.03 Fe0.1 K0.01 Mg0.8 Mn0.01 Na0.08 O6 Si1.95 Ti0.02", "4 9.746 8.899 5.251 90 105.63 90", "mC"},
        {diopsideLongFormula(), "(Ca0.95Na0.03K0.01Mn0.01)(Mg0.90Fe0.06Al0.02Cr0.01Ti0.01)(Si1.98Al0.02)O6", nullptr,
         "4 9.746 8.899 5.251 90 105.63 90", "mC"},
        // Ca0.995 is written to two decimals: "Ca".
        {calciteWithTraces(), "CCaO3", "C Ca O3", "2 6.375 6.375 6.375 46.0759 46.0759 46.0759", "hR"},
        {forsteriteWithTraces(), "Fe0.14Mg1.85O4Si", "Fe0.14 Mg1.85 O4 Si", "4 4.7535 10.1943 5.9807 90 90 90", "oP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck.name);
        const Workspace w;
        std::string text;
        for (const std::string& r : c.deck.records) text += r + "\n";
        const Evaluation ev = w.evaluate(c.deck.name + ".dat", text);
        ASSERT_EQ(ev.status, 0) << ev.console;
        EXPECT_EQ(occurrences(ev.report, " ** ERROR  >==>"), 0);
        const std::vector<std::string> card8 = cardsOf(ev.deck, '8');
        const std::string warning = "  EMPIRICAL FORMULA EXCEEDS 67 CHARACTERS, RECORD 8 NOT WRITTEN      Empir   ";
        if (c.card8) {
            ASSERT_EQ(card8.size(), 1u);
            std::string formula(card::field(card8[0], 1, 67));
            formula.erase(formula.find_last_not_of(' ') + 1);
            EXPECT_EQ(formula, c.card8);
            EXPECT_EQ(occurrences(ev.report, warning), 0);
        } else {
            EXPECT_TRUE(card8.empty());
            EXPECT_EQ(occurrences(ev.report, warning), 1);
        }
        const CommandResult r = runCommand("/usr/bin/python3 '" + std::string(TELWORN_SOURCE_DIR) +
                                           "/tests/chem/chem_oracle.py' formula '" + c.oracle + "' && /usr/bin/python3 '" +
                                           TELWORN_SOURCE_DIR + "/tests/chem/chem_oracle.py' density '" + c.oracle +
                                           "' " + c.cell + " 2>&1");
        ASSERT_EQ(r.status, 0) << r.out;
        std::istringstream oracle(r.out);
        double mass = 0, volume = 0, density = 0;
        oracle >> mass;
        std::string pair;
        double atoms = 0;
        while (oracle >> pair && pair.find('=') != std::string::npos) atoms += std::stod(pair.substr(pair.find('=') + 1));
        volume = std::stod(pair);
        oracle >> density;
        ASSERT_GT(volume, 0.0);
        const std::string card4 = cardsOf(ev.deck, '4').at(0);
        // Atomic weights of an older edition: 7.5E-4 relative at most; the last printed digit.
        EXPECT_NEAR(std::stod(std::string(card::field(card4, 51, 8))), mass, 7.5e-4 * mass + 0.006) << card4;
        EXPECT_NEAR(std::stod(std::string(card::field(card4, 38, 6))), density, 7.5e-4 * density + 0.0006) << card4;
        // The Pearson code counts Z formula units.
        const std::string cardA = cardsOf(ev.deck, 'A').at(0);
        EXPECT_EQ(card::field(cardA, 1, 2), c.pearson);
        EXPECT_NEAR(std::stod(std::string(card::field(cardA, 3, 7))), std::stod(c.cell) * atoms, 0.006) << cardA;
    }
}

TEST(Examples, IllegalSymbolOfAGeneratedFormulaIsReportedOnce) {
    // A diopside with the rare earths together ("TR", not a symbol of a ZAM run) in a formula too
    // long for card 8: one error that names the generated formula, the formula shown once.
    const Deck deck = diopsideWithFormula("diopside_rare_earths", "( Ca0.95 Na0.03 K0.01 Mn0.01 ) ( Mg0.90 Fe0.06 Al0.02 Cr0.01",
                                          "Ti0.01 ) ( Si1.98 Al0.02 ) O6 TR0.01");
    const Workspace w;
    std::string text;
    for (const std::string& r : deck.records) text += r + "\n";
    const Evaluation ev = w.evaluate(deck.name + ".dat", text);
    ASSERT_EQ(ev.status, 0) << ev.console;
    EXPECT_EQ(occurrences(ev.report, " ** ERROR  >==>"), 1);
    EXPECT_EQ(occurrences(ev.report, "ILLEGAL ELEMENT SYMBOL"), 1);
    EXPECT_EQ(occurrences(ev.report,
                          " ILLEGAL ELEMENT SYMBOL FOUND in the GENERATED FORMULA in COLS  72 and  73 SYMBOLS FOUND = TR"),
              1);
    EXPECT_EQ(occurrences(ev.report, "Na0.03 O6 Si1.98"), 1);
    EXPECT_EQ(occurrences(ev.report, "RECORD 8 in COLS"), 0);
    EXPECT_TRUE(cardsOf(ev.deck, '8').empty());
}

TEST(Examples, SpaceGroupSymbolAsACifSpellsIt) {
    // Corundum with its space group spaced out: no number, and the pattern has the lattice's
    // conditions only (M(20) falls from 1359 to 937). The run says so and names the table's
    // symbol; the punched symbol stays as it is.
    Deck deck = exampleDeck("corundum.dat");
    card::put(firstCard(deck, '3'), 1, 8, "R -3 c");
    const Workspace w;
    std::string text;
    for (const std::string& r : deck.records) text += r + "\n";
    const Evaluation ev = w.evaluate("corundum_spaced.dat", text);
    ASSERT_EQ(ev.status, 0) << ev.console;
    const std::vector<std::string> expected = {
        " ** WARNING ==>",
        "  SPACE GROUP \"R -3 c  \" NOT FOUND in TABLE, NUMBER SET to 0",
        "  WITHOUT BLANKS IT IS \"R-3c\" (167) in the TABLE                     SPGnum  ",
    };
    const auto at = std::search(ev.report.begin(), ev.report.end(), expected.begin(), expected.end());
    EXPECT_NE(at, ev.report.end());
    EXPECT_EQ(occurrences(ev.report, "NOT FOUND in TABLE"), 1);
    const std::string card3 = cardsOf(ev.deck, '3').at(0);
    EXPECT_EQ(card::field(card3, 1, 15), "R -3 c       0 ");
    EXPECT_EQ(occurrences(ev.report, "      M(20) = 937.4"), 1);
    EXPECT_EQ(occurrences(ev.report, "          1      WARNINGS***"), 1);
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

// The entry of kMayDiffer that lets the column differ, -1 when none does.
int mayDiffer(char type, int column) {
    for (std::size_t m = 0; m < std::size(kMayDiffer); ++m)
        if (kMayDiffer[m].type == type && column >= kMayDiffer[m].first && column <= kMayDiffer[m].last)
            return static_cast<int>(m);
    return -1;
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

// The control card with column 75 (IDOLSQ: discard the punched indices and refine the cell) set.
std::string withRefinement(std::string controlCard, bool refine) {
    controlCard.resize(80, ' ');
    card::put(controlCard, 75, refine ? '1' : '0');
    return controlCard;
}

std::string deckText(const std::string& controlCard, const std::vector<std::string>& cards) {
    std::string text = controlCard + "\n";
    for (const std::string& c : cards) text += c + "\n";
    return text;
}

// The kind of run a control card asks for, as the round trip must cover them.
std::string runKind(const std::string& controlCard) {
    int32_t IJOB = 0, IWHO = 0;
    static constexpr fortio::Format kFields = fortio::layout<"(I5,10X,I5)">;
    EXPECT_TRUE(kFields.read(controlCard, {&IJOB, &IWHO}).ok) << controlCard;
    const bool refine = card::at(controlCard, 75) == '1';
    const std::string kind = IJOB != 1 ? "numerical" : IWHO == 1 ? "QX" : "ZAM";
    return kind + (refine ? " with refinement" : " without refinement");
}

TEST(Examples, DataBankDeckReadsBackToItself) {
    std::set<std::string> kinds;
    std::vector<int> mayDifferUsed(std::size(kMayDiffer), 0);
    std::vector<Deck> decks;
    for (const std::string& name : exampleDecks()) decks.push_back(exampleDeck(name));
    for (const Deck& d : derivedDecks()) decks.push_back(d);
    for (const Deck& deck : decks)
        for (const bool refine : {false, true}) {
            SCOPED_TRACE(deck.name + (refine ? " refined" : ""));
            const std::vector<std::string>& records = deck.records;
            const std::string controlCard = withRefinement(records.at(0), refine);
            const std::string original = deckText(controlCard, {records.begin() + 1, records.end()});
            const Workspace w;
            const Evaluation first = w.evaluate("DECK.DAT", original);
            ASSERT_LE(first.status, 1) << first.console;
            if (first.status == 1) {
                // A rejected deck is not evaluated and leaves no data-bank record to read back.
                // (A failed file set-up ends with the same status and is a fault of the example.)
                EXPECT_NE(occurrences(first.report, "  Remaining CARDS for problem are:"), 0)
                    << "not evaluated, not rejected:\n" << first.console;
                EXPECT_TRUE(first.deck.empty());
                continue;
            }
            kinds.insert(runKind(controlCard));
            ASSERT_FALSE(first.deck.empty());
            // The deck is in card-type order (the index-line cards "+" and "*" after the line
            // cards), every card after the cell cards without identifier and crystal system.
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
            const Evaluation second = w.evaluate("ROUNDTRIP.DAT", deckText(controlCard, first.deck));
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
                for (int column = 1; column <= 80; ++column) {
                    if (card::at(a, column) == card::at(b, column)) continue;
                    const int m = mayDiffer(type, column);
                    if (m >= 0) {
                        ++mayDifferUsed[static_cast<std::size_t>(m)];
                        continue;
                    }
                    ADD_FAILURE() << "card " << i + 1 << " (type " << type << ") column " << column
                                  << "\n  first:  |" << a << "|\n  second: |" << b << "|";
                    break;
                }
            }

            // The refined cell of a data-bank run and its standard deviations stay in the deck
            // also when a numerical run, which writes no refined cell of its own, reads it.
            if (cardsOf(first.deck, '1').size() == 2) {
                std::string numerical = controlCard;
                card::put(numerical, 1, 5, "    3");
                const Evaluation third = w.evaluate("NUMERICAL.DAT", deckText(numerical, first.deck));
                ASSERT_EQ(third.status, 0) << third.console;
                EXPECT_EQ(cardsOf(third.deck, '1'), cardsOf(first.deck, '1'));
                EXPECT_EQ(cardsOf(third.deck, '2'), cardsOf(first.deck, '2'));
            }
        }
    // Every kind of run is among the examples, and every column allowed to differ does.
    for (const char* kind : {"ZAM", "QX", "numerical"})
        for (const char* refinement : {" with refinement", " without refinement"})
            EXPECT_EQ(kinds.count(std::string(kind) + refinement), 1u) << kind << refinement;
    for (std::size_t m = 0; m < std::size(kMayDiffer); ++m)
        EXPECT_GT(mayDifferUsed[m], 0) << "no deck needs card " << kMayDiffer[m].type << " columns "
                                       << kMayDiffer[m].first << "-" << kMayDiffer[m].last << " to differ";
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

TEST(Examples, DeckSavedAsUtf8Text) {
    // Corundum with an accented name and an alpha in its comment, punched in code page 437 (one
    // byte a column, as decks always were) and saved as UTF-8 text by an editor (two bytes for
    // each of them), with or without a byte-order mark. Python's codec writes the UTF-8 deck.
    Deck deck = exampleDeck("corundum.dat");
    std::string& name = deck.records.at(6);  // the second name card
    ASSERT_EQ(card::field(name, 1, 13), "Corundum, syn");
    card::put(name, 1, 13, "Corind\xA2n, syn");
    std::string& comment = firstCard(deck, 'B');
    ASSERT_EQ(card::field(comment, 47, 3), "Ka1");
    card::put(comment, 48, '\xE0');  // Ka1 written with the alpha
    std::string cp437;
    for (const std::string& r : deck.records) cp437 += r + "\n";
    TempDir scratch;
    scratch.write("deck.cp437", cp437);
    const CommandResult converted = runCommand(
        "/usr/bin/python3 -c \"import sys; sys.stdout.buffer.write(open(sys.argv[1], 'rb').read().decode('cp437')"
        ".encode('utf-8'))\" '" + scratch.path + "/deck.cp437'");
    ASSERT_EQ(converted.status, 0) << converted.out;
    const std::string utf8 = converted.out;
    ASSERT_EQ(utf8.size(), cp437.size() + 2);

    const Workspace w;
    const std::string note = "DATA FILE is UTF-8 TEXT: READ in CODE PAGE 437, ONE COLUMN per CHARACTER";
    const Evaluation asCodePage = w.evaluate("corundum_cp437.dat", cp437);
    ASSERT_EQ(asCodePage.status, 0) << asCodePage.console;
    EXPECT_EQ(asCodePage.console.find(note), std::string::npos) << "a file that is no UTF-8 is read byte for byte";
    EXPECT_EQ(occurrences(asCodePage.report, " ** ERROR  >==>"), 0);
    for (const std::string& text : {utf8, "\xEF\xBB\xBF" + utf8}) {
        const Evaluation asText = w.evaluate("corundum_utf8.dat", text);
        ASSERT_EQ(asText.status, 0) << asText.console;
        EXPECT_NE(asText.console.find(note), std::string::npos) << asText.console;
        EXPECT_EQ(asText.report, asCodePage.report);
        EXPECT_EQ(asText.deck, asCodePage.deck);
    }

    // A character that code page 437 lacks (an en dash for the alpha) is an error naming its card
    // and column; it is read as "?", and the columns after it keep their places.
    std::string dashed = utf8;
    const std::size_t alpha = dashed.find("K\xCE\xB1" "1");
    ASSERT_NE(alpha, std::string::npos);
    dashed.replace(alpha + 1, 2, "\xE2\x80\x93");
    const Evaluation withDash = w.evaluate("corundum_dash.dat", dashed);
    ASSERT_EQ(withDash.status, 0) << withDash.console;
    const std::vector<std::string> expected = {
        " ** ERROR  >==>",
        "  CHARACTER U+2013 NOT in CODE PAGE 437 on CARD   9 COL 48 (LINE  10), READ as \"?\"",
        " " + comment.substr(0, 47) + "?" + comment.substr(48, 31),
    };
    EXPECT_NE(std::search(withDash.report.begin(), withDash.report.end(), expected.begin(), expected.end()),
              withDash.report.end());
    EXPECT_EQ(occurrences(withDash.report, " ** ERROR  >==>"), 1);
    std::string commentRead = cardsOf(asCodePage.deck, 'B').at(0);
    card::put(commentRead, 48, '?');
    EXPECT_EQ(cardsOf(withDash.deck, 'B').at(0), commentRead);
    EXPECT_EQ(cardsOf(withDash.deck, '6'), cardsOf(asCodePage.deck, '6'));
}

}  // namespace
}  // namespace telworn

// Many decks in one process: each deck in a run of its own, in a folder of its own, with the
// auxiliary files read once for all of them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "run/auxiliary.hpp"
#include "run/run.hpp"

namespace telworn {

// The decks of a data file: each control card (isControlCard) starts a deck, and the records before the first
// one are a deck of their own. An empty text is one empty deck. Each deck keeps its records with
// the line ends they had.
std::vector<std::string> splitDecks(std::string_view text);
// Where each of those decks lies in the text: its first byte and its length in bytes.
struct DeckRange {
    std::size_t first = 0;
    std::size_t bytes = 0;
};
std::vector<DeckRange> deckRanges(std::string_view text);

// A deck to evaluate and the name of its folder.
struct Deck {
    std::string name;
    std::string path;                 // the file it comes from
    std::optional<std::string> text;  // nothing when the file could not be read
};

// The decks of the files, in order: a file of one deck is named by the file's name without its
// extension, the decks of a file of several `<name>-0001`, `<name>-0002`, ...; a name already
// taken gets `.2`, `.3`, ... A file that cannot be read is one deck without text (its run says so).
// `taken` holds the names given so far, for decks named a file at a time.
std::vector<Deck> decksOfFiles(const std::vector<std::string>& paths, std::set<std::string>& taken);
std::vector<Deck> decksOfFiles(const std::vector<std::string>& paths);

// How the run of one deck ended.
struct DeckOutcome {
    std::string name;
    int status = 0;       // the exit status a single run of the deck gives
    std::string reason;   // why it was not evaluated, else its first error; empty when neither
    double seconds = 0;   // how long the run took (wall clock)
};

struct ManyDecksOptions {
    std::string fileNameList = "TELWORNF.VLD";
    std::string installedFileNameList;
    // Called after each run, in the deck's folder's terms (`folder` ends in '/'), before the
    // outcome is reported; what it returns becomes the deck's status (the exports asked for).
    std::function<int(const Run& run, int status, const std::string& folder, std::string& reason)> afterRun;
    // Called once each deck has its outcome, in the order of the decks.
    std::function<void(const DeckOutcome&)> finished;
};

// Evaluates each deck in a run of its own into `outDir/<name>/` (created when missing): the same
// files, byte for byte, as a single run of the deck in that folder writes, and the console
// output as `console.txt`, each made in memory and written with one call once the run is over (a
// file that cannot be written makes the deck's status 1, with the reason). Nothing of one run
// reaches the next; the auxiliary files are those of `auxiliary`, read once. A deck whose evaluation fails inside (an internal error) ends with
// status 1 and the error as its reason; the others go on.
std::vector<DeckOutcome> evaluateDecks(const std::shared_ptr<const Auxiliary>& auxiliary,
                                       const std::vector<Deck>& decks, const std::string& outDir,
                                       const ManyDecksOptions& options);

}  // namespace telworn

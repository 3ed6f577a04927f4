// TELWORN as a library: evaluate a data set, import a CIF, index a powder pattern, held in memory.
//
// An evaluation takes the data file's text (the control card, then the card deck of one data
// set) and gives what a run of `telworn` writes: the listing (TELWORN.OUT), the data-bank deck
// (DATAFILE.OUT), the proof form page (P1FORM.OUT, when the control card asks for it), the JSON
// summary (`telworn --json`), the exit status and every finding. Nothing is written to disk.
//
// The auxiliary files (standard names, reference codes, extinction conditions, minerals) are
// read once into an `Auxiliary`, which many evaluations share; it is immutable, and evaluations
// keep no state between them, so any number of threads may evaluate at once.
//
// A malformed deck is not an error of the library: it is an evaluation whose findings say what
// is wrong and whose exit status is 1. `Error` is thrown only when the library cannot do what it
// is asked (an auxiliary file that cannot be read, a CIF from which no deck can be made).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace telworn::api {

// The library's version, as `telworn --version` prints it.
std::string version();

// What the library could not do, with the message the programs print.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The auxiliary files of evaluations, read once.
class Auxiliary {
public:
    // Reads the files named by the file-name list `fileNameList` (names relative to the list's
    // folder); an empty name takes the installed list (PREFIX/share/telworn/TELWORNF.VLD).
    // Throws Error when the list or a file it names cannot be read.
    explicit Auxiliary(const std::string& fileNameList = {});

    // The file-name list that was read.
    const std::string& fileNameList() const;

    struct Files;  // the files' contents; opaque to callers
    const Files& files() const { return *files_; }

private:
    std::shared_ptr<const Files> files_;
};

// The file-name list an installed TELWORN keeps beside its auxiliary files.
std::string installedFileNameList();

// One warning or error of an evaluation, as the listing prints it.
struct Finding {
    std::string kind;     // "warning" or "error"
    int number = 0;       // its number in the message table; 0 for a message of the step's own
    std::string routine;  // the step that reported it, for a table message
    std::string text;     // the message, its lines joined by line feeds
};

struct EvaluateOptions {
    // The data file's name, as the listing and the summary name it.
    std::string dataFileName = "DATAFILE";
    // The date and time the listing prints, in seconds since 1970 (UTC); unset: SOURCE_DATE_EPOCH
    // when set, else now.
    std::optional<std::int64_t> epoch;
};

struct Result {
    int exitStatus = 0;        // 0 evaluated (whatever it reported); 1 not evaluated
    std::string listing;       // TELWORN.OUT, bytes in code page 437
    std::string datafile;      // DATAFILE.OUT, bytes in code page 437
    std::string form;          // P1FORM.OUT; empty when the control card does not ask for it
    std::string summary;       // the JSON summary, as `telworn --json` writes it
    std::string console;       // what the run showed on the console
    std::vector<Finding> findings;
};

// Evaluates one data file. Throws Error only for a fault of the library itself.
Result evaluate(std::string_view dataFile, const Auxiliary& auxiliary, const EvaluateOptions& options = {});

struct ImportOptions {
    std::string run = "zam";          // "zam", "qx" or "numerical"
    std::string id;                   // the data set's identifier; empty: made from the block name
    std::string radiation = "CuKa1";  // CuKa1, CoKa1, CrKa1, FeKa1, MoKa1, AgKa1
    double twoThetaMax = 90.0;        // degrees
    bool formPage = false;            // the deck asks for the proof form page
    std::string fileName = "input.cif";  // named in the messages
    std::string block;                // the data block to import; empty: the file's first phase
    bool allBlocks = false;           // every phase, one deck after the other
};

struct ImportResult {
    std::string deck;                   // the data file
    std::vector<std::string> messages;  // what the import noticed, one line each
};

// A data file from a CIF's text; the reference codes are those of `auxiliary`. Throws Error
// (with the import's messages) when no deck can be made.
ImportResult importCif(std::string_view cifText, const Auxiliary& auxiliary, const ImportOptions& options = {});

// One observed line of a powder pattern.
struct Peak {
    double d = 0;          // angstroms
    double intensity = 0;  // relative; 0 when not known
};

struct IndexOptions {
    double wavelength = 1.5405981;    // angstroms, of the lines' 2θ (Cu Kα1)
    double maxVolume = 0;             // largest primitive cell tried, cubic angstroms; 0: from the lines
    std::string systems = "CHRTOMA";  // the crystal systems searched, by their codes
    double timeLimit = 120;           // seconds; the best cells found by then are given
    // The deck the lines came from (control card first): each solution's deck is this deck with
    // its cell. Empty: a numerical deck is made of the lines.
    std::string deck;
};

// A cell that indexes the lines, refined and judged by the evaluation of its deck.
struct Solution {
    char system = 'A';             // crystal-system code: C H R T O M A
    char lattice = 'P';            // P A B C I F R
    std::string spaceGroup;        // the symbol its deck carries
    std::array<double, 6> cell{};  // a, b, c (angstroms), alpha, beta, gamma (degrees)
    std::array<double, 6> esd{};   // 0 where the refinement gave none
    double volume = 0;             // cubic angstroms
    double M20 = 0;                // M(N) with its N, F(N) with its N, as the evaluation gives them
    int MN = 0;
    double FN = 0;
    int FNN = 0;
    double zeroShift = 0;          // degrees 2θ, observed minus true
    int indexed = 0, unindexed = 0;
    std::vector<double> unindexedLines;  // d of the lines it leaves unindexed
    std::array<double, 6> reduced{};     // the Niggli cell of its primitive lattice
    std::string deck;              // the deck with this cell, for a full evaluation
};

struct IndexResult {
    std::vector<Solution> solutions;  // best first
    bool timedOut = false;            // the time limit stopped the search
};

// The cells that index `lines`. Throws Error when the lines cannot be indexed (fewer than six,
// a d that is not positive, two alike, no cell of the allowed volume), with the reason.
IndexResult index(const std::vector<Peak>& lines, const Auxiliary& auxiliary, const IndexOptions& options = {});

// The observed lines and wavelength of a deck (control card first), as the evaluation reads them.
// Throws Error when the deck gives no lines.
std::pair<std::vector<Peak>, double> linesOfDeck(std::string_view deck, const Auxiliary& auxiliary);

}  // namespace telworn::api

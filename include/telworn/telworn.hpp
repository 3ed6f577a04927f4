// TELWORN as a library: evaluate a data set, import a CIF, held in memory.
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

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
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

}  // namespace telworn::api

// One run of the program: the data set, the open files, the console and the clock. Every step
// receives the run and works on it; nothing else holds state.
#pragma once

#include <array>
#include <ctime>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "run/auxiliary.hpp"
#include "run/diagnostics.hpp"
#include "run/units.hpp"
#include "dataset/data_set.hpp"

namespace telworn {

// The date and time of the run: the system clock, or SOURCE_DATE_EPOCH when it is set, so that a
// listing can be reproduced.
struct Clock {
    std::time_t epoch = 0;
    bool reproducible = false;  // from SOURCE_DATE_EPOCH: shown as UTC

    static Clock fromEnvironment();
    static Clock fixed(std::time_t t) { return Clock{t, true}; }
    std::tm calendar() const;  // broken-down local time (UTC when reproducible)
};

struct Files {
    std::string directory;  // where the run's files are; empty for the current directory
    std::string fileNameList = "TELWORNF.VLD";  // the file-name list: this one, or the one named by --vld
    std::string installedFileNameList;  // the list of an installed TELWORN, named when no list is found
    const MemoryFolder* memory = nullptr;  // when set, the run's files are these and no others
    // When set, the file-name list and the auxiliary files as read once for many runs; the run
    // then neither reads the list nor opens those files itself.
    std::shared_ptr<const Auxiliary> auxiliary;
    // In memory, the contents of each file the run wrote, by name, as a file would hold them.
    std::map<std::string, std::string, std::less<>> written;
    // When set, the input files are read from the directory as usual, but the output files are
    // only kept in `written` (their bytes, not their records), for the caller to write each with
    // one call once the run is over.
    bool holdOutputs = false;
    std::array<std::string, 5> auxiliaryNames;  // the five lines of the file-name list
    std::string dataFileName;
    // When set, the data file's text, read already (a deck of a file of several): the run takes it
    // instead of opening the data file.
    const std::string* deckText = nullptr;
    int32_t decksFollowing = 0;  // decks of the data file after the one evaluated, not evaluated

    InputUnit data;             // the data file: control card, then the deck
    OutputUnit report;          // TELWORN.OUT
    OutputUnit dataBank;        // DATAFILE.OUT
    InputUnit referenceCodes;
    InputUnit extinction;
    InputUnit standardNames;
    InputUnit standardMinerals;

    std::string path(std::string_view name) const;  // a file name in the run's directory
    // Opens a file of the run by name, in the run's directory or in memory; false as for a
    // missing file.
    bool openInput(InputUnit& unit, std::string_view name) const;
    bool openOutput(OutputUnit& unit, std::string_view name);
    // Why a file of the run cannot be opened for reading, as the system says it ("No such file
    // or directory", "Is a directory", "Permission denied"; "not a regular file").
    std::string openFailure(std::string_view name) const;
    bool exists(std::string_view name) const;
};

struct Run {
    Run(Console& console, Clock clock, std::vector<std::string> arguments = {});

    DataSet ds;
    Files files;
    Console& console;
    Clock clock;
    std::vector<std::string> arguments;  // command-line arguments after the program name
    // What kept the run from evaluating its data set, in a few words ("cannot open the data file:
    // No such file or directory"), for the program's line on standard error; empty when evaluated.
    std::string failure;
    // Every finding written to the report, in order (the diagnostics record them).
    std::vector<Finding> findings;
    // The observed lines as the deck gave them, before the pattern analysis re-indexed them.
    ObservedLine linesAsRead;

    // Reports a finding of the table through the diagnostics and counts it.
    void warning(int number, std::string_view routine);
    void error(int number, std::string_view routine);
};

}  // namespace telworn

namespace telworn {

// Thrown by a step that must end the run at once (after writing its own console message);
// the job driver closes the files and ends the run with `status`.
class StopRun : public std::exception {
public:
    explicit StopRun(int status) : status_(status) {}
    int status() const { return status_; }
    const char* what() const noexcept override { return "run stopped"; }

private:
    int status_;
};

}  // namespace telworn

// A run that lives in memory: a test builds its data set, runs one step and reads the report.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "run/run.hpp"

namespace telworn::testing {

struct TestRun {
    explicit TestRun(std::string consoleInput = "");

    std::ostringstream consoleOut;
    std::istringstream consoleIn;
    Console console;
    Run run;
    DataSet& ds;

    // The report records written so far (carriage control included).
    const std::vector<std::string>& report() const { return run.files.report.records(); }
    // Records from `first` (0-based) on, joined with newlines.
    std::string reportText(std::size_t first = 0) const;
};

// Records of a text, one per line, as a file of records holds them.
std::vector<std::string> splitRecords(const std::string& text);
// A temporary directory, removed when the object goes.
struct TempDir {
    TempDir();
    ~TempDir();
    std::string path;
    void write(const std::string& name, const std::string& contents) const;
    std::string read(const std::string& name) const;
};

// Runs a command with the shell and returns its standard output and exit status.
struct CommandResult {
    std::string out;
    int status = -1;
};
CommandResult runCommand(const std::string& command);

}  // namespace telworn::testing

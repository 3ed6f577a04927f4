// telworn: evaluates one crystallographic and powder-diffraction data set per run.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/command_line.hpp"
#include "driver/job_driver.hpp"
#include "driver/many_decks.hpp"
#include "driver/setup.hpp"
#include "export/cif_writer.hpp"
#include "export/entry.hpp"
#include "export/json_summary.hpp"
#include "export/svg_pattern.hpp"
#include "run/auxiliary.hpp"

namespace {

constexpr const char* kUsage =
    "usage: telworn [--vld FILE] [--cif FILE] [--json FILE] [--svg FILE] [--no-wait] [DATAFILE]\n"
    "       telworn --out DIR [--rows] [--vld FILE] [--cif FILE] [--json FILE] [--svg FILE] DATAFILE...\n"
    "       telworn --decks DATAFILE...\n"
    "       telworn --help | --version\n"
    "\n"
    "Evaluates the data set in DATAFILE (a control card followed by the card deck of one\n"
    "data set) and writes TELWORN.OUT (the listing), DATAFILE.OUT (the data-bank deck) and,\n"
    "when the control card asks for it, P1FORM.OUT (the proof form page), all in the current\n"
    "directory. The auxiliary files are named in TELWORNF.VLD in the current directory, or in\n"
    "the file-name list FILE given with --vld; without either, an installed TELWORN takes its\n"
    "own list, PREFIX/share/telworn/TELWORNF.VLD, and says so on the console.\n"
    "Without DATAFILE the name is asked for on the console. A data file of several decks has\n"
    "its first evaluated (telworn-batch, or telworn --out, evaluates each).\n"
    "  --no-wait    no pause for <ENTER> after the title page (none either when the standard\n"
    "               input is not a terminal)\n"
    "\n"
    "With --out DIR, every deck of every DATAFILE is evaluated in this one process, each into\n"
    "DIR/<deck>/ (the file's name without its extension; <name>-0001, <name>-0002, ... for the\n"
    "decks of a file of several, each starting with its control card), with its console output\n"
    "as console.txt and the exports under the names given, in that folder. One line per deck on\n"
    "standard output: deck, exit status, seconds and the reason it was not evaluated (or its\n"
    "first error), separated by tabs. The exit status is the highest of the decks'.\n"
    "  --rows       each deck's line goes on with the columns of its row in telworn-batch's\n"
    "               summary.csv, from identifier to N_F, as its JSON summary gives them\n"
    "\n"
    "With --decks, nothing is evaluated: one line per deck of every DATAFILE, split as --out\n"
    "splits it, gives the file's number among the DATAFILEs (from 1), the deck's first byte\n"
    "(from 0) and its length in bytes, separated by tabs; a file that cannot be read has none.\n"
    "\n"
    "After the run, each option given writes one more file:\n"
    "  --cif FILE   the entry as CIF 1.1 (core and powder dictionaries)\n"
    "  --json FILE  a JSON summary of the run (its schema: telworn-summary.schema.json in\n"
    "               PREFIX/share/telworn, schema/ in the sources)\n"
    "  --svg FILE   an SVG picture of the observed and calculated pattern\n"
    "FILE '-' is the standard output; the console protocol then goes to the standard error.\n"
    "When the data set is not evaluated, or has errors, one line on the standard error says so.\n"
    "\n"
    "Exit status: 0 the data set was evaluated (whatever it reported); 1 the files could not\n"
    "be set up or the deck was rejected or incomplete; 2 wrong command line; 3 a file asked\n"
    "for by --cif, --json or --svg could not be written (the run's own files were).\n"
    "SOURCE_DATE_EPOCH, when set, fixes the date and time printed in the listing.\n";

constexpr int kExportFailed = 3;
constexpr const char* kStandardOutput = "-";

// A file asked for on the command line, written after the run from what it found.
struct Export {
    std::string option;  // "--cif", "--json", "--svg"
    std::string path;    // "-": the standard output
    void (*write)(const telworn::Entry&, std::ostream&);
};

// True when `path` names the same file as `other` (neither need exist yet).
bool sameFile(const std::string& path, const std::string& other) {
    auto resolved = [](const std::string& p) {
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(p, ec);
        const std::filesystem::path real = std::filesystem::weakly_canonical(absolute, ec);
        return (ec ? absolute : real).lexically_normal();
    };
    return resolved(path) == resolved(other);
}

// The auxiliary files of the runs, so that no export replaces one: the identity of each file
// that exists, and the name of each that does not, made once for all the runs that share them.
class AuxiliaryFiles {
public:
    explicit AuxiliaryFiles(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            struct stat st {};
            if (name.empty()) continue;
            if (::stat(name.c_str(), &st) == 0)
                present_.emplace_back(st.st_dev, st.st_ino);
            else
                missing_.push_back(name);
        }
    }
    // True when `path` is one of them, or names where a missing one would be.
    bool holds(const std::string& path) const {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0)
            return std::find(present_.begin(), present_.end(), std::pair(st.st_dev, st.st_ino)) != present_.end();
        return std::any_of(missing_.begin(), missing_.end(), [&](const std::string& m) { return sameFile(path, m); });
    }

private:
    std::vector<std::pair<dev_t, ino_t>> present_;
    std::vector<std::string> missing_;
};

bool writeExport(const Export& x, const telworn::Entry& entry) {
    if (x.path == kStandardOutput) {
        x.write(entry, std::cout);
        std::cout.flush();
        if (std::cout) return true;
        std::cerr << "telworn: " << x.option << ": cannot write the standard output\n";
        return false;
    }
    // Made whole in memory, then written with one call.
    std::ostringstream text;
    x.write(entry, text);
    std::ofstream out(x.path, std::ios::binary | std::ios::trunc);
    if (out) {
        const std::string_view bytes = text.view();
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
    }
    if (!out) {
        const int code = errno;
        std::cerr << "telworn: " << x.option << ": cannot write '" << x.path << "'"
                  << (code != 0 ? std::string(": ") + std::strerror(code) : std::string()) << '\n';
        return false;
    }
    return true;
}

// The line on standard error for a run that did not evaluate its data set or found errors in it,
// and the note of the decks that followed the one evaluated; nothing for a clean run.
void tellStandardError(const telworn::Run& run, const std::vector<std::string>& dataFile) {
    const telworn::Files& f = run.files;
    const std::string deck = !f.dataFileName.empty() ? f.dataFileName : dataFile.empty() ? "" : dataFile[0];
    const std::string prefix = "telworn: " + (deck.empty() ? std::string() : deck + ": ");
    std::string what = run.failure;
    if (what.empty() && run.ds.errorCount > 0)
        what = std::to_string(run.ds.errorCount) + (run.ds.errorCount == 1 ? " error" : " errors") + " in the data set";
    if (!what.empty())
        std::cerr << prefix << what << (f.report.recordCount() == 0 ? "" : std::string("; see ") + telworn::kReportFile)
                  << '\n';
    if (f.decksFollowing > 0)
        std::cerr << prefix << telworn::decksFollowingNote(f.decksFollowing) << '\n';
}

// The exports of one run, written after it from its entry; `folder` is put before the name of
// each that does not go to the standard output, and none replaces an auxiliary file of the run.
// Returns the run's status, or kExportFailed when one could not be written.
int writeExports(const std::vector<Export>& exports, const telworn::Entry& entry, int status, const std::string& folder,
                 const AuxiliaryFiles& auxiliary) {
    for (Export x : exports) {
        if (x.path != kStandardOutput) x.path = folder + x.path;
        const bool isAuxiliary = x.path != kStandardOutput && auxiliary.holds(x.path);
        if (isAuxiliary)
            std::cerr << "telworn: " << x.option << ": '" << x.path << "' is an auxiliary file of the run; not written\n";
        if (isAuxiliary || !writeExport(x, entry)) status = kExportFailed;
    }
    return status;
}

// The decks of each data file, one line each, as --out splits them.
int listDecks(const std::vector<std::string>& dataFiles) {
    for (std::size_t k = 0; k < dataFiles.size(); ++k) {
        const std::optional<std::string> text = telworn::readRegularFile(dataFiles[k]);
        if (!text) continue;
        for (const telworn::DeckRange& r : telworn::deckRanges(*text))
            std::printf("%zu\t%zu\t%zu\n", k + 1, r.first, r.bytes);
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

// Every deck of the data files into DIR/<deck>/, in this process, one line each on standard output.
int evaluateIntoFolder(const std::string& outDir, const std::vector<std::string>& dataFiles,
                       const std::vector<Export>& exports, std::string fileNameList, bool rows) {
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (!std::filesystem::is_directory(outDir, ec)) {
        std::cerr << "telworn: --out: cannot create the folder '" << outDir << "'\n";
        return kExportFailed;
    }
    telworn::ManyDecksOptions options;
    options.installedFileNameList = telworn::installedFileNameList();
    // Without a list in the folder, an installed TELWORN takes its own and says so.
    if (fileNameList == telworn::kFileNameList && !options.installedFileNameList.empty() &&
        !std::filesystem::exists(fileNameList, ec)) {
        std::cerr << "telworn: no " << telworn::kFileNameList << " in this folder: the installed list "
                  << options.installedFileNameList << " is used\n";
        fileNameList = options.installedFileNameList;
    }
    options.fileNameList = fileNameList;
    const auto auxiliary = std::make_shared<const telworn::Auxiliary>(fileNameList);
    // The files as this process read them, for every deck.
    const AuxiliaryFiles auxiliaryFiles({auxiliary->names().begin(), auxiliary->names().end()});
    // With --rows, the columns of the deck's summary row, each after a tab.
    std::string row;
    options.afterRun = [&](const telworn::Run& run, int status, const std::string& folder, std::string& reason) {
        if (exports.empty() && !rows) return status;
        const telworn::Entry entry = telworn::describeEntry(run, status);
        if (rows)
            for (const std::string& value : telworn::summaryRow(entry)) row += '\t' + value;
        const int written = writeExports(exports, entry, status, folder, auxiliaryFiles);
        if (written == kExportFailed && status != kExportFailed) reason = "an export could not be written";
        return written;
    };
    int highest = 0;
    options.finished = [&](const telworn::DeckOutcome& d) {
        highest = std::max(highest, d.status);
        // A deck whose evaluation failed inside has its columns empty.
        if (rows && row.empty()) row.assign(telworn::kSummaryColumns.size(), '\t');
        // A line per deck as soon as it is done: a batch that watches the output knows which
        // deck a process that died was at.
        std::printf("%s\t%d\t%.6f\t%s%s\n", d.name.c_str(), d.status, d.seconds, d.reason.c_str(), row.c_str());
        std::fflush(stdout);
        row.clear();
    };
    // A file at a time: only the decks of one file are held at once.
    std::set<std::string> taken;
    for (const std::string& file : dataFiles)
        telworn::evaluateDecks(auxiliary, telworn::decksOfFiles({file}, taken), outDir, options);
    return highest;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> dataFile;  // at most one name, but for --out
    std::string fileNameList = telworn::kFileNameList;
    std::string cif, json, svg, outDir;
    bool noWait = false, listOnly = false, rows = false;

    telworn::cli::CommandLine cli("telworn", kUsage, TELWORN_VERSION);
    CLI::App& app = cli.app();
    const CLI::Validator fileName = telworn::cli::CommandLine::nonEmpty("a file name");
    app.add_option("--vld", fileNameList)->check(fileName);
    app.add_option("--cif", cif)->check(fileName);
    app.add_option("--json", json)->check(fileName);
    app.add_option("--svg", svg)->check(fileName);
    app.add_flag("--no-wait", noWait);
    app.add_option("--out", outDir)->check(telworn::cli::CommandLine::nonEmpty("a folder"));
    app.add_flag("--decks", listOnly);
    app.add_flag("--rows", rows);
    app.add_option("DATAFILE", dataFile);
    if (const std::optional<int> end = cli.parse(argc, argv)) return *end;
    if (listOnly) {
        if (!outDir.empty() || !cif.empty() || !json.empty() || !svg.empty())
            return cli.wrong("--decks evaluates nothing: no --out, --cif, --json or --svg with it");
        if (dataFile.empty()) return cli.wrong("--decks needs at least one data file");
        return listDecks(dataFile);
    }
    if (outDir.empty() && dataFile.size() > 1) return cli.wrong("more than one data file (--out DIR evaluates several)");
    if (!outDir.empty() && dataFile.empty()) return cli.wrong("--out needs at least one data file");
    if (rows && outDir.empty()) return cli.wrong("--rows goes with --out");

    std::vector<Export> exports;
    if (!cif.empty()) exports.push_back({"--cif", cif, telworn::writeCif});
    if (!json.empty()) exports.push_back({"--json", json, telworn::writeJsonSummary});
    if (!svg.empty()) exports.push_back({"--svg", svg, telworn::writePatternSvg});
    // An export never replaces a file of the run itself, nor another export; one at most goes to
    // the standard output, and the console then goes to the standard error.
    bool toStandardOutput = false;
    for (std::size_t k = 0; k < exports.size(); ++k) {
        if (exports[k].path == kStandardOutput) {
            if (toStandardOutput) return cli.wrong("only one export can go to the standard output");
            toStandardOutput = true;
            continue;
        }
        std::vector<std::string> taken = {telworn::kReportFile, telworn::kDataBankFile, "P1FORM.OUT", fileNameList};
        taken.insert(taken.end(), dataFile.begin(), dataFile.end());
        for (std::size_t m = 0; m < k; ++m) taken.push_back(exports[m].path);
        for (const std::string& t : taken)
            if (sameFile(exports[k].path, t))
                return cli.wrong(exports[k].option + " " + exports[k].path + " names a file the run already writes or reads");
    }
    if (!outDir.empty()) {
        // The exports are files in each deck's folder; the standard output has a line per deck.
        for (const Export& x : exports) {
            if (x.path == kStandardOutput) return cli.wrong(x.option + " - cannot be used with --out");
            for (const char* taken : {telworn::kReportFile, telworn::kDataBankFile, "P1FORM.OUT", "console.txt"})
                if (std::filesystem::path(x.path).lexically_normal() == taken)
                    return cli.wrong(x.option + " " + x.path + " names a file the run already writes");
        }
        try {
            return evaluateIntoFolder(outDir, dataFile, exports, fileNameList, rows);
        } catch (const std::exception& e) {
            std::cout.flush();
            std::cerr << "telworn: internal error: " << e.what() << '\n';
            return 1;
        }
    }
    try {
        telworn::Console console(toStandardOutput ? std::cerr : std::cout, std::cin,
                                 !noWait && isatty(STDIN_FILENO) != 0);
        telworn::Run run(console, telworn::Clock::fromEnvironment(), dataFile);
        run.files.fileNameList = fileNameList;
        run.files.installedFileNameList = telworn::installedFileNameList();
        const int status = telworn::runDriver(run);
        tellStandardError(run, dataFile);
        // The auxiliary files are known only once the file-name list has been read.
        std::vector<std::string> auxiliaryNames;
        for (const std::string& name : run.files.auxiliaryNames)
            if (!name.empty()) auxiliaryNames.push_back(run.files.path(name));
        if (exports.empty()) return status;
        return writeExports(exports, telworn::describeEntry(run, status), status, "", AuxiliaryFiles(auxiliaryNames));
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "telworn: internal error: " << e.what() << '\n';
        return 1;
    }
}

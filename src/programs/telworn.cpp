// telworn: evaluates one crystallographic and powder-diffraction data set per run.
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
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "driver/job_driver.hpp"
#include "driver/many_decks.hpp"
#include "driver/setup.hpp"
#include "export/cif_writer.hpp"
#include "export/entry.hpp"
#include "export/json_summary.hpp"
#include "export/svg_pattern.hpp"

namespace {

constexpr const char* kUsage =
    "usage: telworn [--vld FILE] [--cif FILE] [--json FILE] [--svg FILE] [DATAFILE]\n"
    "       telworn --out DIR [--vld FILE] [--cif FILE] [--json FILE] [--svg FILE] DATAFILE...\n"
    "       telworn --help | --version\n"
    "\n"
    "Evaluates the data set in DATAFILE (a control card followed by the card deck of one\n"
    "data set) and writes TELWORN.OUT (the listing), DATAFILE.OUT (the data-bank deck) and,\n"
    "when the control card asks for it, P1FORM.OUT (the proof form page), all in the current\n"
    "directory. The auxiliary files are named in TELWORNF.VLD in the current directory, or in\n"
    "the file-name list FILE given with --vld (an installed TELWORN has one in\n"
    "PREFIX/share/telworn/TELWORNF.VLD).\n"
    "Without DATAFILE the name is asked for on the console.\n"
    "\n"
    "With --out DIR, every deck of every DATAFILE is evaluated in this one process, each into\n"
    "DIR/<deck>/ (the file's name without its extension; <name>-0001, <name>-0002, ... for the\n"
    "decks of a file of several, each starting with its control card), with its console output\n"
    "as console.txt and the exports under the names given, in that folder. One line per deck on\n"
    "standard output: deck, exit status, seconds and the reason it was not evaluated (or its\n"
    "first error), separated by tabs. The exit status is the highest of the decks'.\n"
    "\n"
    "After the run, each option given writes one more file:\n"
    "  --cif FILE   the entry as CIF 1.1 (core and powder dictionaries)\n"
    "  --json FILE  a JSON summary of the run (schema/telworn-summary.schema.json)\n"
    "  --svg FILE   an SVG picture of the observed and calculated pattern\n"
    "\n"
    "Exit status: 0 the data set was evaluated (whatever it reported); 1 the files could not\n"
    "be set up or the deck was rejected or incomplete; 2 wrong command line; 3 a file asked\n"
    "for by --cif, --json or --svg could not be written (the run's own files were).\n"
    "SOURCE_DATE_EPOCH, when set, fixes the date and time printed in the listing.\n";

constexpr int kWrongCommandLine = 2;
constexpr int kExportFailed = 3;

// A file asked for on the command line, written after the run from what it found.
struct Export {
    std::string option;  // "--cif", "--json", "--svg"
    std::string path;
    void (*write)(const telworn::Entry&, std::ostream&);
};

// The file-name list an installed TELWORN keeps beside its data, found from where this
// program is (PREFIX/bin/telworn -> PREFIX/share/telworn/TELWORNF.VLD); empty when there is none.
std::string installedFileNameList() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const std::filesystem::path list = self.parent_path().parent_path() / "share" / "telworn" / "TELWORNF.VLD";
    return std::filesystem::is_regular_file(list, ec) ? list.string() : std::string();
}

int wrongCommandLine(const std::string& why) {
    std::cerr << "telworn: " << why << '\n' << kUsage;
    return kWrongCommandLine;
}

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

bool writeExport(const Export& x, const telworn::Entry& entry) {
    std::ofstream out(x.path, std::ios::binary | std::ios::trunc);
    if (out) {
        x.write(entry, out);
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

// The exports of one run, written after it; `folder` is prefixed to their names. Returns the
// run's status, or kExportFailed when one could not be written.
int writeExports(const std::vector<Export>& exports, const telworn::Run& run, int status, const std::string& folder) {
    if (exports.empty()) return status;
    const telworn::Entry entry = telworn::describeEntry(run, status);
    for (Export x : exports) {
        x.path = folder + x.path;
        // The auxiliary files are known only once the file-name list has been read.
        bool auxiliary = false;
        for (const std::string& name : run.files.auxiliaryNames)
            auxiliary = auxiliary || (!name.empty() && sameFile(x.path, run.files.path(name)));
        if (auxiliary)
            std::cerr << "telworn: " << x.option << ": '" << x.path << "' is an auxiliary file of the run; not written\n";
        if (auxiliary || !writeExport(x, entry)) status = kExportFailed;
    }
    return status;
}

// Every deck of the data files into DIR/<deck>/, in this process, one line each on standard output.
int evaluateIntoFolder(const std::string& outDir, const std::vector<std::string>& dataFiles,
                       const std::vector<Export>& exports, const std::string& fileNameList) {
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (!std::filesystem::is_directory(outDir, ec)) {
        std::cerr << "telworn: --out: cannot create the folder '" << outDir << "'\n";
        return kExportFailed;
    }
    telworn::ManyDecksOptions options;
    options.fileNameList = fileNameList;
    options.installedFileNameList = installedFileNameList();
    options.afterRun = [&](const telworn::Run& run, int status, const std::string& folder, std::string& reason) {
        const int written = writeExports(exports, run, status, folder);
        if (written == kExportFailed && status != kExportFailed) reason = "an export could not be written";
        return written;
    };
    int highest = 0;
    options.finished = [&](const telworn::DeckOutcome& d) {
        highest = std::max(highest, d.status);
        // A line per deck as soon as it is done: a batch that watches the output knows which
        // deck a process that died was at.
        std::printf("%s\t%d\t%.6f\t%s\n", d.name.c_str(), d.status, d.seconds, d.reason.c_str());
        std::fflush(stdout);
    };
    const auto auxiliary = std::make_shared<const telworn::Auxiliary>(fileNameList);
    // A file at a time: only the decks of one file are held at once.
    std::set<std::string> taken;
    for (const std::string& file : dataFiles)
        telworn::evaluateDecks(auxiliary, telworn::decksOfFiles({file}, taken), outDir, options);
    return highest;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::vector<std::string> dataFile;  // at most one name, but for --out
    std::vector<Export> exports;
    std::string fileNameList = telworn::kFileNameList;
    std::optional<std::string> outDir;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "--version") {
            std::cout << "telworn " << TELWORN_VERSION << '\n';
            return 0;
        }
        if (a == "--vld") {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) return wrongCommandLine("--vld needs a file name");
            fileNameList = arguments[++i];
        } else if (a == "--out") {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) return wrongCommandLine("--out needs a folder");
            outDir = arguments[++i];
        } else if (a == "--cif" || a == "--json" || a == "--svg") {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty())
                return wrongCommandLine(a + " needs a file name");
            auto write = a == "--cif" ? telworn::writeCif : a == "--json" ? telworn::writeJsonSummary : telworn::writePatternSvg;
            exports.push_back({a, arguments[++i], write});
        } else if (a.size() > 1 && a[0] == '-') {
            return wrongCommandLine("unknown option " + a);
        } else {
            dataFile.push_back(a);
        }
    }
    if (outDir && dataFile.empty()) return wrongCommandLine("--out needs at least one data file");
    if (!outDir && dataFile.size() > 1) return wrongCommandLine("more than one data file (--out DIR evaluates several)");
    // An export never replaces a file of the run itself, nor another export.
    for (std::size_t k = 0; k < exports.size(); ++k) {
        std::vector<std::string> taken = {telworn::kReportFile, telworn::kDataBankFile, "P1FORM.OUT", fileNameList};
        taken.insert(taken.end(), dataFile.begin(), dataFile.end());
        for (std::size_t m = 0; m < k; ++m) taken.push_back(exports[m].path);
        for (const std::string& t : taken)
            if (sameFile(exports[k].path, t))
                return wrongCommandLine(exports[k].option + " " + exports[k].path + " names a file the run already writes or reads");
    }
    if (outDir) {
        for (const Export& x : exports)
            for (const char* taken : {telworn::kReportFile, telworn::kDataBankFile, "P1FORM.OUT", "console.txt"})
                if (std::filesystem::path(x.path).lexically_normal() == taken)
                    return wrongCommandLine(x.option + " " + x.path + " names a file the run already writes");
        try {
            return evaluateIntoFolder(*outDir, dataFile, exports, fileNameList);
        } catch (const std::exception& e) {
            std::cout.flush();
            std::cerr << "telworn: internal error: " << e.what() << '\n';
            return 1;
        }
    }
    try {
        telworn::Console console(std::cout, std::cin, isatty(STDIN_FILENO) != 0);
        telworn::Run run(console, telworn::Clock::fromEnvironment(), dataFile);
        run.files.fileNameList = fileNameList;
        run.files.installedFileNameList = installedFileNameList();
        return writeExports(exports, run, telworn::runDriver(run), "");
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "telworn: internal error: " << e.what() << '\n';
        return 1;
    }
}

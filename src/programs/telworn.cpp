// telworn: evaluates one crystallographic and powder-diffraction data set per run.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "driver/job_driver.hpp"
#include "driver/setup.hpp"
#include "export/cif_writer.hpp"
#include "export/entry.hpp"
#include "export/json_summary.hpp"
#include "export/svg_pattern.hpp"

namespace {

constexpr const char* kUsage =
    "usage: telworn [--vld FILE] [--cif FILE] [--json FILE] [--svg FILE] [DATAFILE]\n"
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

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::vector<std::string> dataFile;  // at most one name
    std::vector<Export> exports;
    std::string fileNameList = telworn::kFileNameList;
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
        } else if (a == "--cif" || a == "--json" || a == "--svg") {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty())
                return wrongCommandLine(a + " needs a file name");
            auto write = a == "--cif" ? telworn::writeCif : a == "--json" ? telworn::writeJsonSummary : telworn::writePatternSvg;
            exports.push_back({a, arguments[++i], write});
        } else if (a.size() > 1 && a[0] == '-') {
            return wrongCommandLine("unknown option " + a);
        } else if (!dataFile.empty()) {
            return wrongCommandLine("more than one data file");
        } else {
            dataFile.push_back(a);
        }
    }
    // An export never replaces a file of the run itself, nor another export.
    for (std::size_t k = 0; k < exports.size(); ++k) {
        std::vector<std::string> taken = {telworn::kReportFile, telworn::kDataBankFile, "P1FORM.OUT", fileNameList};
        taken.insert(taken.end(), dataFile.begin(), dataFile.end());
        for (std::size_t m = 0; m < k; ++m) taken.push_back(exports[m].path);
        for (const std::string& t : taken)
            if (sameFile(exports[k].path, t))
                return wrongCommandLine(exports[k].option + " " + exports[k].path + " names a file the run already writes or reads");
    }
    try {
        telworn::Console console(std::cout, std::cin, isatty(STDIN_FILENO) != 0);
        telworn::Run run(console, telworn::Clock::fromEnvironment(), dataFile);
        run.files.fileNameList = fileNameList;
        run.files.installedFileNameList = installedFileNameList();
        int status = telworn::runDriver(run);
        if (!exports.empty()) {
            const telworn::Entry entry = telworn::describeEntry(run, status);
            for (const Export& x : exports) {
                // The auxiliary files are known only once the file-name list has been read.
                bool auxiliary = false;
                for (const std::string& name : run.files.auxiliaryNames)
                    auxiliary = auxiliary || (!name.empty() && sameFile(x.path, run.files.path(name)));
                if (auxiliary)
                    std::cerr << "telworn: " << x.option << ": '" << x.path << "' is an auxiliary file of the run; not written\n";
                if (auxiliary || !writeExport(x, entry)) status = kExportFailed;
            }
        }
        return status;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "telworn: internal error: " << e.what() << '\n';
        return 1;
    }
}

// telworn: evaluates one crystallographic and powder-diffraction data set per run.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "driver/job_driver.hpp"

namespace {

constexpr const char* kUsage =
    "usage: telworn [--vld FILE] [DATAFILE]\n"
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
    "Exit status: 0 the data set was evaluated (whatever it reported); 1 the files could not\n"
    "be set up or the deck was rejected or incomplete; 2 wrong command line.\n"
    "SOURCE_DATE_EPOCH, when set, fixes the date and time printed in the listing.\n";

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
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> positional;
    std::string fileNameList;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "--version") {
            std::cout << "telworn " << TELWORN_VERSION << '\n';
            return 0;
        }
        if (a == "--vld") {
            if (i + 1 == argc || argv[i + 1][0] == '\0') return wrongCommandLine("--vld needs a file name");
            fileNameList = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return wrongCommandLine("unknown option " + a);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() > 1) return wrongCommandLine("more than one data file");
    try {
        telworn::Console console(std::cout, std::cin, isatty(STDIN_FILENO) != 0);
        telworn::Run run(console, telworn::Clock::fromEnvironment(), positional);
        if (!fileNameList.empty()) run.files.fileNameList = fileNameList;
        run.files.installedFileNameList = installedFileNameList();
        return telworn::runDriver(run);
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "telworn: internal error: " << e.what() << '\n';
        return 1;
    }
}

// telworn-import: a data file for telworn from a CIF, written to standard output.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>

#include "cli/command_line.hpp"
#include "import/cif_import.hpp"
#include "run/auxiliary.hpp"

namespace {

constexpr const char* kUsage =
    "usage: telworn-import [--run zam|qx|numerical] [--id ID] [--radiation CODE] [--two-theta-max DEG]\n"
    "                      [--form-page] [--refcodes FILE] [--names FILE] [--minerals FILE]\n"
    "                      [--block NAME | --all-blocks] FILE.cif > DECK.dat\n"
    "       telworn-import --help | --version\n"
    "  radiation codes: CuKa1 (default), CoKa1, CrKa1, FeKa1, MoKa1, AgKa1\n"
    "  FILE.cif '-' is the standard input\n";

// An auxiliary file (refcodes.dat, zam_names.dat, minerals.dat): an installed program's (beside
// its file-name list, PREFIX/share/telworn), else the one of the source tree it was built from.
std::string defaultFile(const char* name) {
    const std::string list = telworn::installedFileNameList();
    std::error_code ec;
    if (!list.empty() && std::filesystem::is_regular_file(telworn::folderOf(list) + name, ec))
        return telworn::folderOf(list) + name;
    return std::string(TELWORN_DATA_DIR) + "/" + name;
}

// The whole file, or the standard input for "-"; false when it cannot be read, with errno set.
bool readFile(const std::string& name, std::string& contents) {
    errno = 0;
    std::ifstream file;
    if (name != "-") {
        std::error_code ec;
        if (std::filesystem::is_directory(name, ec)) {
            errno = EISDIR;
            return false;
        }
        file.open(name, std::ios::binary);
        if (!file) return false;
    }
    std::istream& in = name == "-" ? std::cin : file;
    std::ostringstream s;
    s << in.rdbuf();
    contents = s.str();
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    telworn::import::ImportOptions options;
    std::string cifFile, refcodes = defaultFile("refcodes.dat"), names = defaultFile("zam_names.dat"),
                         minerals = defaultFile("minerals.dat");

    telworn::cli::CommandLine cli("telworn-import", kUsage, TELWORN_VERSION);
    CLI::App& app = cli.app();
    app.add_option("--run", options.run)->check(CLI::Validator(
        [](std::string& v) { return v == "zam" || v == "qx" || v == "numerical" ? "" : "is zam, qx or numerical"; }, ""));
    app.add_option("--id", options.id);
    app.add_option("--radiation", options.radiation)->check(CLI::Validator(
        [](std::string& v) { return telworn::import::radiationWavelength(v) > 0 ? "" : "unknown radiation " + v; }, ""));
    CLI::Option* twoThetaMax = app.add_option("--two-theta-max", options.twoThetaMax)->check(CLI::Validator(
        [](std::string& v) {
            char* end = nullptr;
            const double deg = std::strtod(v.c_str(), &end);
            return end != v.c_str() && *end == '\0' && deg > 0 && deg < 180 ? "" : "is a number of degrees between 0 and 180";
        }, ""));
    app.add_flag("--form-page", options.formPage);
    app.add_option("--refcodes", refcodes);
    app.add_option("--names", names);
    app.add_option("--minerals", minerals);
    app.add_option("--block", options.block)->excludes(app.add_flag("--all-blocks", options.allBlocks));
    app.add_option("FILE.cif", cifFile);
    if (const std::optional<int> end = cli.parse(argc, argv)) return *end;
    if (cifFile.empty()) return cli.wrong("no CIF named");
    options.twoThetaMaxGiven = twoThetaMax->count() > 0;

    std::string cif;
    if (!readFile(cifFile, cif)) {
        std::cerr << "telworn-import: cannot read " << cifFile
                  << (errno ? std::string(": ") + std::strerror(errno) : "") << "\n";
        return 1;
    }
    if (!refcodes.empty() && !readFile(refcodes, options.referenceCodes))
        std::cerr << "telworn-import: cannot read the reference-code file " << refcodes
                  << (errno ? std::string(": ") + std::strerror(errno) : "") << "; no journal codes\n";
    if (!names.empty() && !readFile(names, options.standardNames))
        std::cerr << "telworn-import: cannot read the standard-name file " << names
                  << (errno ? std::string(": ") + std::strerror(errno) : "") << "; names not checked\n";
    if (!minerals.empty() && !readFile(minerals, options.minerals))
        std::cerr << "telworn-import: cannot read the standard mineral file " << minerals
                  << (errno ? std::string(": ") + std::strerror(errno) : "") << "; no mineral groups\n";
    const telworn::import::ImportResult r = telworn::import::importCif(cif, cifFile == "-" ? "stdin" : cifFile, options);
    for (const std::string& m : r.messages) std::cerr << m << "\n";
    std::cout << r.deck;
    return r.status;
}

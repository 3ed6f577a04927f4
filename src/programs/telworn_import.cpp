// telworn-import: a data file for telworn from a CIF, written to standard output.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>

#include "import/cif_import.hpp"

namespace {

constexpr const char* kUsage =
    "usage: telworn-import [--run zam|qx|numerical] [--id ID] [--radiation CODE] [--two-theta-max DEG]\n"
    "                      [--form-page] [--refcodes FILE] [--names FILE] [--minerals FILE]\n"
    "                      [--block NAME | --all-blocks] FILE.cif > DECK.dat\n"
    "  radiation codes: CuKa1 (default), CoKa1, CrKa1, FeKa1, MoKa1, AgKa1\n";

// An auxiliary file (refcodes.dat, zam_names.dat, minerals.dat): an installed program's
// (PREFIX/bin -> PREFIX/share/telworn), else the one of the source tree it was built from.
std::string defaultFile(const char* name) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path installed = self.parent_path().parent_path() / "share" / "telworn" / name;
        if (std::filesystem::is_regular_file(installed, ec)) return installed.string();
    }
    return std::string(TELWORN_DATA_DIR) + "/" + name;
}

bool readFile(const std::string& name, std::string& contents) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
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
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "telworn-import: " << a << " needs a value\n" << kUsage;
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--run") {
            options.run = value();
            if (options.run != "zam" && options.run != "qx" && options.run != "numerical") {
                std::cerr << "telworn-import: --run is zam, qx or numerical\n";
                return 2;
            }
        } else if (a == "--id") {
            options.id = value();
        } else if (a == "--radiation") {
            options.radiation = value();
            if (telworn::import::radiationWavelength(options.radiation) <= 0) {
                std::cerr << "telworn-import: unknown radiation " << options.radiation << "\n" << kUsage;
                return 2;
            }
        } else if (a == "--two-theta-max") {
            const std::string v = value();
            char* end = nullptr;
            options.twoThetaMax = std::strtod(v.c_str(), &end);
            options.twoThetaMaxGiven = true;
            if (end == v.c_str() || *end != '\0' || !(options.twoThetaMax > 0 && options.twoThetaMax < 180)) {
                std::cerr << "telworn-import: --two-theta-max is a number of degrees between 0 and 180\n";
                return 2;
            }
        } else if (a == "--form-page") {
            options.formPage = true;
        } else if (a == "--refcodes") {
            refcodes = value();
        } else if (a == "--names") {
            names = value();
        } else if (a == "--minerals") {
            minerals = value();
        } else if (a == "--block") {
            options.block = value();
        } else if (a == "--all-blocks") {
            options.allBlocks = true;
        } else if (a.size() > 1 && a[0] == '-') {
            std::cerr << "telworn-import: unknown option " << a << "\n" << kUsage;
            return 2;
        } else if (cifFile.empty()) {
            cifFile = a;
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if (cifFile.empty() || (options.allBlocks && !options.block.empty())) {
        std::cerr << kUsage;
        return 2;
    }
    std::string cif;
    if (!readFile(cifFile, cif)) {
        std::cerr << "telworn-import: cannot read " << cifFile << "\n";
        return 1;
    }
    if (!refcodes.empty() && !readFile(refcodes, options.referenceCodes))
        std::cerr << "telworn-import: cannot read the reference-code file " << refcodes << "; no journal codes\n";
    if (!names.empty() && !readFile(names, options.standardNames))
        std::cerr << "telworn-import: cannot read the standard-name file " << names << "; names not checked\n";
    if (!minerals.empty() && !readFile(minerals, options.minerals))
        std::cerr << "telworn-import: cannot read the standard mineral file " << minerals << "; no mineral groups\n";
    const telworn::import::ImportResult r = telworn::import::importCif(cif, cifFile, options);
    for (const std::string& m : r.messages) std::cerr << m << "\n";
    std::cout << r.deck;
    return r.status;
}

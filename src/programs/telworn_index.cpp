// telworn-index: finds the unit cell of a powder pattern (a deck or a list of lines) and writes
// the deck with the cell filled in.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.hpp"
#include "driver/setup.hpp"
#include "indexing/indexing.hpp"

namespace {

constexpr const char* kUsage =
    "usage: telworn-index [--json FILE] [--deck] [--two-theta] [--wavelength W] [--max-volume V]\n"
    "                     [--systems LIST] [--time-limit S] [--vld FILE] INPUT\n"
    "       telworn-index --help | --version\n"
    "\n"
    "Finds unit cells that index the observed lines of INPUT, a deck (control card first; its\n"
    "lines and wavelength are used) or a plain list, one line a row: d in angstroms (2-theta in\n"
    "degrees with --two-theta) and optionally a relative intensity. The solutions, best first,\n"
    "are printed as a table.\n"
    "\n"
    "  --json FILE      the solutions as JSON (schema/telworn-index.schema.json)\n"
    "  --deck           write the deck of the best solution to standard output (the table goes\n"
    "                   to standard error): the input deck with the cell, its esds, the space\n"
    "                   group (when it had none) and the crystal-system code filled in\n"
    "  --two-theta      the list gives 2-theta in degrees\n"
    "  --wavelength W   angstroms, for a list (default 1.5405981, Cu Ka1)\n"
    "  --max-volume V   largest primitive cell volume tried (default: from the data)\n"
    "  --systems LIST   crystal-system codes searched, of C H R T O M A (default all)\n"
    "  --time-limit S   seconds; the best cells found by then are reported (default 120)\n"
    "  --vld FILE       the file-name list of the auxiliary files (default TELWORNF.VLD here,\n"
    "                   else the installed one)\n"
    "\n"
    "Exit status: 0 a cell was found; 1 the input cannot be indexed (the message says why);\n"
    "2 wrong command line.\n";

int fail(const std::string& why) {
    std::cerr << "telworn-index: " << why << '\n';
    return 1;
}

bool number(const std::string& s, double& v) {
    try {
        std::size_t used = 0;
        v = std::stod(s, &used);
        return used == s.size();
    } catch (const std::exception&) {
        return false;
    }
}

const char* systemName(char c) {
    switch (c) {
        case 'C': return "cubic";
        case 'H': return "hexagonal";
        case 'R': return "rhombohedral";
        case 'T': return "tetragonal";
        case 'O': return "orthorhombic";
        case 'M': return "monoclinic";
        default: return "triclinic";
    }
}

void writeTable(std::ostream& out, const telworn::indexing::Result& r) {
    char line[256];
    std::snprintf(line, sizeof line, "%3s %-12s %-3s %9s %9s %9s %8s %8s %8s %10s %7s %7s %6s %7s %s\n", "#", "system", "lat",
                  "a", "b", "c", "alpha", "beta", "gamma", "volume", "M(N)", "F(N)", "zero", "M0(N)", "indexed/unindexed");
    out << line;
    int k = 0;
    for (const auto& s : r.solutions) {
        std::snprintf(line, sizeof line, "%3d %-12s %-3c %9.5f %9.5f %9.5f %8.3f %8.3f %8.3f %10.2f %7.1f %7.1f %6.3f %7.1f %d/%d\n",
                      ++k, systemName(s.system), s.lattice, s.cell[0], s.cell[1], s.cell[2], s.cell[3], s.cell[4],
                      s.cell[5], s.volume, s.M20, s.FN, s.zeroShift, s.correctedM20, s.indexed, s.unindexed);
        out << line;
    }
    if (r.timedOut) out << "(the time limit stopped the search: the best cells found by then)\n";
}

std::string jsonNumber(double v) {
    char b[48];
    std::snprintf(b, sizeof b, "%.8g", v);
    return b;
}

void writeJson(std::ostream& out, const telworn::indexing::Result& r) {
    out << "{\n  \"timed_out\": " << (r.timedOut ? "true" : "false") << ",\n  \"solutions\": [";
    bool first = true;
    for (const auto& s : r.solutions) {
        out << (first ? "\n" : ",\n") << "    {\"system\": \"" << systemName(s.system) << "\", \"system_code\": \""
            << s.system << "\", \"lattice\": \"" << s.lattice << "\", \"space_group\": \"" << s.spaceGroup
            << "\",\n     \"cell\": [";
        for (std::size_t i = 0; i < 6; ++i) out << (i ? ", " : "") << jsonNumber(s.cell[i]);
        out << "],\n     \"esd\": [";
        for (std::size_t i = 0; i < 6; ++i) out << (i ? ", " : "") << jsonNumber(s.esd[i]);
        out << "],\n     \"reduced_cell\": [";
        for (std::size_t i = 0; i < 6; ++i) out << (i ? ", " : "") << jsonNumber(s.reduced[i]);
        out << "],\n     \"volume\": " << jsonNumber(s.volume) << ", \"M20\": " << jsonNumber(s.M20)
            << ", \"M_N\": " << s.MN << ", \"FN\": " << jsonNumber(s.FN) << ", \"F_N\": " << s.FNN
            << ", \"zero_shift\": " << jsonNumber(s.zeroShift)
            << ", \"M20_zero_corrected\": " << jsonNumber(s.correctedM20) << ",\n     \"indexed\": " << s.indexed
            << ", \"unindexed\": " << s.unindexed << ", \"unindexed_lines\": [";
        for (std::size_t i = 0; i < s.unindexedLines.size(); ++i) out << (i ? ", " : "") << jsonNumber(s.unindexedLines[i]);
        out << "]}";
        first = false;
    }
    out << (first ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::string input, jsonPath, listPath;
    bool deckOut = false, twoTheta = false;
    telworn::indexing::Options options;
    telworn::cli::CommandLine cli("telworn-index", kUsage, TELWORN_VERSION);
    CLI::App& app = cli.app();
    const CLI::Validator fileName = telworn::cli::CommandLine::nonEmpty("a file name");
    const CLI::Validator positive(
        [](std::string& v) {
            double x = 0;
            return number(v, x) && x > 0 ? "" : "needs a positive number";
        },
        "");
    app.add_option("--json", jsonPath)->check(fileName);
    app.add_option("--vld", listPath)->check(fileName);
    app.add_flag("--deck", deckOut);
    app.add_flag("--two-theta", twoTheta);
    app.add_option("--wavelength", options.wavelength)->check(positive);
    app.add_option("--max-volume", options.maxVolume)->check(positive);
    app.add_option("--time-limit", options.timeLimit)->check(positive);
    app.add_option("--systems", options.systems)
        ->check(CLI::Validator(
            [](std::string& v) {
                return !v.empty() && v.find_first_not_of("CHRTOMA") == std::string::npos ? ""
                                                                                        : "takes letters of C H R T O M A";
            },
            ""));
    app.add_option("INPUT", input);
    if (const std::optional<int> end = cli.parse(argc, argv)) return *end;
    if (input.empty()) return cli.wrong("no input");
    if (listPath.empty()) {
        listPath = telworn::kFileNameList;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(listPath, ec)) {
            const std::string installed = telworn::installedFileNameList();
            if (!installed.empty()) listPath = installed;
        }
    }
    options.auxiliary = std::make_shared<const telworn::Auxiliary>(listPath);
    if (!options.auxiliary->listFound()) return fail("cannot read the file-name list " + listPath);
    if (!options.auxiliary->records(telworn::kExtinctions))
        return fail("cannot read the extinction file " + options.auxiliary->names()[telworn::kExtinctions] +
                    " named in " + listPath);
    // Through the run's reader: a folder, a FIFO or a device is refused rather than waited on.
    const std::optional<std::string> read = telworn::readRegularFile(input);
    if (!read) return fail("cannot read " + input);
    const std::string& text = *read;

    telworn::indexing::DeckLines lines;
    if (telworn::indexing::looksLikeDeck(text)) {
        lines = telworn::indexing::linesOfDeck(text, options.auxiliary);
        options.deck = text;
        options.wavelength = lines.wavelength;
    } else {
        lines = telworn::indexing::linesOfList(text, twoTheta, options.wavelength);
    }
    if (!lines.error.empty()) return fail(input + ": " + lines.error);

    const bool terminal = isatty(STDERR_FILENO) != 0;
    const auto start = std::chrono::steady_clock::now();
    if (terminal)
        options.progress = [&](std::string_view what) {
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::fprintf(stderr, "\r\033[Ktelworn-index: %.*s (%.1f s)", static_cast<int>(what.size()), what.data(), s);
            std::fflush(stderr);
        };
    const telworn::indexing::Result result = telworn::indexing::index(lines.lines, options);
    if (terminal) std::fprintf(stderr, "\r\033[K");
    if (!result.error.empty()) return fail(input + ": " + result.error);

    std::ostream& table = deckOut ? std::cerr : std::cout;
    writeTable(table, result);
    if (!jsonPath.empty()) {
        std::ofstream out(jsonPath, std::ios::binary | std::ios::trunc);
        if (out) writeJson(out, result);
        if (!out) return fail("cannot write " + jsonPath);
    }
    if (deckOut) std::cout << result.solutions.front().deck;
    return 0;
}

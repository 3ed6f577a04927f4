#include "fuzz/fuzz_entries.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "driver/job_driver.hpp"
#include "fortio/format.hpp"
#include "run/run.hpp"

namespace telworn::fuzz {

namespace {

namespace fs = std::filesystem;

constexpr const char* kFinalLine = "   $ $  DATA SET PROCESSED  $ $   Job Completed";
constexpr const char* kDataFile = "deck.dat";
// The auxiliary files by their line in the file-name list.
constexpr std::array<const char*, 5> kAuxiliaryFiles = {"zam_names.dat", "qx_names.dat", "refcodes.dat",
                                                        "extinction.dat", "minerals.dat"};

std::string readWhole(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("fuzzing: cannot read " + p.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Field `first`.. (5 columns) of a control card as an integer; 0 when blank or unreadable.
int controlField(const std::string& deck, std::size_t first) {
    if (deck.size() < first + 4) return 0;
    try {
        return std::stoi(deck.substr(first - 1, 5));
    } catch (const std::exception&) {
        return 0;
    }
}

// Whether a deck's control card has the run open auxiliary file `k` (its line in the list).
bool opens(const std::string& deck, std::size_t k) {
    const int IJOB = controlField(deck, 1), INCODN = controlField(deck, 6), IWHO = controlField(deck, 16);
    switch (k) {
        case 0: return IJOB == 1 && IWHO == 2;
        case 1: return IJOB == 1 && IWHO == 1;
        case 2: return INCODN == 1;
        case 3: return true;
        default: return IJOB == 1 && IWHO == 2;
    }
}

// What every run starts from, read once per process: the shipped auxiliary files under the names
// the file-name list gives them, and the example decks.
struct Shipped {
    MemoryFolder folder;
    std::vector<std::string> decks;
    std::array<std::vector<std::size_t>, 5> decksOpening;  // per auxiliary file

    Shipped() {
        const fs::path source(TELWORN_SOURCE_DIR);
        std::string list;
        for (const char* name : kAuxiliaryFiles) {
            folder.inputs[name] = readWhole(source / "data" / name);
            list += std::string(name) + "\n";
        }
        folder.inputs["TELWORNF.VLD"] = list;
        std::vector<fs::path> paths;
        for (const fs::directory_entry& e : fs::directory_iterator(source / "examples"))
            if (e.path().extension() == ".dat") paths.push_back(e.path());
        std::sort(paths.begin(), paths.end());
        for (const fs::path& p : paths) decks.push_back(readWhole(p));
        for (std::size_t k = 0; k < kAuxiliaryFiles.size(); ++k)
            for (std::size_t d = 0; d < decks.size(); ++d)
                if (opens(decks[d], k)) decksOpening[k].push_back(d);
    }
};

const Shipped& shipped() {
    static const Shipped s;
    return s;
}

// The whole job in memory, as the program runs it; what went wrong, or nothing.
std::string runWhole(const MemoryFolder& folder) {
    try {
        std::ostringstream out;
        std::istringstream answers;
        Console console(out, answers, false);
        Run run(console, Clock::fixed(946684800), {kDataFile});
        run.files.memory = &folder;
        const int status = runDriver(run);
        if (status != kEvaluated && status != kNotEvaluated) return "exit status " + std::to_string(status);
        const std::vector<std::string>& shown = console.records();
        if (shown.empty() || shown.back() != kFinalLine) return "the console does not end with the final line";
        return "";
    } catch (const std::exception& e) {
        return std::string("exception escaped the run: ") + e.what();
    }
}

}  // namespace

std::string wholeRunOnDeck(std::string_view bytes) {
    MemoryFolder folder = shipped().folder;
    folder.inputs[kDataFile] = std::string(bytes);
    return runWhole(folder);
}

std::string wholeRunOnAuxiliaryFile(std::string_view bytes) {
    if (bytes.empty()) return "";
    const Shipped& s = shipped();
    const auto choice = static_cast<unsigned char>(bytes[0]);
    const std::size_t k = choice % kAuxiliaryFiles.size();
    const std::vector<std::size_t>& decks = s.decksOpening[k];
    if (decks.empty()) return std::string("no example deck opens ") + kAuxiliaryFiles[k];
    MemoryFolder folder = s.folder;
    folder.inputs[kDataFile] = s.decks[decks[choice / kAuxiliaryFiles.size() % decks.size()]];
    folder.inputs[kAuxiliaryFiles[k]] = std::string(bytes.substr(1));
    return runWhole(folder);
}

std::string layoutAndRecord(std::string_view bytes) {
    const std::size_t end = bytes.find('\n');
    const std::string_view layoutText = bytes.substr(0, end);
    std::vector<std::string> records;
    for (std::size_t start = end; start != std::string_view::npos && start < bytes.size();) {
        const std::size_t next = bytes.find('\n', start + 1);
        records.emplace_back(bytes.substr(start + 1, next == std::string_view::npos ? next : next - start - 1));
        start = next;
    }
    try {
        const fortio::RuntimeFormat layout(layoutText);
        // One target of the right kind per descriptor; the values read are then written back.
        const std::vector<fortio::DataSlot> slots = layout.dataSlots();
        std::vector<int32_t> integers(slots.size());
        std::vector<float> reals(slots.size());
        std::unique_ptr<bool[]> logicals(new bool[slots.size()]());
        std::vector<std::string> texts(slots.size());
        std::vector<fortio::Target> targets;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            switch (slots[i].code) {
                case 'I': targets.emplace_back(&integers[i]); break;
                case 'F':
                case 'E': targets.emplace_back(&reals[i]); break;
                case 'L': targets.emplace_back(&logicals[i]); break;
                default: targets.emplace_back(&texts[i]);
            }
        }
        try {
            const fortio::ReadResult r = layout.read(records, targets);
            if (!r && (r.item < 1 || static_cast<std::size_t>(r.item) > slots.size() || r.column < 1))
                return "read error at item " + std::to_string(r.item) + " column " + std::to_string(r.column) +
                       " of " + std::to_string(slots.size());
        } catch (const fortio::FormatError&) {
            // A layout with a literal is not read; it is still written.
        }
        fortio::Items items;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            switch (slots[i].code) {
                case 'I': items.emplace_back(integers[i]); break;
                case 'F':
                case 'E': items.emplace_back(reals[i]); break;
                case 'L': items.emplace_back(logicals[i]); break;
                default: items.emplace_back(texts[i]);
            }
        }
        (void)layout.write(items);
    } catch (const fortio::FormatError&) {
        // A layout that does not parse: refused with a message.
    } catch (const std::exception& e) {
        return std::string("exception from the layout: ") + e.what();
    }
    return "";
}

}  // namespace telworn::fuzz

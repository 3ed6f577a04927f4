// telworn-fmt: renders a layout with items, or reads a record with a layout, from the command
// line; a window on the formatted-record layer for checking a layout by hand.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.hpp"
#include "fortio/format.hpp"

namespace {

constexpr const char* kUsage =
    "usage: telworn-fmt LAYOUT [ITEM...]\n"
    "       telworn-fmt --read LAYOUT RECORD [RECORD...]\n"
    "       telworn-fmt --help | --version\n"
    "\n"
    "Renders the layout with the items and prints the records, one per line; a layout ending\n"
    "in '$' leaves its last record without a line end. Each item is converted by the descriptor\n"
    "it meets: I an integer, F and E a real, A the text as given, L T or F.\n"
    "\n"
    "--read reads the record(s) with the layout (numeric blanks are zeros) and prints one value\n"
    "per data descriptor: integers, reals as %.9g, texts between bars, logicals as T or F.\n"
    "A without a width reads one character. After the layout every argument is an item or a\n"
    "record, also one that starts with '-'; '--' before the layout ends the options.\n"
    "\n"
    "Exit status: 0 done, 1 a field could not be read, 2 a bad command line or layout.\n";

struct UsageError {
    std::string message;
};

int32_t toInteger(const std::string& text, int n) {
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        throw UsageError{"item " + std::to_string(n) + " \"" + text + "\" is not an integer"};
    return static_cast<int32_t>(v);
}

float toReal(const std::string& text, int n) {
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    if (text.empty() || *end != '\0') throw UsageError{"item " + std::to_string(n) + " \"" + text + "\" is not a real"};
    return v;
}

bool toLogical(const std::string& text, int n) {
    if (text == "T" || text == "t") return true;
    if (text == "F" || text == "f") return false;
    throw UsageError{"item " + std::to_string(n) + " \"" + text + "\" is not T or F"};
}

int render(const std::string& layoutText, const std::vector<std::string>& args) {
    const fortio::RuntimeFormat layout(layoutText);
    const std::vector<fortio::DataSlot> slots = layout.dataSlots(args.size());
    fortio::Items items;
    items.reserve(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        switch (slots[i].code) {
        case 'I': items.emplace_back(toInteger(args[i], n)); break;
        case 'F':
        case 'E': items.emplace_back(toReal(args[i], n)); break;
        case 'L': items.emplace_back(toLogical(args[i], n)); break;
        default: items.emplace_back(args[i]); break;
        }
    }
    const fortio::Output out = layout.write(items);
    for (std::size_t r = 0; r < out.records.size(); ++r) {
        std::fwrite(out.records[r].data(), 1, out.records[r].size(), stdout);
        if (r + 1 < out.records.size() || !out.openEnd) std::fputc('\n', stdout);
    }
    return 0;
}

int readRecords(const std::string& layoutText, const std::vector<std::string>& records) {
    const fortio::RuntimeFormat layout(layoutText);
    const std::vector<fortio::DataSlot> slots = layout.dataSlots();
    // One target per data descriptor, typed by it.
    std::vector<int32_t> ints(slots.size());
    std::vector<float> reals(slots.size());
    std::unique_ptr<bool[]> logicals(new bool[slots.size()]());  // vector<bool> has no addresses
    std::vector<std::string> texts(slots.size());
    std::vector<char> chars(slots.size());
    std::vector<fortio::Target> targets;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        switch (slots[i].code) {
        case 'I': targets.emplace_back(&ints[i]); break;
        case 'F':
        case 'E': targets.emplace_back(&reals[i]); break;
        case 'L': targets.emplace_back(&logicals[i]); break;
        default:
            if (slots[i].width > 0)
                targets.emplace_back(&texts[i]);
            else
                targets.emplace_back(&chars[i]);
            break;
        }
    }
    const fortio::ReadResult r = layout.read(records, targets);
    if (!r) {
        std::printf("read error\n");
        std::fprintf(stderr, "telworn-fmt: item %d, column %d: %s\n", r.item, r.column, r.message.c_str());
        return 1;
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        switch (slots[i].code) {
        case 'I': std::printf("%d\n", static_cast<int>(ints[i])); break;
        case 'F':
        case 'E': std::printf("%.9g\n", static_cast<double>(reals[i])); break;
        case 'L': std::printf("%c\n", logicals[i] ? 'T' : 'F'); break;
        default:
            if (slots[i].width > 0)
                std::printf("|%s|\n", texts[i].c_str());
            else
                std::printf("|%c|\n", chars[i]);
            break;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool read = false;
    std::vector<std::string> args;  // the layout, then the items or the records

    telworn::cli::CommandLine cli("telworn-fmt", kUsage, TELWORN_VERSION);
    CLI::App& app = cli.app();
    app.add_flag("--read", read);
    app.add_option("LAYOUT", args);
    app.positionals_at_end();
    if (const std::optional<int> end = cli.parse(argc, argv)) return *end;
    try {
        if (args.empty()) throw UsageError{"no layout given"};
        if (read) {
            if (args.size() < 2) throw UsageError{"--read needs a layout and a record"};
            return readRecords(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
        }
        return render(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
    } catch (const UsageError& e) {
        return cli.wrong(e.message);
    } catch (const fortio::FormatError& e) {
        std::fprintf(stderr, "telworn-fmt: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "telworn-fmt: %s\n", e.what());
        return 2;
    }
}

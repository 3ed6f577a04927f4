// The whole run against damaged input: the example decks and the shipped auxiliary files, damaged
// at random (deterministic seed), each evaluated in a child process with a time limit. Every run
// must end normally — exit status 0 or 1, the final console line written — and never with an
// exception, a sanitizer report, a signal or a hang. The table of fixtures below keeps one damaged
// input for every fault this driver found, so that each stays mended.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "driver/job_driver.hpp"
#include "support/test_support.hpp"

namespace telworn {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const fs::path kExamples = fs::path(TELWORN_SOURCE_DIR) / "examples";
const fs::path kData = fs::path(TELWORN_SOURCE_DIR) / "data";
// Seconds one run may take in the sanitizer build before it counts as a hang (a normal run takes
// well under a tenth of a second).
constexpr unsigned kTimeLimitSeconds = 10;
constexpr const char* kFinalLine = "  $ $  DATA SET PROCESSED  $ $   Job Completed";

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

std::string joined(const std::vector<std::string>& records, const std::string& end = "\n") {
    std::string text;
    for (const std::string& r : records) text += r + end;
    return text;
}

// The files of one run: the deck in run/, the auxiliary files in data/, named by run/TELWORNF.VLD
// as examples/ names them.
struct Inputs {
    std::string deck;  // the data file's contents
    std::vector<std::string> arguments{"deck.dat"};
    std::string nameList = "../data/zam_names.dat\n../data/qx_names.dat\n../data/refcodes.dat\n"
                           "../data/extinction.dat\n../data/minerals.dat\n";
    // Auxiliary files replaced for this run: name in data/ and contents.
    std::vector<std::pair<std::string, std::string>> auxiliary;
    // Names (relative to run/) made FIFOs for this run, with nothing at their other end.
    std::vector<std::string> fifos;
};

const char* const kAuxiliaryFiles[] = {"zam_names.dat", "qx_names.dat", "refcodes.dat", "extinction.dat",
                                       "minerals.dat"};

struct Outcome {
    bool normal = false;  // ended with status 0 or 1 and the final console line
    int status = -1;      // the exit status of a normal end
    std::string problem;  // what went wrong otherwise
    std::string shown;    // the console and then the report of a normal end
};

// A scratch tree in which runs are evaluated one after another.
class Bench {
public:
    Bench() {
        fs::create_directories(run_);
        fs::create_directories(data_);
        for (const char* f : kAuxiliaryFiles) pristine_.push_back(readFile(kData / f));
        restoreAuxiliary();
    }

    Outcome evaluate(const Inputs& in) {
        for (const auto& [name, text] : in.auxiliary) writeFile(data_ / name, text);
        writeFile(run_ / "TELWORNF.VLD", in.nameList);
        writeFile(run_ / "deck.dat", in.deck);
        fs::remove(run_ / "TELWORN.OUT");
        for (const std::string& f : in.fifos) {
            fs::remove(run_ / f);
            if (mkfifo((run_ / f).c_str(), 0600) != 0) return {false, -1, "no FIFO " + f, ""};
        }
        Outcome o = runIsolated(in.arguments);
        if (o.normal && fs::is_regular_file(run_ / "TELWORN.OUT")) o.shown += readFile(run_ / "TELWORN.OUT");
        for (const std::string& f : in.fifos) fs::remove(run_ / f);
        if (!in.auxiliary.empty()) restoreAuxiliary();
        return o;
    }

private:
    void restoreAuxiliary() {
        for (std::size_t i = 0; i < std::size(kAuxiliaryFiles); ++i) writeFile(data_ / kAuxiliaryFiles[i], pristine_[i]);
    }

    // Runs the whole job in a child process: a sanitizer report, a signal or the time limit ends
    // the child without its verdict, which the parent then reports with the child's stderr.
    Outcome runIsolated(const std::vector<std::string>& arguments) {
        const fs::path errorFile = root_ / "stderr.txt";
        int channel[2];
        if (pipe(channel) != 0) return {false, -1, "no pipe", ""};
        pid_t pid = fork();
        if (pid < 0) return {false, -1, "no fork", ""};
        if (pid == 0) {
            close(channel[0]);
            int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err >= 0) {
                dup2(err, 1);
                dup2(err, 2);
            }
            alarm(kTimeLimitSeconds);
            std::string verdict;
            try {
                std::ostringstream out;
                std::istringstream answers("");
                Console console(out, answers, false);
                Run run(console, Clock::fixed(946684800), arguments);
                run.files.directory = run_.string();
                const int status = runDriver(run);
                std::vector<std::string> shown = lines(out.str());
                while (!shown.empty() && shown.back().empty()) shown.pop_back();
                if (status != 0 && status != 1)
                    verdict = "exit status " + std::to_string(status);
                else if (shown.empty() || shown.back() != kFinalLine)
                    verdict = "the console does not end with the final line";
                else
                    verdict = "ok " + std::to_string(status) + "\n" + out.str();
            } catch (const std::exception& e) {
                verdict = std::string("exception escaped the run: ") + e.what();
            } catch (...) {
                verdict = "unknown exception escaped the run";
            }
            std::size_t done = 0;
            while (done < verdict.size()) {
                ssize_t n = write(channel[1], verdict.data() + done, verdict.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            _exit(0);
        }
        close(channel[1]);
        std::string verdict;
        char buffer[4096];
        for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) verdict.append(buffer, static_cast<std::size_t>(n));
        close(channel[0]);
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        if (verdict.rfind("ok ", 0) == 0 && WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0)
            return {true, std::atoi(verdict.c_str() + 3), "", verdict.substr(verdict.find('\n') + 1)};
        std::string problem = verdict.empty() ? "no verdict" : verdict;
        if (WIFSIGNALED(wstatus))
            problem += WTERMSIG(wstatus) == SIGALRM ? " (time limit: hang)" : " (signal " + std::to_string(WTERMSIG(wstatus)) + ")";
        else if (WIFEXITED(wstatus) && WEXITSTATUS(wstatus) != 0)
            problem += " (child exit " + std::to_string(WEXITSTATUS(wstatus)) + ")";
        std::string err = readFile(errorFile);
        if (err.size() > 6000) err = err.substr(0, 6000) + "...";
        return {false, -1, problem + "\n" + err, ""};
    }

    TempDir tmp_;
    fs::path root_ = tmp_.path;
    fs::path run_ = root_ / "run";
    fs::path data_ = root_ / "data";
    std::vector<std::string> pristine_;
};

// --- Damage ---------------------------------------------------------------------------------

// The example decks (without the auxiliary files the examples' name list names).
std::vector<std::string> exampleDecks() {
    std::vector<std::string> decks;
    for (const fs::directory_entry& e : fs::directory_iterator(kExamples))
        if (e.path().extension() == ".dat") decks.push_back(e.path().filename().string());
    std::sort(decks.begin(), decks.end());
    return decks;
}

// Card type code of a deck record (column 80), blank for a short record.
char typeOf(const std::string& record) { return record.size() >= 80 ? record[79] : ' '; }

// Stores `text` into columns first.. of a record, padding the record to reach them.
void put(std::string& record, int first, const std::string& text) {
    const std::size_t from = static_cast<std::size_t>(first - 1);
    if (record.size() < from + text.size()) record.resize(from + text.size(), ' ');
    record.replace(from, text.size(), text);
}

// Right-justifies `token` in a field of `width` columns (cut on the left when longer).
std::string inField(const std::string& token, int width) {
    const std::size_t w = static_cast<std::size_t>(width);
    if (token.size() >= w) return token.substr(token.size() - w);
    return std::string(w - token.size(), ' ') + token;
}

struct Field {
    char type;
    int first, width;
};

// The numeric fields of the card layouts (line cards: the three fields of each card).
const Field kNumericFields[] = {
    {'1', 1, 9},  {'1', 10, 9},  {'1', 19, 9},  {'1', 28, 8},  {'1', 36, 8},  {'1', 44, 8},  {'2', 1, 9},
    {'2', 10, 9}, {'2', 19, 9},  {'2', 28, 8},  {'2', 36, 8},  {'2', 44, 8},  {'3', 20, 6},  {'3', 30, 6},
    {'3', 38, 6}, {'F', 7, 9},   {'F', 33, 5},  {'F', 43, 5},  {'G', 17, 4},  {'G', 5, 6},   {'G', 12, 4},
    {'A', 3, 7},  {'H', 21, 27}, {'I', 1, 7},   {'I', 8, 3},   {'I', 12, 3},  {'I', 15, 3},  {'I', 18, 3},
    {'I', 24, 7}, {'I', 31, 3},  {'I', 47, 7},  {'I', 54, 3},  {'I', 58, 3},  {'I', 61, 3},
};

const char* const kNumericTokens[] = {
    "9999999.", "99999999", "-9999999", "1E38", "1.E+30", "0", "0.0", "-0", "-1", "-1.5", ".", "-",
    "+", "+-", "..", "ABC", "1.2.3", "180.", "0.", "180", "179.999", "90.0", "120.0", "60.", "1E-38",
    "0.00001", "3.4800", "999", "-99", "1 2", "*", "$", "1e5", "D", "12345678901", "0.001", "1000.",
};

const char* const kCrystalCodes = "AMOTHRCXQ1 *";

const char* const kGarbageSymbols[] = {
    "P", "P-", "Z-1", "R-3cXYZ", "P42/mnmq", "////////", "-1", "P21/c/c", "F d -3 m", "I41/\xE4md",
    "P6_3/mmc", "12", "A", "C2/c 1", "P 1", "Pbnm(", "XXXXXXXX", "?",
};

const char* const kStrayFormulaCharacters[] = {"(", ")", "((", "))", "!", "|", ".", ",", "9999", "0", "-",
                                               "+", "[", "]", "{", "}", "*", "/", "\xC3\xA9", "\xFF", "Xx",
                                               "Zz9", ".5", "(O", "H2O)", "||", "^", "Tr", "n", "x"};

const char kEditCharacters[] = "09.-+ AZaz*$?/()|!'\"\t,";

struct Damager {
    std::mt19937 rng;
    const std::vector<std::string>& realSymbols;  // symbols of the space-group table
    std::string description;

    Damager(unsigned seed, const std::vector<std::string>& symbols) : rng(seed), realSymbols(symbols) {}

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    template <class T, std::size_t N>
    const T& pickOf(const T (&table)[N]) {
        return table[static_cast<std::size_t>(pick(static_cast<int>(N)))];
    }
    bool chance(int percent) { return pick(100) < percent; }
    void note(const std::string& what) { description += (description.empty() ? "" : "; ") + what; }

    // A card of the deck (never the control card), preferring type `type`; -1 when the deck has none.
    int cardOfType(const std::vector<std::string>& deck, char type) {
        std::vector<int> found;
        for (std::size_t i = 1; i < deck.size(); ++i)
            if (typeOf(deck[i]) == type) found.push_back(static_cast<int>(i));
        return found.empty() ? -1 : found[static_cast<std::size_t>(pick(static_cast<int>(found.size())))];
    }
    int anyCard(const std::vector<std::string>& deck) {
        return deck.size() < 2 ? -1 : 1 + pick(static_cast<int>(deck.size()) - 1);
    }

    std::string highBytes() {
        const char* const kBytes[] = {"\xFF", "\x80", "\xC3\xA9", "\xE2\x82\xAC", "\xA0", "\x1B", "\x7F", "\xB0"};
        return pickOf(kBytes);
    }

    void damageDeck(std::vector<std::string>& deck) {
        const int kinds = 22;
        const int kind = pick(kinds);
        switch (kind) {
            case 0:
            case 1: {  // a numeric field
                const Field& f = pickOf(kNumericFields);
                int c = cardOfType(deck, f.type);
                if (c < 0) return damageDeck(deck);
                const std::string token = pickOf(kNumericTokens);
                put(deck[static_cast<std::size_t>(c)], f.first, inField(token, f.width));
                note("card " + std::to_string(c) + " type " + f.type + " columns " + std::to_string(f.first) +
                     "+" + std::to_string(f.width) + " = '" + token + "'");
                break;
            }
            case 2: {  // a column anywhere
                int c = anyCard(deck);
                if (c < 0) return;
                const int col = 1 + pick(80);
                const char ch = kEditCharacters[pick(static_cast<int>(sizeof kEditCharacters) - 1)];
                put(deck[static_cast<std::size_t>(c)], col, std::string(1, ch));
                note("card " + std::to_string(c) + " column " + std::to_string(col) + " = '" + ch + "'");
                break;
            }
            case 3: {  // the crystal-system code
                const char code = kCrystalCodes[pick(static_cast<int>(std::char_traits<char>::length(kCrystalCodes)))];
                if (chance(50)) {
                    for (std::size_t i = 1; i < deck.size(); ++i)
                        if (deck[i].size() >= 79) deck[i][78] = code;
                    note(std::string("column 79 of every card = '") + code + "'");
                } else {
                    int c = anyCard(deck);
                    if (c < 0) return;
                    put(deck[static_cast<std::size_t>(c)], 79, std::string(1, code));
                    note("card " + std::to_string(c) + " column 79 = '" + code + "'");
                }
                break;
            }
            case 4: {  // the space-group symbol
                int c = cardOfType(deck, '3');
                if (c < 0) return damageDeck(deck);
                std::string s = chance(50) ? realSymbols[static_cast<std::size_t>(pick(static_cast<int>(realSymbols.size())))]
                                           : std::string(pickOf(kGarbageSymbols));
                std::string padded = s.substr(0, 8);
                padded.resize(8, ' ');
                put(deck[static_cast<std::size_t>(c)], 1, padded);
                note("space group = '" + s + "'");
                break;
            }
            case 5: {  // a formula or a name with stray characters
                const char types[] = {'7', '8', '6', '5', '9', 'B', 'A'};
                const char t = types[pick(7)];
                int c = cardOfType(deck, t);
                if (c < 0) return damageDeck(deck);
                const std::string s = pickOf(kStrayFormulaCharacters);
                const int col = 1 + pick(std::max(1, 68 - static_cast<int>(s.size())));
                put(deck[static_cast<std::size_t>(c)], col, s);
                note(std::string("card type ") + t + " column " + std::to_string(col) + " = '" + s + "'");
                break;
            }
            case 6: {  // a line field: zero or negative d, extreme intensity, wild indices, odd flags
                int c = cardOfType(deck, 'I');
                if (c < 0) return damageDeck(deck);
                const int k = pick(3);
                const int base = 23 * k + 1;
                const char* const kD[] = {" 0.0000", "-1.0000", "  -0.01", "9999999", " 0.0001", "  0.000",
                                          "   .   ", "180.000", "0.77029", "1.0E+38", " 3.4800"};
                const char* const kI[] = {"999", "-99", "  0", " -1", "100", "  *", "1.5"};
                const char* const kH[] = {"-99", "999", "  0", " -1", " 99", "-10"};
                std::string& r = deck[static_cast<std::size_t>(c)];
                switch (pick(4)) {
                    case 0: put(r, base, pickOf(kD)); break;
                    case 1: put(r, base + 7, pickOf(kI)); break;
                    case 2:
                        put(r, base + 11, pickOf(kH));
                        put(r, base + 14, pickOf(kH));
                        put(r, base + 17, pickOf(kH));
                        break;
                    default: {
                        const char flags[] = "$CUE*MN+X?G9 ";
                        put(r, base + 10, std::string(1, flags[pick(13)]));
                        put(r, base + 20, std::string(1, flags[pick(13)]));
                        put(r, base + 22, std::string(1, flags[pick(13)]));
                    }
                }
                note("line card " + std::to_string(c) + " field " + std::to_string(k + 1) + " = '" + r.substr(static_cast<std::size_t>(base - 1), 23) + "'");
                break;
            }
            case 7: {  // swap two cards
                int a = anyCard(deck), b = anyCard(deck);
                if (a < 0) return;
                std::swap(deck[static_cast<std::size_t>(a)], deck[static_cast<std::size_t>(b)]);
                note("cards " + std::to_string(a) + " and " + std::to_string(b) + " swapped");
                break;
            }
            case 8: {  // duplicate a card (sometimes many times)
                int a = anyCard(deck);
                if (a < 0) return;
                const int times = chance(20) ? 1 + pick(250) : 1;
                deck.insert(deck.begin() + a, static_cast<std::size_t>(times), deck[static_cast<std::size_t>(a)]);
                note("card " + std::to_string(a) + " duplicated " + std::to_string(times) + " times");
                break;
            }
            case 9: {  // drop a card
                int a = anyCard(deck);
                if (a < 0) return;
                deck.erase(deck.begin() + a);
                note("card " + std::to_string(a) + " dropped");
                break;
            }
            case 10: {  // a record cut short, or the file cut
                int a = anyCard(deck);
                if (a < 0) return;
                if (chance(70)) {
                    const std::size_t len = static_cast<std::size_t>(pick(80));
                    deck[static_cast<std::size_t>(a)].resize(std::min(len, deck[static_cast<std::size_t>(a)].size()));
                    note("card " + std::to_string(a) + " cut to " + std::to_string(len) + " columns");
                } else {
                    deck.resize(static_cast<std::size_t>(a));
                    note("deck cut before card " + std::to_string(a));
                }
                break;
            }
            case 11: {  // bytes above 127, control characters
                int a = anyCard(deck);
                if (a < 0) return;
                const int col = 1 + pick(80);
                put(deck[static_cast<std::size_t>(a)], col, highBytes());
                note("card " + std::to_string(a) + " column " + std::to_string(col) + ": byte above 127");
                break;
            }
            case 12: {  // the control card
                const Field kControl[] = {{'0', 1, 5},  {'0', 6, 5},  {'0', 11, 5}, {'0', 16, 5}, {'0', 21, 5},
                                          {'0', 26, 5}, {'0', 31, 5}, {'0', 41, 5}, {'0', 46, 5}, {'0', 51, 5},
                                          {'0', 56, 5}, {'0', 61, 5}, {'0', 70, 1}, {'0', 75, 1}};
                const char* const kValues[] = {"0", "1", "2", "3", "4", "-1", "9", "99999", "-9999", "X", " ", "180", "360", "5"};
                if (deck.empty()) return;
                const Field& f = pickOf(kControl);
                const std::string v = pickOf(kValues);
                put(deck[0], f.first, inField(v, f.width));
                note("control card columns " + std::to_string(f.first) + "+" + std::to_string(f.width) + " = '" + v + "'");
                break;
            }
            case 13: {  // blank identifier and system, or a changed identifier
                int a = anyCard(deck);
                if (a < 0) return;
                put(deck[static_cast<std::size_t>(a)], 72, chance(50) ? std::string(8, ' ') : std::string("Z999999"));
                note("card " + std::to_string(a) + " identifier changed");
                break;
            }
            case 14: {  // a card of another type: the type code changed
                int a = anyCard(deck);
                if (a < 0) return;
                const char codes[] = "123456789ABCDEFGHIJLK+* x";
                const char t = codes[pick(25)];
                put(deck[static_cast<std::size_t>(a)], 80, std::string(1, t));
                note("card " + std::to_string(a) + " type = '" + t + "'");
                break;
            }
            case 15: {  // an overlong record, or an empty one
                int a = anyCard(deck);
                if (a < 0) return;
                if (chance(50)) {
                    deck[static_cast<std::size_t>(a)] += std::string(static_cast<std::size_t>(1 + pick(200)), 'Q');
                    note("card " + std::to_string(a) + " overlong");
                } else {
                    deck.insert(deck.begin() + a, "");
                    note("empty record before card " + std::to_string(a));
                }
                break;
            }
            case 16: {  // a whole cell of odd but readable numbers
                int c = cardOfType(deck, '1');
                if (c < 0) return damageDeck(deck);
                const char* const kEdges[] = {"0.1", "1.0", "2.5", "4.75870", "9.999", "50.", "99.99", "999.9",
                                              "0.001", "-5.0", "", "12.99290"};
                const char* const kAngles[] = {"", "90.", "60.", "120.", "109.47", "30.", "150.", "179.9", "180.",
                                               "0.", "0.1", "200.", "-90.", "89.99", "90.01", "119.99", "45.",
                                               "70.5288", "100.", "95."};
                std::string& r = deck[static_cast<std::size_t>(c)];
                std::string cell;
                for (int k = 0; k < 3; ++k) {
                    const std::string v = pickOf(kEdges);
                    put(r, 1 + 9 * k, inField(v, 9));
                    cell += v + " ";
                }
                for (int k = 0; k < 3; ++k) {
                    const std::string v = pickOf(kAngles);
                    put(r, 28 + 8 * k, inField(v, 8));
                    cell += v + " ";
                }
                note("cell = " + cell);
                break;
            }
            case 17: {  // odd standard deviations
                int c = cardOfType(deck, '2');
                if (c < 0) return damageDeck(deck);
                const char* const kEsds[] = {"0.", "-0.01", "99999.", "0.00001", "", "5.0", "1E10", "180."};
                std::string& r = deck[static_cast<std::size_t>(c)];
                for (int k = 0; k < 6; ++k) put(r, k < 3 ? 1 + 9 * k : 28 + 8 * (k - 3), inField(pickOf(kEsds), k < 3 ? 9 : 8));
                note("esd card = '" + r.substr(0, 51) + "'");
                break;
            }
            case 18: {  // the wavelength and the 2-theta limit
                int c = cardOfType(deck, 'F');
                const char* const kWaves[] = {"0.01", "0.1", "0.5", "10.", "99.9", "-1.54", "0.0", "0.709",
                                              "2.2897", "9999.99"};
                const char* const kLimits[] = {"180", "999", "1", "0", "-30", "179", "360", "99999"};
                const std::string w = pickOf(kWaves), t = pickOf(kLimits);
                if (c >= 0) put(deck[static_cast<std::size_t>(c)], 7, inField(w, 9));
                if (!deck.empty()) put(deck[0], 46, inField(t, 5));
                note("wavelength '" + w + "', ITHMX '" + t + "'");
                break;
            }
            case 19: {  // more than 200 lines
                int c = cardOfType(deck, 'I');
                if (c < 0) return damageDeck(deck);
                const int times = 60 + pick(60);
                deck.insert(deck.begin() + c, static_cast<std::size_t>(times), deck[static_cast<std::size_t>(c)]);
                if (chance(50))  // renumbered, so that the sequence check lets them through
                    for (std::size_t i = 1, n = 0; i < deck.size(); ++i)
                        if (typeOf(deck[i]) == 'I') put(deck[i], 70, inField(std::to_string(++n % 100), 2));
                note("line card " + std::to_string(c) + " repeated " + std::to_string(times) + " times");
                break;
            }
            case 20: {  // a plausible deck gone slightly wrong: cell scaled, lines moved, indices changed
                int c = cardOfType(deck, '1');
                if (c < 0) return damageDeck(deck);
                const double kFactors[] = {0.5, 0.9, 0.99, 1.01, 1.5, 2.0, 3.0};
                const double f = pickOf(kFactors);
                std::string& r = deck[static_cast<std::size_t>(c)];
                for (int k = 0; k < 3; ++k) {
                    const std::string old = r.substr(static_cast<std::size_t>(9 * k), 9);
                    if (old.find_first_not_of(' ') == std::string::npos || chance(30)) continue;
                    char text[32];
                    std::snprintf(text, sizeof text, "%9.5f", std::atof(old.c_str()) * f);
                    put(r, 1 + 9 * k, inField(text, 9));
                }
                for (std::size_t i = 1; i < deck.size(); ++i) {
                    if (typeOf(deck[i]) != 'I') continue;
                    for (int k = 0; k < 3; ++k) {
                        const int base = 23 * k + 1;
                        const std::string old = deck[i].substr(static_cast<std::size_t>(base - 1), 7);
                        if (old.find_first_not_of(' ') != std::string::npos && chance(50)) {
                            char text[32];
                            std::snprintf(text, sizeof text, "%7.4f",
                                          std::atof(old.c_str()) * (0.9 + 0.2 * pick(1000) / 1000.0));
                            put(deck[i], base, std::string(text).substr(0, 7));
                        }
                        if (chance(15))
                            for (int m = 0; m < 3; ++m) put(deck[i], base + 11 + 3 * m, inField(std::to_string(pick(25) - 12), 3));
                    }
                }
                if (!deck.empty() && chance(50)) put(deck[0], 75, chance(50) ? "1" : "0");
                if (!deck.empty() && chance(30)) put(deck[0], 70, std::string(1, static_cast<char>('0' + pick(10))));
                note("cell scaled by " + std::to_string(f) + ", lines moved");
                break;
            }
            default: {  // an extra card of a type the decks do not carry: H, A, 8, C, D, E, J, L
                const char types[] = {'H', 'A', '8', 'C', 'D', 'E', 'J', 'L', '4'};
                const char t = types[pick(9)];
                std::string body;
                if (t == 'H') {
                    for (int k = 0; k < 27; ++k) body += "0000000023469X-"[pick(15)];
                    body = std::string(20, ' ') + body + " " + std::string(1, "09X "[pick(4)]);
                } else if (t == 'A') {
                    const char* const kTypes[] = {"cF8  ", "tP6", "?? ", "mC40   E", "Zz-1.5", "aP999999", "hR10   E AB"};
                    body = pickOf(kTypes);
                } else if (t == '8') {
                    body = std::string(pickOf(kStrayFormulaCharacters)) + " Si O2 (Al2 O3)0.5 H2 O";
                } else {
                    body = "ZZ " + std::string(pickOf(kStrayFormulaCharacters)) + " 1.2 -3 999";
                }
                body.resize(67, ' ');
                if (t == '8') body += " E"; else body += "  ";
                const char* const kSeq = "1 ";
                body += std::string(" ") + kSeq[pick(2)];
                // Placed in the order of the type codes, before the first card of a later type.
                const std::string order = "123456789ABCDEFGHIJLK";
                std::size_t at = deck.size();
                for (std::size_t i = 1; i < deck.size(); ++i)
                    if (order.find(typeOf(deck[i])) != std::string::npos && order.find(typeOf(deck[i])) > order.find(t)) {
                        at = i;
                        break;
                    }
                std::string tail = at > 1 && deck[at - 1].size() >= 79 ? deck[at - 1].substr(71, 8) : std::string(8, ' ');
                deck.insert(deck.begin() + static_cast<std::ptrdiff_t>(at), body + tail + t);
                note(std::string("card ") + t + " inserted: '" + body + "'");
            }
        }
    }

    // Damages one auxiliary file, the file-name list or the command line.
    void damageSurroundings(Inputs& in) {
        switch (pick(7)) {
            case 0:
            case 1: {  // a name file
                const char* name = chance(50) ? "zam_names.dat" : "qx_names.dat";
                std::vector<std::string> r = lines(readFile(kData / name));
                switch (pick(5)) {
                    case 0: r.resize(static_cast<std::size_t>(pick(static_cast<int>(r.size())))); note(std::string(name) + " truncated"); break;
                    case 1: {
                        std::size_t i = static_cast<std::size_t>(pick(static_cast<int>(r.size())));
                        r[i].resize(static_cast<std::size_t>(pick(30)));
                        note(std::string(name) + " record cut");
                        break;
                    }
                    case 2: std::shuffle(r.begin(), r.end(), rng); note(std::string(name) + " out of order"); break;
                    case 3: {
                        std::size_t i = static_cast<std::size_t>(pick(static_cast<int>(r.size())));
                        put(r[i], 1 + pick(40), chance(50) ? highBytes() : std::string(50, 'W'));
                        note(std::string(name) + " record damaged");
                        break;
                    }
                    default: r.clear(); note(std::string(name) + " empty");
                }
                std::string text = joined(r);
                if (chance(20) && !text.empty()) text.pop_back();  // no final line end
                in.auxiliary.emplace_back(name, text);
                break;
            }
            case 2: {  // the mineral file: bad counts
                std::vector<std::string> r = lines(readFile(kData / "minerals.dat"));
                const char* const kCounts[] = {"99", "-1", "XX", " 0", "-9", "9 ", " 8", "**"};
                for (int n = 1 + pick(3); n > 0; --n) {
                    std::size_t i = static_cast<std::size_t>(pick(static_cast<int>(r.size())));
                    if (chance(70))
                        put(r[i], 28, pickOf(kCounts));
                    else
                        r[i].resize(static_cast<std::size_t>(pick(30)));
                }
                if (chance(30)) r.resize(static_cast<std::size_t>(pick(static_cast<int>(r.size()))));
                note("minerals.dat damaged");
                in.auxiliary.emplace_back("minerals.dat", joined(r));
                break;
            }
            case 3: {  // the extinction file: bad digits, short or missing records
                std::vector<std::string> r = lines(readFile(kData / "extinction.dat"));
                for (int n = 1 + pick(5); n > 0; --n) {
                    std::size_t i = static_cast<std::size_t>(pick(static_cast<int>(r.size())));
                    switch (pick(4)) {
                        case 0: put(r[i], 21 + pick(27), std::string(1, "X-.9 *"[pick(6)])); break;
                        case 1: r[i].resize(static_cast<std::size_t>(pick(80))); break;
                        case 2: put(r[i], 77, std::string(chance(50) ? "ABCD" : " 99X")); break;
                        default: r.erase(r.begin() + static_cast<std::ptrdiff_t>(i));
                    }
                }
                if (chance(15)) r.clear();
                note("extinction.dat damaged");
                in.auxiliary.emplace_back("extinction.dat", joined(r));
                break;
            }
            case 4: {  // the reference-code file
                std::vector<std::string> r = lines(readFile(kData / "refcodes.dat"));
                if (chance(50)) r.resize(static_cast<std::size_t>(pick(static_cast<int>(r.size()))));
                else put(r[static_cast<std::size_t>(pick(static_cast<int>(r.size())))], 1 + pick(6), highBytes());
                note("refcodes.dat damaged");
                in.auxiliary.emplace_back("refcodes.dat", joined(r, chance(50) ? "\r\n" : "\n"));
                break;
            }
            case 5: {  // the file-name list
                std::vector<std::string> r = lines(in.nameList);
                switch (pick(4)) {
                    case 0: r.resize(static_cast<std::size_t>(pick(5))); break;
                    case 1: r[static_cast<std::size_t>(pick(5))] = chance(50) ? "../data" : "nosuch.dat"; break;
                    case 2: r[static_cast<std::size_t>(pick(5))] = std::string(100, 'n'); break;
                    default: r[static_cast<std::size_t>(pick(5))] = ""; break;
                }
                note("file-name list damaged");
                in.nameList = joined(r);
                break;
            }
            default: {  // the command line
                const char* const kArguments[] = {"nosuch.dat", ".", "../data", "", "   ", "deck.dat   ",
                                                  "../run/deck.dat", "TELWORNF.VLD", "../data/minerals.dat"};
                const std::string a = pickOf(kArguments);
                in.arguments = {a};
                note("argument '" + a + "'");
            }
        }
    }
};

std::string describe(const std::string& deckName, const Damager& d, const Inputs& in) {
    std::string shown = in.deck.size() > 4000 ? in.deck.substr(0, 4000) + "..." : in.deck;
    return deckName + ": " + d.description + "\n--- deck ---\n" + shown;
}

// Hand-picked extremes of every kind of outside input, with the exit status each must give.
TEST(WholeRunFuzz, ExtremeInputsEndNormally) {
    const std::vector<std::string> corundum = lines(readFile(kExamples / "corundum.dat"));
    auto edited = [&](const std::function<void(std::vector<std::string>&)>& edit) {
        std::vector<std::string> d = corundum;
        edit(d);
        return joined(d);
    };
    auto linesOf = [](const char* name) { return lines(readFile(kData / name)); };
    struct Case {
        const char* name;
        Inputs in;
        int status;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, const std::string& deck, int status,
                   const std::function<void(Inputs&)>& more = nullptr) {
        Inputs in;
        in.deck = deck;
        if (more) more(in);
        cases.push_back({name, in, status});
    };
    add("deck ends before its end card", edited([](auto& d) { d.pop_back(); }), 1);
    add("empty data file", "", 1);
    add("control card only", corundum[0] + "\n", 1);
    add("control card of letters", edited([](auto& d) { d[0] = "IJOB INCODN IBK IWHO"; }), 1);
    add("NUL byte in a card", edited([](auto& d) { d[3][5] = '\0'; }), 1);
    add("binary garbage", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe\n\x80\x81", 16), 1);
    add("CRLF line ends and no final line end", [&] {
        std::string t = joined(corundum, "\r\n");
        t.resize(t.size() - 2);
        return t;
    }(), 0);
    add("250 line cards", edited([](auto& d) {
        auto at = d.begin() + 13;
        d.insert(at, 240, d[13]);
        int n = 0;
        for (std::string& r : d)
            if (typeOf(r) == 'I') put(r, 70, inField(std::to_string(++n % 100), 2));
    }), 0);
    add("every card of crystal system Q", edited([](auto& d) {
        for (std::size_t i = 1; i < d.size(); ++i) d[i][78] = 'Q';
    }), 0);
    add("cell of zeros and angles of 180", edited([](auto& d) {
        put(d[1], 1, "  0.00000  0.00000  0.00000180.0000180.0000180.0000");
    }), 0);
    add("huge cell and wavelength, 2-theta limit 180", edited([](auto& d) {
        put(d[1], 1, "9999999.9999999.9999999.");
        put(d[10], 7, "   99.999");
        put(d[0], 46, "  180");
    }), 0);
    // Regression: a blank name, or the name of a folder, opened as an empty file without a word.
    add("extinction file named by a folder", joined(corundum), 1, [](Inputs& in) {
        in.nameList = "../data/zam_names.dat\n../data/qx_names.dat\n../data/refcodes.dat\n../data\n../data/minerals.dat\n";
    });
    add("empty file-name list", joined(corundum), 1, [](Inputs& in) { in.nameList = ""; });
    add("name files truncated and out of order", joined(corundum), 0, [&](Inputs& in) {
        std::vector<std::string> zam = linesOf("zam_names.dat");
        std::reverse(zam.begin(), zam.end());
        zam.resize(zam.size() / 2);
        zam.back().resize(7);
        in.auxiliary = {{"zam_names.dat", joined(zam)}, {"qx_names.dat", ""}};
    });
    add("mineral file with bad counts", joined(corundum), 0, [&](Inputs& in) {
        std::vector<std::string> m = linesOf("minerals.dat");
        for (std::string& r : m)
            if (r.size() > 6 && r[0] != ' ') put(r, 28, r[0] < 'M' ? "99" : "-1");
        in.auxiliary = {{"minerals.dat", joined(m)}};
    });
    add("extinction file with bad digits and short records", joined(corundum), 0, [&](Inputs& in) {
        std::vector<std::string> e = linesOf("extinction.dat");
        for (std::size_t i = 0; i < e.size(); ++i) {
            if (i % 3 == 0) put(e[i], 21, "X-.9*");
            if (i % 7 == 0) e[i].resize(30);
        }
        in.auxiliary = {{"extinction.dat", joined(e)}};
    });
    add("data file named by a directory", joined(corundum), 1, [](Inputs& in) { in.arguments = {"../data"}; });
    add("data file that does not exist", joined(corundum), 1, [](Inputs& in) { in.arguments = {"nosuch.dat"}; });

    Bench bench;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = bench.evaluate(c.in);
        EXPECT_TRUE(o.normal) << o.problem;
        if (o.normal) {
            EXPECT_EQ(o.status, c.status);
        }
    }
}

// A name that is not a regular file (a FIFO with no writer, a device that never ends) is a missing
// file: its file message comes at once, where opening it would block or read forever. The child's
// time limit catches a run that waits.
TEST(WholeRunFuzz, FifosAndDevicesAreMissingFiles) {
    const std::string corundum = readFile(kExamples / "corundum.dat");
    const std::string names = "../data/zam_names.dat\n../data/qx_names.dat\n../data/refcodes.dat\n";
    struct Case {
        const char* name;
        std::function<void(Inputs&)> edit;
        const char* message;  // in the console or the report
    };
    const Case cases[] = {
        {"file-name list", [](Inputs& in) { in.fifos = {"TELWORNF.VLD"}; }, "DATA SOURCE FILE NAMES    <TELWORNF.VLD>"},
        {"data file", [](Inputs& in) { in.fifos = {"deck.fifo"}; in.arguments = {"deck.fifo"}; },
         "INPUT DATA File to UNIT   1 EXECUTION STOPPED **"},
        {"data file a device", [](Inputs& in) { in.arguments = {"/dev/zero"}; }, "INPUT DATA File to UNIT   1"},
        {"extinction file", [&](Inputs& in) {
             in.fifos = {"extinction.fifo"};
             in.nameList = names + "extinction.fifo\n../data/minerals.dat\n";
         }, "EXTINCTION File to UNIT  14 EXECUTION STOPPED **"},
        {"extinction file a device", [&](Inputs& in) { in.nameList = names + "/dev/zero\n../data/minerals.dat\n"; },
         "EXTINCTION File to UNIT  14"},
        {"mineral file", [&](Inputs& in) {
             in.fifos = {"minerals.fifo"};
             in.nameList = names + "../data/extinction.dat\nminerals.fifo\n";
         }, "STANDARD MINERAL File to UNIT  20"},
        {"data-bank output", [](Inputs& in) { in.fifos = {"DATAFILE.OUT"}; }, "DATA BASE output File to UNIT  15"},
        {"report", [](Inputs& in) { in.fifos = {"TELWORN.OUT"}; }, "CANNOT CREATE TELWORN.OUT"},
    };
    Bench bench;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Inputs in;
        in.deck = corundum;
        c.edit(in);
        const auto start = std::chrono::steady_clock::now();
        Outcome o = bench.evaluate(in);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_TRUE(o.normal) << o.problem;
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.shown.find(c.message), std::string::npos) << o.shown;
        EXPECT_LT(seconds, 2.0);
    }
}

TEST(WholeRunFuzz, DamagedDecksAndFilesEndNormally) {
    // TELWORN_FUZZ_RUNS and TELWORN_FUZZ_SEED widen a search by hand; the suite runs the default.
    const char* runsText = std::getenv("TELWORN_FUZZ_RUNS");
    const char* seedText = std::getenv("TELWORN_FUZZ_SEED");
    const int runs = runsText ? std::atoi(runsText) : 600;
    const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 19900712u;

    const std::vector<std::string> decks = exampleDecks();
    ASSERT_GE(decks.size(), 10u);
    std::vector<std::vector<std::string>> originals;
    for (const std::string& d : decks) originals.push_back(lines(readFile(kExamples / d)));

    // The symbols of the space-group table, as the extinction file names its records.
    std::vector<std::string> symbols;
    for (const std::string& r : lines(readFile(kData / "extinction.dat"))) {
        std::string sym = r.substr(0, 8);
        sym.erase(sym.find_last_not_of(' ') + 1);
        if (!sym.empty()) symbols.push_back(sym);
    }

    Bench bench;
    int failures = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs && failures < 10; ++i) {
        Damager d(seed + static_cast<unsigned>(i), symbols);
        const std::size_t which = static_cast<std::size_t>(d.pick(static_cast<int>(decks.size())));
        std::vector<std::string> deck = originals[which];
        Inputs in;
        for (int n = 1 + d.pick(3); n > 0; --n) d.damageDeck(deck);
        if (d.chance(25)) d.damageSurroundings(in);
        const bool crlf = d.chance(10);
        if (crlf) d.note("CRLF");
        in.deck = joined(deck, crlf ? "\r\n" : "\n");
        if (d.chance(5) && !in.deck.empty()) {
            in.deck.pop_back();
            d.note("no final line end");
        }
        Outcome o = bench.evaluate(in);
        if (!o.normal) {
            ++failures;
            ADD_FAILURE() << "run " << i << " (seed " << seed + static_cast<unsigned>(i) << ") " << o.problem << "\n"
                          << describe(decks[which], d, in);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RecordProperty("seconds", std::to_string(seconds));
    std::cout << "[ fuzz     ] " << runs << " runs in " << seconds << " s\n";
}

}  // namespace
}  // namespace telworn

#include "driver/many_decks.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <filesystem>
#include <sstream>

#include "driver/job_driver.hpp"

namespace telworn {

namespace {

// A file's name without its folder and its extension ("deck" for a name of only an extension).
std::string stemOf(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    const std::string::size_type dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name.empty() || name == "." || name == ".." ? "deck" : name;
}

// Makes a deck's folder with one call and no look before it: a look in a folder that other
// processes fill at the same time waits behind each of their creations. A folder that is there
// already is taken as it is.
bool makeFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0777) == 0) return true;
    struct stat st {};
    if (errno == EEXIST) return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    std::error_code ec;
    return std::filesystem::create_directories(folder, ec);
}

// Writes `bytes` as the file `path` (created or emptied) in one call; empty when written, else
// what failed ("cannot create NAME: reason", "cannot write NAME: reason"). The open does not wait
// for a reader of a FIFO of that name.
std::string writeWholeFile(const std::string& path, std::string_view name, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return "cannot create " + std::string(name) + ": " + std::strerror(errno);
    int error = 0;
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            // A FIFO that is read: written blocking, as any file.
            const int flags = ::fcntl(fd, F_GETFL);
            if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
                error = errno;
                break;
            }
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            error = n < 0 ? errno : EIO;
            break;
        }
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    return error == 0 ? std::string() : "cannot write " + std::string(name) + ": " + std::strerror(error);
}

}  // namespace

std::vector<DeckRange> deckRanges(std::string_view text) {
    std::vector<DeckRange> decks;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view record = text.substr(start, end - start);
        std::string_view bare = record.substr(0, record.size() - (record.back() == '\n' ? 1 : 0));
        if (!bare.empty() && bare.back() == '\r') bare.remove_suffix(1);
        if (decks.empty() || isControlCard(bare)) decks.push_back({start, 0});
        decks.back().bytes += record.size();
        start = end;
    }
    if (decks.empty()) decks.push_back({0, 0});
    return decks;
}

std::vector<std::string> splitDecks(std::string_view text) {
    std::vector<std::string> decks;
    for (const DeckRange& r : deckRanges(text)) decks.emplace_back(text.substr(r.first, r.bytes));
    return decks;
}

std::vector<Deck> decksOfFiles(const std::vector<std::string>& paths) {
    std::set<std::string> taken;
    return decksOfFiles(paths, taken);
}

std::vector<Deck> decksOfFiles(const std::vector<std::string>& paths, std::set<std::string>& taken) {
    std::vector<Deck> decks;
    auto add = [&](std::string name, const std::string& path, std::optional<std::string> text) {
        const std::string base = name;
        for (int n = 2; taken.count(name); ++n) name = base + "." + std::to_string(n);
        taken.insert(name);
        decks.push_back({std::move(name), path, std::move(text)});
    };
    for (const std::string& path : paths) {
        const std::string stem = stemOf(path);
        std::optional<std::string> text = readRegularFile(path);
        if (!text) {
            add(stem, path, std::nullopt);
            continue;
        }
        std::vector<std::string> parts = splitDecks(*text);
        if (parts.size() == 1) {
            add(stem, path, std::move(parts[0]));
            continue;
        }
        for (std::size_t i = 0; i < parts.size(); ++i) {
            char number[32];
            std::snprintf(number, sizeof number, "-%04zu", i + 1);
            add(stem + number, path, std::move(parts[i]));
        }
    }
    return decks;
}

std::vector<DeckOutcome> evaluateDecks(const std::shared_ptr<const Auxiliary>& auxiliary,
                                       const std::vector<Deck>& decks, const std::string& outDir,
                                       const ManyDecksOptions& options) {
    std::vector<DeckOutcome> outcomes;
    outcomes.reserve(decks.size());
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    for (const Deck& deck : decks) {
        const auto start = std::chrono::steady_clock::now();
        DeckOutcome outcome{deck.name, kNotEvaluated, "", 0};
        const std::string folder = (std::filesystem::path(outDir) / deck.name).string();
        // The run's files are kept in memory and written once it is over, each with one call; in
        // a folder that could not be made the run opens them itself, and says that it cannot.
        const bool folderMade = makeFolder(folder);
        std::ostringstream consoleText;
        std::istringstream noAnswers;
        // Every run has its own console, clock, data set and files: nothing of one deck reaches
        // the next.
        Console console(consoleText, noAnswers, false);
        const std::filesystem::path deckPath(deck.path);
        Run run(console, Clock::fromEnvironment(), {(deckPath.is_absolute() || ec ? deckPath : here / deckPath).string()});
        run.files.directory = folder;
        run.files.fileNameList = options.fileNameList;
        run.files.installedFileNameList = options.installedFileNameList;
        run.files.auxiliary = auxiliary;
        run.files.holdOutputs = folderMade;
        if (deck.text) run.files.deckText = &*deck.text;
        bool crashed = false;
        try {
            outcome.status = runDriver(run);
            // Why the deck was not evaluated, with the first error it reported; else that error.
            const std::string firstError = firstErrorText(run);
            outcome.reason = run.failure.empty() ? firstError
                             : firstError.empty() ? run.failure
                                                  : run.failure + "; first error: " + firstError;
        } catch (const std::exception& e) {
            crashed = true;
            outcome.status = kNotEvaluated;
            outcome.reason = std::string("internal error: ") + e.what();
        }
        for (const auto& [name, bytes] : run.files.written) {
            const std::string failure = writeWholeFile(run.files.path(name), name, bytes);
            if (failure.empty()) continue;
            outcome.status = std::max(outcome.status, kNotEvaluated);
            outcome.reason = outcome.reason.empty() ? failure : outcome.reason + "; " + failure;
        }
        if (options.afterRun && !crashed) {
            try {
                outcome.status = options.afterRun(run, outcome.status, folder + "/", outcome.reason);
            } catch (const std::exception& e) {
                outcome.status = kNotEvaluated;
                outcome.reason = std::string("internal error: ") + e.what();
            }
        }
        if (folderMade) (void)writeWholeFile(folder + "/console.txt", "console.txt", consoleText.view());
        // The reason is one line of text.
        for (char& c : outcome.reason)
            if (c == '\n' || c == '\r' || c == '\t') c = ' ';
        outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (options.finished) options.finished(outcome);
        outcomes.push_back(std::move(outcome));
    }
    return outcomes;
}

}  // namespace telworn

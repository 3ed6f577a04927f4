#include "driver/many_decks.hpp"

#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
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

}  // namespace

std::vector<std::string> splitDecks(std::string_view text) {
    std::vector<std::string> decks;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view record = text.substr(start, end - start);
        std::string_view bare = record.substr(0, record.size() - (record.back() == '\n' ? 1 : 0));
        if (!bare.empty() && bare.back() == '\r') bare.remove_suffix(1);
        if (decks.empty() || isControlCard(bare)) decks.emplace_back();
        decks.back().append(record);
        start = end;
    }
    if (decks.empty()) decks.emplace_back();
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
    for (const Deck& deck : decks) {
        const auto start = std::chrono::steady_clock::now();
        DeckOutcome outcome{deck.name, kNotEvaluated, "", 0};
        const std::filesystem::path folder = std::filesystem::path(outDir) / deck.name;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::ofstream consoleFile(folder / "console.txt", std::ios::binary | std::ios::trunc);
        std::istringstream noAnswers;
        try {
            // Every run has its own console, clock, data set and files: nothing of one deck
            // reaches the next.
            Console console(consoleFile, noAnswers, false);
            Run run(console, Clock::fromEnvironment(), {std::filesystem::absolute(deck.path, ec).string()});
            run.files.directory = folder.string();
            run.files.fileNameList = options.fileNameList;
            run.files.installedFileNameList = options.installedFileNameList;
            run.files.auxiliary = auxiliary;
            if (deck.text) run.files.deckText = &*deck.text;
            outcome.status = runDriver(run);
            // Why the deck was not evaluated, with the first error it reported; else that error.
            const std::string firstError = firstErrorText(run);
            outcome.reason = run.failure.empty() ? firstError
                             : firstError.empty() ? run.failure
                                                  : run.failure + "; first error: " + firstError;
            if (options.afterRun) outcome.status = options.afterRun(run, outcome.status, folder.string() + "/", outcome.reason);
        } catch (const std::exception& e) {
            outcome.status = kNotEvaluated;
            outcome.reason = std::string("internal error: ") + e.what();
        }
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

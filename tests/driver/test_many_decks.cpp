// Many decks in one process: the split of a data file at its control cards, and runs in several
// threads sharing one set of auxiliary files write what runs one after another write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/many_decks.hpp"

namespace telworn {
namespace {

namespace fs = std::filesystem;

const std::string kControl = "    1    1    0    2    2    0    0         0  140    0    0    0    0    0";
const std::string kCell = "  5.64020                                                              S000202C1";

TEST(SplitDecks, EachControlCardStartsADeck) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> decks;
    };
    const std::string a = kControl + "\n" + kCell + "\n";
    const std::string crlf = kControl + "\r\n" + kCell + "\r\n";
    const std::vector<Case> cases = {
        {"empty file", "", {""}},
        {"no control card", "garbage\nmore\n", {"garbage\nmore\n"}},
        {"one deck", a, {a}},
        {"two decks", a + a, {a, a}},
        {"records before the first control card", kCell + "\n" + a, {kCell + "\n", a}},
        {"CRLF line ends", crlf + crlf, {crlf, crlf}},
        {"no line end at the end", a + kControl, {a, kControl}},
        // Column 80 holds a card type; an integer card longer than 80 columns is no control card.
        {"a card type in column 80", a + std::string(79, ' ') + "1\n", {a + std::string(79, ' ') + "1\n"}},
        {"81 columns", a + kControl + std::string(6, ' ') + "\n", {a + kControl + std::string(6, ' ') + "\n"}},
        {"IJOB blank", a + "     " + kControl.substr(5) + "\n", {a + "     " + kControl.substr(5) + "\n"}},
        {"columns 36-40 punched", a + kControl.substr(0, 35) + "    1" + kControl.substr(40) + "\n",
         {a + kControl.substr(0, 35) + "    1" + kControl.substr(40) + "\n"}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitDecks(c.text), c.decks) << c.what;
}

std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file below `folder`, by its path relative to it.
std::map<std::string, std::string> filesBelow(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = fileText(e.path());
    return files;
}

TEST(EvaluateDecks, RunsInThreadsSharingTheAuxiliaryFilesWriteWhatRunsInTurnWrite) {
    ::setenv("SOURCE_DATE_EPOCH", "946684800", 1);
    const fs::path examples = fs::path(TELWORN_SOURCE_DIR) / "examples";
    std::vector<std::string> paths;
    for (const auto& e : fs::directory_iterator(examples))
        if (e.path().extension() == ".dat") paths.push_back(e.path().string());
    std::sort(paths.begin(), paths.end());
    const std::vector<Deck> decks = decksOfFiles(paths);
    ASSERT_EQ(decks.size(), paths.size());
    const auto auxiliary = std::make_shared<const Auxiliary>((examples / "TELWORNF.VLD").string());
    ASSERT_TRUE(auxiliary->listFound());

    const fs::path root = fs::temp_directory_path() / ("telworn-many-" + std::to_string(::getpid()));
    fs::remove_all(root);
    ManyDecksOptions options;
    const std::vector<DeckOutcome> inTurn = evaluateDecks(auxiliary, decks, (root / "in-turn").string(), options);
    ASSERT_EQ(inTurn.size(), decks.size());
    for (const DeckOutcome& d : inTurn) EXPECT_EQ(d.status, 0) << d.name << ": " << d.reason;

    // Each thread takes the decks in another order.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::vector<Deck> mine = decks;
            std::rotate(mine.begin(), mine.begin() + 3 * t, mine.end());
            evaluateDecks(auxiliary, mine, (root / ("thread" + std::to_string(t))).string(), options);
        });
    for (std::thread& t : threads) t.join();
    const auto expected = filesBelow(root / "in-turn");
    EXPECT_GT(expected.size(), 3 * decks.size());
    for (int t = 0; t < 4; ++t) EXPECT_TRUE(filesBelow(root / ("thread" + std::to_string(t))) == expected) << t;
    fs::remove_all(root);
}

}  // namespace
}  // namespace telworn

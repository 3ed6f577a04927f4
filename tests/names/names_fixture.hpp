// Shared helpers of the name tests: name cards, small standard-name files and the shipped files.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dataset/card.hpp"
#include "support/test_support.hpp"

namespace telworn::testing {

// A name card: the name in columns 1-68, its flag in column 69 and column 70.
inline std::string nameCard(std::string_view name, char flag = 'P', char column70 = ' ') {
    std::string c = card::blank();
    card::put(c, 1, 68, name);
    card::put(c, 69, flag);
    card::put(c, 70, column70);
    return c;
}

// A standard-name record: word, rarity flag, alloy flag and up to four symbols.
inline std::string nameRecord(std::string word, char rarity = ' ', char alloy = ' ',
                              std::vector<std::string> symbols = {}) {
    word.resize(20, ' ');
    std::string r = word + ' ' + rarity + ' ' + alloy + ' ';
    for (std::string s : symbols) {
        s.resize(2, ' ');
        r += ' ' + s;
    }
    return r;
}

// The records of a file shipped in data/; an empty list (and a failure) when it is missing.
inline std::vector<std::string> shippedFile(const std::string& name) {
    std::ifstream in(std::string(TELWORN_SOURCE_DIR) + "/data/" + name);
    std::vector<std::string> records;
    for (std::string line; std::getline(in, line);) records.push_back(line);
    EXPECT_FALSE(records.empty()) << "data/" << name << " is missing";
    return records;
}

// A run set up for a data-bank name check: IJOB 1, IWHO `who`, fileSpec "I".
inline void dataBankRun(TestRun& t, int who) {
    t.ds.control.IJOB = 1;
    t.ds.control.IWHO = who;
    t.ds.fileSpec[1] = 'I';
}

// A message line written after a banner: text, then the routine name in columns 70-77.
inline std::string at70(std::string text, std::string routine) {
    text.resize(69, ' ');
    routine.resize(8, ' ');
    return text + routine;
}

}  // namespace telworn::testing

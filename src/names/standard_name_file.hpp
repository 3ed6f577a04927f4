// The standard-name file: one record per word, sorted in ascending byte order of the word, telling
// whether the word is rare, whether it relaxes the element check, whether it may stand in an alloy
// name, and which element symbols it implies.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "run/units.hpp"

namespace telworn {

inline constexpr int kNameWordLength = 20;
inline constexpr int kWordSymbols = 4;

struct StandardNameRecord {
    std::string word;  // 20 characters, blank padded
    char rarity = ' '; // "?" rarely used; "~" relaxes the element check
    char alloy = ' ';  // "*" allowed in an alloy name
    std::array<std::string, kWordSymbols> symbols;  // two characters each; the first blank one ends the list
};

// The next record of the file; nothing at its end.
std::optional<StandardNameRecord> readStandardNameRecord(InputUnit& file);
// Passes over the records whose word (columns 1-20) sorts before `word` without decoding them:
// the walk of a sorted file to a word reads most of the file.
void skipStandardNamesBefore(InputUnit& file, std::string_view word);

}  // namespace telworn

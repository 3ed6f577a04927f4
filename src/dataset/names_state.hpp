// Name-check results: the elements the chemical name implies (for the element check) and the
// mineral groups of the data set (for the card listing and the form page).
#pragma once

#include <cstdint>
#include <string>

#include "math/one_based.hpp"

namespace telworn {

inline constexpr int kMaxNameElements = 15;  // symbols kept from the words of the name
inline constexpr int kMaxMineralGroups = 7;  // group fields on the first flag card

struct NamesState {
    // Element symbols implied by the words of the name, each once, in the order found; two
    // characters, a one-letter symbol followed by a blank.
    OneBased<std::string, kMaxNameElements> nameElements = blankTexts<kMaxNameElements>(2);
    int32_t nameElementCount = 0;     // may pass 15; only 15 are stored
    int32_t relaxedElementCheck = 0;  // 1: a word of the name is marked "~" in the standard-name file

    int32_t mineralGroupCount = 0;    // 0..7
    OneBased<std::string, kMaxMineralGroups> mineralGroupMnemonics = blankTexts<kMaxMineralGroups>(3);
    OneBased<std::string, kMaxMineralGroups> mineralSubgroupMnemonics = blankTexts<kMaxMineralGroups>(3);
    OneBased<std::string, kMaxMineralGroups> mineralGroupNames = blankTexts<kMaxMineralGroups>(20);
    OneBased<std::string, kMaxMineralGroups> mineralSubgroupNames = blankTexts<kMaxMineralGroups>(20);

    template <int N>
    static OneBased<std::string, N> blankTexts(std::size_t width) {
        OneBased<std::string, N> a;
        a.fill(std::string(width, ' '));
        return a;
    }
};

}  // namespace telworn

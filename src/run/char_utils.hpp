// Character helpers for the single-byte character set of the cards.
#pragma once

#include <string_view>

namespace telworn {

inline constexpr int kLetter = 1, kDigit = 2, kBlank = 3, kOther = 4;
inline constexpr int kKeepCase = -1, kToUpper = 1, kToLower = 0;

// Class of `c` (kLetter for the 26 unaccented Latin letters, kDigit, kBlank, kOther); with mode
// kToUpper or kToLower a letter is changed to that case in place. Non-letters never change.
inline int classifyChar(char& c, int mode) {
    if (c >= 'A' && c <= 'Z') {
        if (mode == kToLower) c = static_cast<char>(c + 32);
        return kLetter;
    }
    if (c >= 'a' && c <= 'z') {
        if (mode == kToUpper) c = static_cast<char>(c - 32);
        return kLetter;
    }
    if (c >= '0' && c <= '9') return kDigit;
    if (c == ' ') return kBlank;
    return kOther;
}

inline int classifyChar(char c) { return classifyChar(c, kKeepCase); }

// 1-based position of the last non-blank character; 0 for an empty or all-blank text.
inline int lastNonBlank(std::string_view text) {
    for (int i = static_cast<int>(text.size()); i >= 1; --i)
        if (text[static_cast<std::size_t>(i - 1)] != ' ') return i;
    return 0;
}

}  // namespace telworn

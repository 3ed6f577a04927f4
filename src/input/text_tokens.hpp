// Small text tools of the optical data card: a tokenizer for separated fields, blank removal and
// upper-casing, all on fixed-length texts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace telworn {

// The tokenizer's state: one text is split at a time.
struct TokenState {
    static constexpr int kMaxSeparators = 96;

    int32_t position = 1;   // 1-based index of the next character to examine
    std::string separators;  // at most kMaxSeparators characters
    std::string text;        // the text being split; its size is its length
};

// Starts splitting `text` at the characters of `separators`.
void startTokens(TokenState& state, std::string_view text, std::string_view separators);

// The next field: `token` (its size is the caller's fixed length) receives the field cut or
// blank padded to that length; `length` is the full length of the field, blanks before the
// separator included, or -1 when no field is left.
void nextToken(TokenState& state, std::string& token, int32_t& length);

// Moves the non-blank characters to the front in their order and blanks the rest; returns the
// number of non-blank characters.
int32_t removeBlanks(std::span<char> text);

// Letters "a" to "z" become upper case; every other character stays.
void toUpperCase(std::span<char> text);

}  // namespace telworn

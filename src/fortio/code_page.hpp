// Code page 437, the character set of the system's printed files: the literal text of a layout is
// written in it, one byte (one column) per character.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fortio {

// The text with every UTF-8 character of the code page's upper half (0x80-0xFF) replaced by its
// byte; ASCII, characters the code page lacks and bytes that are no UTF-8 stay as they stand.
std::string utf8ToCodePage437(std::string_view text);

// The character of a byte of code page 437 (its code point).
char32_t codePage437Character(unsigned char byte);

// The code point of the well-formed UTF-8 sequence at text[i] and its length in bytes; length 0
// when none starts there (no overlong form, no surrogate, nothing above U+10FFFF).
std::pair<char32_t, std::size_t> decodeUtf8(std::string_view text, std::size_t i);

// Appends the UTF-8 bytes of a code point of the Basic Multilingual Plane.
void appendUtf8(std::string& out, char32_t c);

// The text as UTF-8: valid UTF-8 stays as it is; any other byte is read as code page 437.
std::string utf8Text(std::string_view text);

// Whether `text` is well-formed UTF-8: no overlong form, no surrogate, nothing above U+10FFFF.
bool isUtf8(std::string_view text);

// A character of a text that code page 437 lacks: its column (one a character, from 1) and its
// code point.
struct LackingCharacter {
    int column = 0;
    char32_t codePoint = 0;
};

// A well-formed UTF-8 text in code page 437, one byte (one column) for each character; a
// character that the code page lacks is written as `missing` and listed in `lacking`.
std::string utf8TextToCodePage437(std::string_view text, char missing, std::vector<LackingCharacter>& lacking);

}  // namespace fortio

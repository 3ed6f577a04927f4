// Code page 437, the character set of the system's printed files: the literal text of a layout is
// written in it, one byte (one column) per character.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fortio {

// The text with every UTF-8 character of the code page's upper half (0x80-0xFF) replaced by its
// byte; ASCII, characters the code page lacks and bytes that are no UTF-8 stay as they stand.
std::string utf8ToCodePage437(std::string_view text);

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

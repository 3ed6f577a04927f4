// Code page 437, the character set of the system's printed files: the literal text of a layout is
// written in it, one byte (one column) per character. What a layout's literals need is constexpr,
// for layouts parsed at compile time; the header stays C++17, as some files that include it are
// compiled.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fortio {

namespace detail {

// The characters of bytes 0x80 to 0xFF, one row per high nibble (checked against Python's cp437
// codec by the tests).
inline constexpr std::array<char32_t, 128> kUpperHalf = {
    /* 8_ */ 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    /* 9_ */ 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    /* A_ */ 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    /* B_ */ 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    /* C_ */ 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    /* D_ */ 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    /* E_ */ 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    /* F_ */ 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
static_assert(kUpperHalf.size() == 128, "one character for each byte of the upper half");

}  // namespace detail

// The byte of a character in the code page's upper half; 0 when the upper half lacks it.
constexpr unsigned char codePage437Byte(char32_t c) {
    for (std::size_t k = 0; k < detail::kUpperHalf.size(); ++k)
        if (detail::kUpperHalf[k] == c) return static_cast<unsigned char>(0x80 + k);
    return 0;
}

// The character of a byte of code page 437 (its code point).
char32_t codePage437Character(unsigned char byte);

// The code point of the well-formed UTF-8 sequence at text[i] and its length in bytes; length 0
// when none starts there (no overlong form, no surrogate, nothing above U+10FFFF).
constexpr std::pair<char32_t, std::size_t> decodeUtf8(std::string_view text, std::size_t i) {
    if (i >= text.size()) return {0, 0};
    const unsigned char b = static_cast<unsigned char>(text[i]);
    std::size_t n = 0;
    if (b >= 0xC2 && b < 0xE0) n = 2;
    else if (b >= 0xE0 && b < 0xF0) n = 3;
    else if (b >= 0xF0 && b < 0xF5) n = 4;
    if (n == 0 || i + n > text.size()) return {0, 0};
    const unsigned char b1 = static_cast<unsigned char>(text[i + 1]);
    if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 > 0x9F) || (b == 0xF0 && b1 < 0x90) || (b == 0xF4 && b1 > 0x8F))
        return {0, 0};
    char32_t c = b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return {0, 0};
        c = (c << 6) | (next & 0x3F);
    }
    return {c, n};
}

// The text with every UTF-8 character of the code page's upper half (0x80-0xFF) replaced by its
// byte; ASCII, characters the code page lacks and bytes that are no UTF-8 stay as they stand.
// The first writes it to `out` (room for text.size() characters) and returns its length.
constexpr std::size_t utf8ToCodePage437(std::string_view text, char* out) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::pair<char32_t, std::size_t> c = decodeUtf8(text, i);
        const unsigned char b = c.second > 0 ? codePage437Byte(c.first) : 0;
        if (b != 0) {
            out[n++] = static_cast<char>(b);
            i += c.second;
        } else {
            out[n++] = text[i++];
        }
    }
    return n;
}
std::string utf8ToCodePage437(std::string_view text);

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

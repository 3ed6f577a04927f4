// Card images: 80 columns, numbered from 1. Every access to a column of a card goes through
// these helpers, so that columns in the code read as the card layouts state them.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace telworn::card {

inline constexpr int kColumns = 80;

// An empty card: 80 blanks.
inline std::string blank() { return std::string(kColumns, ' '); }

// `width` columns starting at column `first` (1-based); columns past the end of the text read
// as nothing (a stored image is always 80 columns).
inline std::string_view field(std::string_view text, int first, int width) {
    if (first < 1 || width < 0) throw std::out_of_range("card column " + std::to_string(first));
    std::size_t from = static_cast<std::size_t>(first - 1);
    if (from >= text.size()) return {};
    return text.substr(from, static_cast<std::size_t>(width));
}

// The character in column `column`, blank beyond the end of the text.
inline char at(std::string_view text, int column) {
    if (column < 1) throw std::out_of_range("card column " + std::to_string(column));
    std::size_t i = static_cast<std::size_t>(column - 1);
    return i < text.size() ? text[i] : ' ';
}

// Stores `value` into columns first..first+width-1, cut or blank padded on the right.
inline void put(std::string& text, int first, int width, std::string_view value) {
    if (first < 1 || width < 0 || first - 1 + width > static_cast<int>(text.size()))
        throw std::out_of_range("card columns " + std::to_string(first) + "+" + std::to_string(width));
    for (int k = 0; k < width; ++k)
        text[static_cast<std::size_t>(first - 1 + k)] =
            k < static_cast<int>(value.size()) ? value[static_cast<std::size_t>(k)] : ' ';
}

inline void put(std::string& text, int column, char c) { put(text, column, 1, std::string_view(&c, 1)); }

// A record as read from a file: cut to 80 columns, padded with blanks to 80.
inline std::string image(std::string_view record) {
    std::string t(record.substr(0, kColumns));
    t.resize(kColumns, ' ');
    return t;
}

}  // namespace telworn::card

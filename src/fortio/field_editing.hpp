// Editing of one field: the characters an I, F, E or L descriptor writes for a value, and the
// value a numeric or logical field holds. Used by Format; the rules are those of the Fortran
// run-time library on this machine for single-precision items.
#pragma once

#include <cstdint>
#include <string_view>

namespace fortio::detail {

// Widths and decimals beyond this are refused when a layout is parsed, so that a field always
// fits the fixed buffers below.
constexpr int kMaxFieldWidth = 999;

// Each writes exactly w characters to out (w asterisks when the value does not fit).
// m < 0: no minimum number of digits (Iw); otherwise Iw.m.
void editInteger(char* out, int w, int m, int32_t value);
void editFixed(char* out, int w, int d, float value);     // Fw.d
void editExponent(char* out, int w, int d, float value);  // Ew.d, d >= 1
void editLogical(char* out, int w, bool value);           // Lw

// A field of w columns starting at 0-based column `first` of the record; columns past the end
// of the record read as blanks.
struct Field {
    std::string_view record;
    int first = 0;
    int width = 0;
    char operator[](int i) const {
        std::size_t c = static_cast<std::size_t>(first) + static_cast<std::size_t>(i);
        return c < record.size() ? record[c] : ' ';
    }
};

// Each returns nullptr and sets value, or returns a short description of what is wrong with the
// field and leaves value unchanged. Blanks in numeric fields are zeros.
const char* readInteger(const Field& field, int32_t& value);
const char* readReal(const Field& field, int d, float& value);  // Fw.d and Ew.d, no exponent
const char* readLogical(const Field& field, bool& value);

}  // namespace fortio::detail

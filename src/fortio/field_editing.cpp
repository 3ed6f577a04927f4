#include "fortio/field_editing.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fortio::detail {

namespace {

// The largest float has 39 integer digits; F prints up to kMaxFieldWidth decimals after them.
constexpr int kDigitBuffer = 48 + kMaxFieldWidth;

// Decimals that editFixed takes without printf, and the powers of ten it scales by.
constexpr int kExactDecimals = 12;
constexpr double kPowersOfTen[kExactDecimals + 1] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};

// Fields that readReal takes without strtof: digits up to 2^24, up to ten decimals.
constexpr uint64_t kShortDigits = uint64_t{1} << 24;
constexpr int kShortScale = 10;
constexpr float kFloatPowersOfTen[kShortScale + 1] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

void fillStars(char* out, int w) { std::memset(out, '*', static_cast<std::size_t>(w)); }

// Right-justifies text in the w columns of out (w >= n).
void putRight(char* out, int w, const char* text, int n) {
    std::memset(out, ' ', static_cast<std::size_t>(w - n));
    std::memcpy(out + (w - n), text, static_cast<std::size_t>(n));
}

// Infinity and NaN as the run-time library writes them under F and E: "Infinity" where it fits,
// else "Inf"; a negative infinity always carries its sign; a NaN never does.
void editNonFinite(char* out, int w, float value) {
    if (w < 3) {
        fillStars(out, w);
        return;
    }
    if (std::isnan(value)) {
        putRight(out, w, "NaN", 3);
    } else if (std::signbit(value)) {
        if (w == 3)
            fillStars(out, w);
        else if (w >= 9)
            putRight(out, w, "-Infinity", 9);
        else
            putRight(out, w, "-Inf", 4);
    } else {
        if (w >= 8)
            putRight(out, w, "Infinity", 8);
        else
            putRight(out, w, "Inf", 3);
    }
}

// Lays out [blanks][-][0]digits.fraction[exponent] in w columns. The zero before the point is
// optional: it is written only where a blank is left for it. A field of width 1, or of width 2
// with a sign, never holds a number.
void layOutReal(char* out, int w, bool negative, const char* before, int nBefore, const char* after,
                int nAfter, const char* exponent, int nExponent) {
    int blanks = w - (nBefore + 1 + nAfter + nExponent + (negative ? 1 : 0));
    if (blanks < 0 || w == 1 || (w == 2 && negative)) {
        fillStars(out, w);
        return;
    }
    const bool leadingZero = nBefore == 0 && blanks > 0;
    if (leadingZero) --blanks;
    char* p = out;
    std::memset(p, ' ', static_cast<std::size_t>(blanks));
    p += blanks;
    if (negative) *p++ = '-';
    if (leadingZero) *p++ = '0';
    std::memcpy(p, before, static_cast<std::size_t>(nBefore));
    p += nBefore;
    *p++ = '.';
    std::memcpy(p, after, static_cast<std::size_t>(nAfter));
    p += nAfter;
    std::memcpy(p, exponent, static_cast<std::size_t>(nExponent));
}

}  // namespace

void editInteger(char* out, int w, int m, int32_t value) {
    const bool negative = value < 0;
    uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    char digits[16];
    int n = 0;
    do {
        digits[sizeof digits - 1 - n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (m == 0 && value == 0) n = 0;  // Iw.0 writes a zero as blanks
    const int zeros = m > n ? m - n : 0;
    const int length = zeros + n + (negative ? 1 : 0);
    if (length > w) {
        fillStars(out, w);
        return;
    }
    char* p = out;
    std::memset(p, ' ', static_cast<std::size_t>(w - length));
    p += w - length;
    if (negative) *p++ = '-';
    std::memset(p, '0', static_cast<std::size_t>(zeros));
    p += zeros;
    std::memcpy(p, digits + sizeof digits - n, static_cast<std::size_t>(n));
}

// The digits are those of printf on the exact binary value of the float: correctly rounded, an
// exact tie to even, which is what the run-time library prints.
void editFixed(char* out, int w, int d, float value) {
    if (!std::isfinite(value)) {
        editNonFinite(out, w, value);
        return;
    }
    // Most fields take the short way: |value| times 10^d is exact in double for d <= 12 (the 24
    // bits of a float and the 28 of 5^12), and below 2^53 its nearest integer, a tie to even as
    // printf rounds, holds the digits printf writes.
    if (d <= kExactDecimals) {
        const double scaled = std::fabs(static_cast<double>(value)) * kPowersOfTen[d];
        if (scaled < 0x1p53) {
            auto n = static_cast<uint64_t>(std::nearbyint(scaled));
            char digits[24];
            int k = 0;
            do {
                digits[sizeof digits - 1 - k++] = static_cast<char>('0' + n % 10);
                n /= 10;
            } while (n != 0 || k <= d);  // at least one digit before the point
            const char* first = digits + sizeof digits - k;
            const int nBefore = k - d == 1 && first[0] == '0' ? 0 : k - d;
            layOutReal(out, w, std::signbit(value), first, nBefore, first + (k - d), d, "", 0);
            return;
        }
    }
    char text[kDigitBuffer];
    const int n = std::snprintf(text, sizeof text, "%.*f", d, std::fabs(static_cast<double>(value)));
    // Integer digits, then the radix character of the locale (skipped, whatever it is), then d
    // decimals.
    int endBefore = 0;
    while (endBefore < n && isDigit(text[endBefore])) ++endBefore;
    int startAfter = endBefore;
    while (startAfter < n && !isDigit(text[startAfter])) ++startAfter;
    const int nBefore = (endBefore == 1 && text[0] == '0') ? 0 : endBefore;
    layOutReal(out, w, std::signbit(value), text, nBefore, text + startAfter, n - startAfter, "", 0);
}

void editExponent(char* out, int w, int d, float value) {
    if (!std::isfinite(value)) {
        editNonFinite(out, w, value);
        return;
    }
    char mantissa[kDigitBuffer];
    int exponent = 0;
    if (value == 0.0f) {
        std::memset(mantissa, '0', static_cast<std::size_t>(d));
    } else {
        // d significant digits as D.DDDe+XX, read as 0.DDDD times ten to XX+1.
        char text[kDigitBuffer];
        const int n = std::snprintf(text, sizeof text, "%.*e", d - 1, std::fabs(static_cast<double>(value)));
        int k = 0, i = 0;
        for (; i < n && text[i] != 'e'; ++i)
            if (isDigit(text[i]) && k < d) mantissa[k++] = text[i];
        exponent = (i < n ? std::atoi(text + i + 1) : 0) + 1;
    }
    // E+dd up to 99, then +ddd without the letter.
    char exponentText[4];
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude > 999) {
        fillStars(out, w);
        return;
    }
    char* e = exponentText;
    if (magnitude <= 99) *e++ = 'E';
    *e++ = exponent < 0 ? '-' : '+';
    if (magnitude > 99) *e++ = static_cast<char>('0' + magnitude / 100);
    *e++ = static_cast<char>('0' + magnitude / 10 % 10);
    *e = static_cast<char>('0' + magnitude % 10);
    layOutReal(out, w, std::signbit(value), "", 0, mantissa, d, exponentText, 4);
}

void editLogical(char* out, int w, bool value) {
    std::memset(out, ' ', static_cast<std::size_t>(w - 1));
    out[w - 1] = value ? 'T' : 'F';
}

namespace {

const char* describeBadCharacter(char c) {
    if (c == '.') return "a second decimal point";
    if (c == '+' || c == '-') return "a sign inside the field";
    if (c == ',') return "a comma in a numeric field";
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') return "an exponent in a numeric field";
    return "a character that is not a digit in a numeric field";
}

}  // namespace

const char* readInteger(const Field& field, int32_t& value) {
    const int w = field.width;
    int i = 0;
    while (i < w && field[i] == ' ') ++i;
    bool negative = false;
    if (i < w && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    int64_t magnitude = 0;
    for (; i < w; ++i) {
        const char c = field[i] == ' ' ? '0' : field[i];
        if (!isDigit(c)) return c == '.' ? "a decimal point in an integer field" : describeBadCharacter(c);
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > int64_t{1} << 31) return "an integer out of range";
    }
    if (!negative && magnitude > INT32_MAX) return "an integer out of range";
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return nullptr;
}

// The digits with blanks as zeros and the power of ten from the point (or from d) go to strtof
// as "digitsE-n": one correctly rounded conversion, and no radix character for a locale to get
// wrong.
const char* readReal(const Field& field, int d, float& value) {
    const int w = field.width;
    char text[kMaxFieldWidth + 24];
    int n = 0;
    int i = 0;
    while (i < w && field[i] == ' ') ++i;
    bool negative = false;
    if (i < w && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    // A sign with nothing after it is a zero without sign, as the run-time library reads it.
    int rest = i;
    while (rest < w && field[rest] == ' ') ++rest;
    if (rest == w) {
        value = 0.0f;
        return nullptr;
    }
    if (negative) text[n++] = '-';
    const int firstDigit = n;
    int pointAt = -1;  // number of digits before the point
    uint64_t digitValue = 0;  // the digits as an integer, until it is past kShortDigits
    for (; i < w; ++i) {
        const char c = field[i] == ' ' ? '0' : field[i];
        if (isDigit(c)) {
            text[n++] = c;
            if (digitValue <= kShortDigits) digitValue = digitValue * 10 + static_cast<uint64_t>(c - '0');
        } else if (c == '.' && pointAt < 0) {
            pointAt = n - firstDigit;
        } else {
            return describeBadCharacter(c);
        }
    }
    const int digits = n - firstDigit;
    if (digits == 0) {  // a point alone
        value = negative ? -0.0f : 0.0f;
        return nullptr;
    }
    const int scale = pointAt >= 0 ? digits - pointAt : d;
    // Digits below 2^24 and a power of ten up to 10^10 are exact floats: their quotient, one
    // rounding to nearest, is the correctly rounded value strtof gives.
    if (digitValue <= kShortDigits && scale <= kShortScale) {
        const float v = static_cast<float>(digitValue) / kFloatPowersOfTen[scale];
        value = negative ? -v : v;
        return nullptr;
    }
    n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "e-%d", scale);
    char* end = nullptr;
    const float v = std::strtof(text, &end);
    if (std::isinf(v)) return "a real out of range";
    value = v;
    return nullptr;
}

const char* readLogical(const Field& field, bool& value) {
    const int w = field.width;
    int i = 0;
    while (i < w && field[i] == ' ') ++i;
    if (i < w && field[i] == '.') ++i;
    if (i < w) {
        // The rest of the field is not looked at, so ".TRUE." reads as true.
        const char c = field[i];
        if (c == 'T' || c == 't') {
            value = true;
            return nullptr;
        }
        if (c == 'F' || c == 'f') {
            value = false;
            return nullptr;
        }
    }
    return "a logical field without T or F";
}

}  // namespace fortio::detail

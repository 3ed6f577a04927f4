#include "export/json_writer.hpp"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "fortio/code_page.hpp"
#include "export/text.hpp"

namespace telworn {

std::string jsonString(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : fortio::utf8Text(text)) {
        const unsigned char b = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (b < 0x20 || b == 0x7F) {
                out += "\\u00";
                out += kHex[b >> 4];
                out += kHex[b & 0xF];
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string jsonNumber(float value) {
    if (!std::isfinite(value)) return "null";
    char buffer[32];
    // Shortest digits that read back as this float; JSON has no leading '+' and no "inf".
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (r.ec != std::errc()) throw std::runtime_error("number does not fit its buffer");
    return std::string(buffer, r.ptr);
}

void JsonWriter::newline() {
    out_ << '\n' << std::string(2 * hasItems_.size(), ' ');
}

void JsonWriter::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (hasItems_.empty()) return;
    if (hasItems_.back()) out_ << ',';
    hasItems_.back() = true;
    newline();
}

void JsonWriter::key(std::string_view name) {
    beforeValue();
    out_ << jsonString(name) << ": ";
    afterKey_ = true;
}

void JsonWriter::open(char bracket) {
    beforeValue();
    out_ << bracket;
    hasItems_.push_back(false);
}

void JsonWriter::close(char bracket) {
    const bool items = hasItems_.back();
    hasItems_.pop_back();
    if (items) newline();
    out_ << bracket;
}

void JsonWriter::scalar(const std::string& text) {
    beforeValue();
    out_ << text;
}

void JsonWriter::text(std::string_view name, std::string_view v) {
    key(name);
    if (v.empty())
        null();
    else
        value(v);
}

}  // namespace telworn

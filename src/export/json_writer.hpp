// A small JSON writer: objects and arrays written in order, two-space indentation, strings
// escaped, numbers in the shortest form that reads back as the same single-precision value.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace telworn {

// The JSON text of a string (quoted, escaped); the bytes are taken as UTF-8 (see fortio::utf8Text).
std::string jsonString(std::string_view text);
// The JSON text of a number; NaN and infinities, which JSON cannot hold, are null.
std::string jsonNumber(float value);

class JsonWriter {
public:
    explicit JsonWriter(std::ostream& out) : out_(out) {}

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    // The next value belongs to this member of the open object.
    void key(std::string_view name);

    void value(std::string_view text) { scalar(jsonString(text)); }
    void value(const char* text) { value(std::string_view(text)); }
    void value(float number) { scalar(jsonNumber(number)); }
    void value(int32_t number) { scalar(std::to_string(number)); }
    void value(bool flag) { scalar(flag ? "true" : "false"); }
    void null() { scalar("null"); }
    template <class T>
    void value(const std::optional<T>& v) {
        if (v)
            value(*v);
        else
            null();
    }
    // key and value in one call
    template <class T>
    void member(std::string_view name, const T& v) {
        key(name);
        value(v);
    }
    // A member that is null when the text is empty.
    void text(std::string_view name, std::string_view v);

    // Ends the document with a newline.
    void finish() { out_ << '\n'; }

private:
    void open(char bracket);
    void close(char bracket);
    void scalar(const std::string& text);
    void beforeValue();
    void newline();

    std::ostream& out_;
    std::vector<bool> hasItems_;  // one per open object or array
    bool afterKey_ = false;
};

}  // namespace telworn

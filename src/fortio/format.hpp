// Fixed-column formatted records in edit-descriptor notation.
//
// A layout such as "(/,' ** WARNING ==>')" or "(7I5,5X,5I5,2(4X,I1))" is parsed once into a
// Format (those of the program's text when it is compiled) and then used to render items into
// records, or to read values out of records, with the same results that the Fortran run-time
// library on this machine gives for single-precision items.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fortio/layout_program.hpp"

namespace fortio {

// A layout that does not parse, or items that do not match its descriptors: a fault of the
// program, not of the data set, so it is raised and caught near main.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One output item. Reals are single precision as stored; characters are a text of any length.
class Item {
public:
    Item(int32_t v) : value_(v) {}
    Item(float v) : value_(v) {}
    Item(bool v) : value_(v) {}
    Item(char c) : value_(std::string(1, c)) {}
    Item(const char* s) : value_(std::string(s)) {}
    Item(std::string s) : value_(std::move(s)) {}
    Item(std::string_view s) : value_(std::string(s)) {}
    // Evaluate in double, store as float: a double must be rounded explicitly by the caller.
    Item(double) = delete;

    const std::variant<int32_t, float, bool, std::string>& value() const { return value_; }

private:
    std::variant<int32_t, float, bool, std::string> value_;
};

using Items = std::vector<Item>;

// What one output statement produced: the records, in order. When the layout ended in '$'
// the last record is left open (a prompt) and `openEnd` is true.
struct Output {
    std::vector<std::string> records;
    bool openEnd = false;
};

// Receives the records of one output statement as they end, in order; a record's text lasts only
// for the call.
class RecordSink {
public:
    virtual void record(std::string_view text) = 0;

protected:
    ~RecordSink() = default;
};

// One target of an input statement.
using Target = std::variant<int32_t*, float*, bool*, std::string*, char*>;

// Result of reading: ok, or the position of the first field that could not be read.
struct ReadResult {
    bool ok = true;
    int item = 0;          // 1-based number of the offending item when !ok
    int column = 0;        // 1-based first column of the offending field when !ok
    std::string message;   // a short description when !ok
    explicit operator bool() const { return ok; }
};

// A data descriptor as the items or targets meet it: `code` is 'I', 'F', 'E', 'A' or 'L';
// `width` is 0 for an A without width; `decimals` is d of F and E (m of Iw.m, -1 without).
struct DataSlot {
    char code = 'I';
    int width = 0;
    int decimals = -1;
};

// The character set literal text is written in: code page 437, one byte per character, in the
// system's files; UTF-8, as the layout spells it, on a terminal (columns after a character
// outside ASCII are then counted in bytes). Items are written as they stand in both.
enum class Charset { codePage437, utf8 };

class RuntimeFormat;

// A parsed layout, which refers to its program as a string_view refers to its text. A layout of
// the program's own text is parsed while the program is compiled, `fortio::layout<"(I3,F8.4)">`
// (one that does not parse does not compile), into a table that lasts as long as the program; a
// layout made at run time is parsed by a RuntimeFormat, which owns its program and is a Format.
class Format {
public:
    // A program parsed at compile time; see fortio::layout.
    constexpr explicit Format(const detail::Program& program) : program_(program) {}
    // Not of a RuntimeFormat about to end, whose program ends with it.
    Format(const RuntimeFormat&&) = delete;

    std::string_view text() const { return program_.text; }

    // Renders the items. Items left when the layout ends start a new record at the last
    // top-level group (format reversion); output stops before the first data descriptor that has
    // no item left. An item of another kind than its descriptor takes (an integer for F, a
    // number for A) throws FormatError.
    Output write(std::span<const Item> items, Charset charset = Charset::codePage437) const;
    Output write(std::initializer_list<Item> items = {}, Charset charset = Charset::codePage437) const {
        return write(std::span<const Item>(items.begin(), items.size()), charset);
    }
    // The same records handed to `sink` one by one, none kept; returns whether the last record
    // is left open. A FormatError leaves the records before the fault with the sink.
    bool write(std::span<const Item> items, RecordSink& sink, Charset charset = Charset::codePage437) const;

    // Reads one value per target from the record(s): each record is padded with blanks to the
    // width read. Numeric fields read blanks as zeros. A '/' moves to the next record (a missing
    // record reads as blanks). A field that cannot be read leaves its target unchanged and
    // returns !ok; targets before it keep what was read.
    // Targets: I int32_t*, F and E float*, L bool*, A std::string* (Aw makes it w characters
    // long, A reads as many as it holds) or char* (one character; Aw gives the rightmost of the
    // w). A target of another kind, or a literal in the layout, throws FormatError.
    ReadResult read(std::string_view record, std::initializer_list<Target> targets) const;
    ReadResult read(std::string_view record, std::span<const Target> targets) const;
    ReadResult read(const std::vector<std::string>& records, const std::vector<Target>& targets) const;

    // The data descriptors in one pass through the layout, repeat counts expanded (no
    // reversion): what one record read with the layout holds.
    std::vector<DataSlot> dataSlots() const;
    // The data descriptors that `itemCount` items meet in write(), reversion included; throws
    // FormatError when the layout has no data descriptor left for them.
    std::vector<DataSlot> dataSlots(std::size_t itemCount) const;

protected:
    detail::Program program_;
};

// A layout made at run time (the tool's, the form page's indices of two lines), parsed into a
// program of its own.
class RuntimeFormat : public Format {
public:
    // Parses the layout; throws FormatError with the layout in the message when it does not parse.
    explicit RuntimeFormat(std::string_view layout);
    RuntimeFormat(const RuntimeFormat& other);
    RuntimeFormat(RuntimeFormat&& other) noexcept;
    RuntimeFormat& operator=(const RuntimeFormat& other);
    RuntimeFormat& operator=(RuntimeFormat&& other) noexcept;
    ~RuntimeFormat();

private:
    struct Owned;
    std::unique_ptr<Owned> owned_;
};

// The layout S, parsed at compile time: `static constexpr fortio::Format kHeading =
// fortio::layout<"(/,' ** WARNING ==>')">;`.
template <detail::LayoutText S>
inline constexpr Format layout{detail::Program{detail::compiledLayout<S>.code, detail::compiledLayout<S>.pool,
                                               detail::compiledLayout<S>.reversion,
                                               detail::compiledLayout<S>.reversionHasData, S.view()}};

}  // namespace fortio

// The walk through a parsed layout for writing and reading, and the parse of a layout made at run
// time.
//
// The walk keeps the repeat counts of the groups on a stack. Writing follows the record
// positioning of the run-time library on this machine: X, T, TL and TR only move a pending
// position, which is carried out when a literal or a data item is written next, so positioning
// at the end of a record writes no blanks; a record ends at the farthest column written.
#include "fortio/format.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "fortio/field_editing.hpp"

namespace fortio {

namespace {

using detail::Ins;
using detail::isData;
using detail::kMaxDepth;
using detail::kMaxPassColumns;
using detail::Op;
using detail::Program;

std::string describe(const Ins& in) {
    auto num = [](int32_t v) { return std::to_string(v); };
    switch (in.op) {
    case Op::Integer: return "I" + num(in.w) + (in.d >= 0 ? "." + num(in.d) : "");
    case Op::Fixed: return "F" + num(in.w) + "." + num(in.d);
    case Op::Exponent: return "E" + num(in.w) + "." + num(in.d);
    case Op::Logical: return "L" + num(in.w);
    case Op::Chars: return in.w > 0 ? "A" + num(in.w) : "A";
    default: return "?";
    }
}

// ---------------------------------------------------------------------------------------------
// The walk. The visitor says whether items remain (more), handles every non-group instruction
// (data, control) and starts the new record of a reversion (revert, false to end instead).

template <class Visitor>
void walk(const Program& node, Visitor& v) {
    struct Frame {
        std::size_t open;
        int32_t left;
    };
    Frame stack[kMaxDepth];
    int depth = 0;
    std::size_t pc = 0;
    for (;;) {
        const Ins& in = node.code[pc];
        switch (in.op) {
        case Op::Open:
            stack[depth++] = {pc, in.repeat};
            ++pc;
            break;
        case Op::Close:
            if (--stack[depth - 1].left > 0) {
                pc = stack[depth - 1].open + 1;
            } else {
                --depth;
                ++pc;
            }
            break;
        case Op::End:
            if (!v.more() || !v.revert(node.reversionHasData)) return;
            pc = node.reversion;
            depth = 0;
            break;
        case Op::Colon:
            if (!v.more()) return;
            ++pc;
            break;
        default:
            if (isData(in.op)) {
                for (int32_t r = 0; r < in.repeat; ++r) {
                    if (!v.more()) return;
                    v.data(in);
                }
            } else {
                v.control(in);
            }
            ++pc;
            break;
        }
    }
}

[[noreturn]] void noDescriptorLeft(std::string_view layout) {
    throw FormatError("layout " + std::string(layout) + " has no data descriptor for the items left at its end");
}

// ---------------------------------------------------------------------------------------------
// Writing

const char* kindName(std::size_t index) {
    static const char* const kNames[] = {"an integer", "a real", "a logical", "a character item"};
    return kNames[index];
}

// The text of the record being written: in place up to kInPlace characters (every record the
// system writes), on the heap beyond, so that a write allocates nothing of its own.
class RecordText {
public:
    RecordText() { inPlace_.fill(' '); }
    std::size_t size() const { return size_; }
    char* data() { return heap_.empty() ? inPlace_.data() : heap_.data(); }
    std::string_view view() const { return {heap_.empty() ? inPlace_.data() : heap_.data(), size_}; }
    // Longer, the new columns blank.
    void grow(std::size_t size) {
        if (size > kInPlace || !heap_.empty()) {
            if (heap_.empty()) heap_.assign(inPlace_.data(), size_);
            heap_.resize(size, ' ');
        }
        size_ = size;
    }
    void clear() {
        std::memset(inPlace_.data(), ' ', heap_.empty() ? size_ : kInPlace);
        size_ = 0;
        heap_.clear();
    }

private:
    static constexpr std::size_t kInPlace = 256;
    std::array<char, kInPlace> inPlace_;  // blank past size_ while the record is in place
    std::string heap_;                    // the record once it has outgrown inPlace_
    std::size_t size_ = 0;
};

class Writer {
public:
    Writer(const Program& node, std::span<const Item> items, Charset charset, RecordSink& sink)
        : node_(node), layout_(node.text), items_(items), charset_(charset), sink_(sink) {}

    bool more() const { return next_ < items_.size(); }
    bool revert(bool hasData) {
        if (!hasData) noDescriptorLeft(layout_);
        endRecord();
        return true;
    }

    void data(const Ins& in) {
        const Item& item = items_[next_];
        const std::size_t want = in.op == Op::Integer ? 0
                                 : in.op == Op::Fixed || in.op == Op::Exponent ? 1
                                 : in.op == Op::Logical ? 2
                                                        : 3;
        if (item.value().index() != want)
            throw FormatError("item " + std::to_string(next_ + 1) + " of layout " + std::string(layout_) + " is " +
                              kindName(item.value().index()) + ", but its descriptor " + describe(in) +
                              " needs " + kindName(want));
        discharge();
        switch (in.op) {
        case Op::Integer: detail::editInteger(block(in.w), in.w, in.d, std::get<int32_t>(item.value())); break;
        case Op::Fixed: detail::editFixed(block(in.w), in.w, in.d, std::get<float>(item.value())); break;
        case Op::Exponent: detail::editExponent(block(in.w), in.w, in.d, std::get<float>(item.value())); break;
        case Op::Logical: detail::editLogical(block(in.w), in.w, std::get<bool>(item.value())); break;
        default: {
            // Aw: a short item is right-justified, a long one keeps its leftmost w characters.
            const std::string& s = std::get<std::string>(item.value());
            const int n = static_cast<int>(s.size());
            const int w = in.w > 0 ? in.w : n;
            char* p = block(w);
            if (n >= w) {
                std::memcpy(p, s.data(), static_cast<std::size_t>(w));
            } else {
                std::memset(p, ' ', static_cast<std::size_t>(w - n));
                std::memcpy(p + (w - n), s.data(), static_cast<std::size_t>(n));
            }
            break;
        }
        }
        ++next_;
        settle();
    }

    // X, TR, T and TL follow the position arithmetic of the run-time library step by step,
    // quirks included, since the records must be what it writes: a T after a pending move counts
    // from the pending blanks ("('A',5X,T3,'B')" puts B in column 6), and a move left of the
    // start of the record is not made although it is counted.
    void control(const Ins& in) {
        switch (in.op) {
        case Op::Literal:
            discharge();
            if (charset_ == Charset::utf8)
                std::memcpy(block(in.sourceW), node_.pool + in.sourceLink, static_cast<std::size_t>(in.sourceW));
            else
                std::memcpy(block(in.w), node_.pool + in.link, static_cast<std::size_t>(in.w));
            break;
        case Op::Skip: {
            skips_ += in.w;
            const int target = used_ + skips_ - 1;
            pending_ = target - maxPos_ + 1;
            break;
        }
        case Op::Tab:
        case Op::TabLeft: {
            int target;
            if (in.op == Op::TabLeft) {
                if (used_ == 0) {
                    pending_ -= in.w;
                    skips_ = std::max(0, skips_ - in.w);
                }
                target = used_ - in.w;
            } else {
                target = in.w - pending_ - 1;
            }
            target = std::max(target, 0);
            skips_ += target - used_;
            pending_ = std::max(0, pending_ + target - maxPos_);
            break;
        }
        case Op::Slash:
            for (int32_t r = 0; r < in.repeat; ++r) endRecord();
            break;
        case Op::Dollar: openEnd_ = true; break;
        default: break;
        }
        settle();
    }

    // Ends the last record; whether it is left open.
    bool finish() {
        endRecord();
        return openEnd_;
    }

private:
    // A pending move is carried out only when text follows, so moves at the end of a record
    // write nothing. Moving right writes blanks where the record had none and keeps the text
    // that a move back has left to the right; moving back repositions, unless that would go
    // before the start or past the end of the text.
    void discharge() {
        if (skips_ > 0) {
            char* p = block(skips_);
            if (pending_ > 0 && skips_ - pending_ >= 0)
                std::memset(p + (skips_ - pending_), ' ', static_cast<std::size_t>(pending_));
            settle();
        } else if (skips_ < 0) {
            const int to = at_ + skips_;
            if (to >= 0 && to <= static_cast<int>(record_.size())) at_ = to;
            used_ += skips_;
        }
        skips_ = pending_ = 0;
    }
    char* block(int n) {
        const std::size_t end = static_cast<std::size_t>(at_) + static_cast<std::size_t>(n);
        if (record_.size() < end) record_.grow(end);
        char* p = record_.data() + at_;
        at_ += n;
        used_ += n;
        return p;
    }
    void settle() {
        maxPos_ = std::max(maxPos_, used_);
        // A T after TLs at the start of a record counts from a pending move that the widths of
        // the layout do not bound: stop such a layout before its positions grow without end.
        if (std::abs(skips_) > kMaxPassColumns || std::abs(pending_) > kMaxPassColumns || std::abs(used_) > kMaxPassColumns ||
            at_ > kMaxPassColumns)
            throw FormatError("layout " + std::string(layout_) + " moves beyond column " + std::to_string(kMaxPassColumns));
    }
    void endRecord() {
        sink_.record(record_.view());
        record_.clear();
        at_ = used_ = maxPos_ = skips_ = pending_ = 0;
    }

    const Program& node_;
    std::string_view layout_;
    std::span<const Item> items_;
    Charset charset_;
    std::size_t next_ = 0;
    RecordSink& sink_;
    bool openEnd_ = false;
    RecordText record_;  // the text of the record so far; it ends where the record ends
    int at_ = 0;          // where the next character goes in record_
    int used_ = 0;        // the column count the positioning works with (at_ unless a move failed)
    int maxPos_ = 0;      // the farthest column count reached
    int skips_ = 0;       // pending move
    int pending_ = 0;     // how much of the pending move lies past maxPos_ and must be blanked
};

// ---------------------------------------------------------------------------------------------
// Reading

class Reader {
public:
    Reader(std::string_view layout, std::span<const std::string_view> records, std::span<const Target> targets)
        : layout_(layout), records_(records), targets_(targets) {}

    bool more() const { return result_.ok && next_ < targets_.size(); }
    bool revert(bool hasData) {
        if (!hasData) noDescriptorLeft(layout_);
        nextRecord();
        return true;
    }

    void data(const Ins& in) {
        const Target& t = targets_[next_];
        const std::string_view record = recordIndex_ < records_.size() ? records_[recordIndex_] : std::string_view();
        int w = in.w;
        const char* error = nullptr;
        switch (in.op) {
        case Op::Integer: {
            int32_t* const* p = std::get_if<int32_t*>(&t);
            if (!p || !*p) mismatch(in, "an int32_t");
            error = detail::readInteger({record, pos_, w}, **p);
            break;
        }
        case Op::Fixed:
        case Op::Exponent: {
            float* const* p = std::get_if<float*>(&t);
            if (!p || !*p) mismatch(in, "a float");
            error = detail::readReal({record, pos_, w}, in.d, **p);
            break;
        }
        case Op::Logical: {
            bool* const* p = std::get_if<bool*>(&t);
            if (!p || !*p) mismatch(in, "a bool");
            error = detail::readLogical({record, pos_, w}, **p);
            break;
        }
        default: {
            // A into a text takes w characters (A alone: as many as the text holds); into a
            // single character the rightmost one of the field.
            if (std::string* const* s = std::get_if<std::string*>(&t); s && *s) {
                if (w == 0) w = static_cast<int>((*s)->size());
                const detail::Field f{record, pos_, w};
                (*s)->resize(static_cast<std::size_t>(w));
                for (int i = 0; i < w; ++i) (**s)[static_cast<std::size_t>(i)] = f[i];
            } else if (char* const* c = std::get_if<char*>(&t); c && *c) {
                if (w == 0) w = 1;
                **c = detail::Field{record, pos_, w}[w - 1];
            } else {
                mismatch(in, "a std::string or char");
            }
            break;
        }
        }
        if (error) {
            result_.ok = false;
            result_.item = static_cast<int>(next_) + 1;
            result_.column = pos_ + 1;
            result_.message = std::string(error) + " (" + describe(in) + " in columns " + std::to_string(pos_ + 1) +
                              "-" + std::to_string(pos_ + w) + ")";
            return;
        }
        pos_ += w;
        ++next_;
    }

    void control(const Ins& in) {
        switch (in.op) {
        case Op::Literal: throw FormatError("layout " + std::string(layout_) + " has a literal, which cannot be read");
        case Op::Skip: pos_ += in.w; break;
        case Op::Tab: pos_ = in.w - 1; break;
        case Op::TabLeft: pos_ = std::max(0, pos_ - in.w); break;
        case Op::Slash:
            for (int32_t r = 0; r < in.repeat; ++r) nextRecord();
            break;
        default: break;
        }
    }

    ReadResult result() const { return result_; }

private:
    [[noreturn]] void mismatch(const Ins& in, const char* needs) const {
        throw FormatError("target " + std::to_string(next_ + 1) + " of layout " + std::string(layout_) + " does not fit its descriptor " +
                          describe(in) + ", which needs " + needs);
    }
    void nextRecord() {
        ++recordIndex_;
        pos_ = 0;
    }

    std::string_view layout_;
    std::span<const std::string_view> records_;
    std::span<const Target> targets_;
    std::size_t next_ = 0;
    std::size_t recordIndex_ = 0;
    int pos_ = 0;
    ReadResult result_;
};

// ---------------------------------------------------------------------------------------------
// Data slots

class SlotCollector {
public:
    SlotCollector(std::string_view layout, std::size_t count, bool reversion)
        : layout_(layout), count_(count), reversion_(reversion) {}
    bool more() const { return slots.size() < count_; }
    bool revert(bool hasData) {
        if (!reversion_) return false;
        if (!hasData) noDescriptorLeft(layout_);
        return true;
    }
    void data(const Ins& in) {
        static constexpr char kCodes[] = {'I', 'F', 'E', 'L', 'A'};
        slots.push_back(DataSlot{kCodes[static_cast<int>(in.op)], in.w, in.d});
    }
    void control(const Ins&) {}

    std::vector<DataSlot> slots;

private:
    std::string_view layout_;
    std::size_t count_;
    bool reversion_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

namespace detail {

void layoutDoesNotParse(std::string_view layout, std::size_t position, std::string_view why, std::string_view what,
                        std::string_view more) {
    std::string message = "layout ";
    message.append(layout).append(" does not parse at position ").append(std::to_string(position)).append(": ");
    message.append(why).append(what).append(more);
    throw FormatError(message);
}

}  // namespace detail

// The program of a layout parsed at run time, in room of the layout's length.
struct RuntimeFormat::Owned {
    std::string text;
    std::vector<Ins> code;
    std::vector<char> pool;

    void refer(detail::Program& program) const {
        program.code = code.data();
        program.pool = pool.data();
        program.text = text;
    }
};

RuntimeFormat::RuntimeFormat(std::string_view layout) : Format(detail::kEmptyProgram), owned_(std::make_unique<Owned>()) {
    owned_->text = layout;
    owned_->code.resize(detail::codeRoom(layout.size()));
    owned_->pool.resize(detail::poolRoom(layout.size()));
    detail::Parser parser(owned_->text, owned_->code.data(), owned_->pool.data());
    parser.parse();
    owned_->code.resize(parser.codeSize());
    owned_->pool.resize(parser.poolSize());
    program_.reversion = parser.reversion();
    program_.reversionHasData = parser.reversionHasData();
    owned_->refer(program_);
}

RuntimeFormat::RuntimeFormat(const RuntimeFormat& other) : Format(other), owned_(std::make_unique<Owned>(*other.owned_)) {
    owned_->refer(program_);
}

// The moved-from one is left with the layout "()".
RuntimeFormat::RuntimeFormat(RuntimeFormat&& other) noexcept : Format(other), owned_(std::move(other.owned_)) {
    other.program_ = detail::kEmptyProgram;
}

RuntimeFormat& RuntimeFormat::operator=(const RuntimeFormat& other) {
    if (this != &other) *this = RuntimeFormat(other);
    return *this;
}

RuntimeFormat& RuntimeFormat::operator=(RuntimeFormat&& other) noexcept {
    std::swap(program_, other.program_);
    std::swap(owned_, other.owned_);
    return *this;
}

RuntimeFormat::~RuntimeFormat() = default;

Output Format::write(std::span<const Item> items, Charset charset) const {
    struct Collect : RecordSink {
        std::vector<std::string>& records;
        explicit Collect(std::vector<std::string>& r) : records(r) {}
        void record(std::string_view text) override { records.emplace_back(text); }
    };
    Output out;
    Collect collect(out.records);
    out.openEnd = write(items, collect, charset);
    return out;
}

bool Format::write(std::span<const Item> items, RecordSink& sink, Charset charset) const {
    Writer writer(program_, items, charset, sink);
    walk(program_, writer);
    return writer.finish();
}

ReadResult Format::read(std::string_view record, std::initializer_list<Target> targets) const {
    return read(record, std::span<const Target>(targets.begin(), targets.size()));
}

ReadResult Format::read(std::string_view record, std::span<const Target> targets) const {
    Reader reader(program_.text, std::span<const std::string_view>(&record, 1), targets);
    walk(program_, reader);
    return reader.result();
}

ReadResult Format::read(const std::vector<std::string>& records, const std::vector<Target>& targets) const {
    const std::vector<std::string_view> views(records.begin(), records.end());
    Reader reader(program_.text, views, targets);
    walk(program_, reader);
    return reader.result();
}

std::vector<DataSlot> Format::dataSlots() const {
    SlotCollector collector(program_.text, static_cast<std::size_t>(-1), false);
    walk(program_, collector);
    return std::move(collector.slots);
}

std::vector<DataSlot> Format::dataSlots(std::size_t itemCount) const {
    SlotCollector collector(program_.text, itemCount, true);
    walk(program_, collector);
    return std::move(collector.slots);
}

}  // namespace fortio

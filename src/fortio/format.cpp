// Layout parsing and the walk through a parsed layout for writing and reading.
//
// A layout is parsed once into a flat list of instructions; a group becomes an Open and a Close
// around its contents, and the walk keeps the repeat counts on a stack. Writing follows the record positioning of the run-time library on this
// machine: X, T, TL and TR only move a pending position, which is carried out when a literal or a
// data item is written next, so positioning at the end of a record writes no blanks; a record
// ends at the farthest column written.
#include "fortio/format.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "fortio/code_page.hpp"
#include "fortio/field_editing.hpp"

namespace fortio {

namespace {

enum class Op : uint8_t {
    Integer,   // Iw, Iw.m
    Fixed,     // Fw.d
    Exponent,  // Ew.d
    Logical,   // Lw
    Chars,     // Aw, A
    Literal,   // 'text', "text", nHtext
    Skip,      // nX, TRn
    Tab,       // Tc
    TabLeft,   // TLn
    Slash,     // /
    Dollar,    // $
    Colon,     // :
    Open,      // n(
    Close,     // )
    End,       // the closing parenthesis of the layout
};

bool isData(Op op) { return op <= Op::Chars; }

struct Ins {
    Op op;
    int32_t repeat = 1;  // data descriptors, Slash, Open
    int32_t w = 0;       // width; column of Tc; n of nX, TLn, TRn; length of a literal
    int32_t d = -1;      // decimals of F and E; m of Iw.m (-1: none)
    int32_t link = 0;    // Literal: offset of its text in the pool
    int32_t sourceLink = 0, sourceW = 0;  // Literal: its text as the layout spells it
};

// Nesting depth of groups; the layouts of the system use two levels.
constexpr int kMaxDepth = 32;
// Repeat counts and positions beyond this are taken as a typing error in the layout.
constexpr int32_t kMaxCount = 100000;
// One pass through a layout, repeats expanded, stays within these many steps and columns, so
// that no layout (the tool takes them from the command line) runs for long or overflows a
// column count.
constexpr int64_t kMaxPassSteps = 1000000;
constexpr int64_t kMaxPassColumns = 10000000;

struct Program {
    std::vector<Ins> code;
    std::string pool;           // the text of the literals, in code page 437
    std::string sourcePool;     // the same as the layout spells them (UTF-8), for a terminal
    std::size_t reversion = 0;  // where items left at the end of the layout resume
    bool reversionHasData = false;
};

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
// Parsing

class Parser {
public:
    Parser(std::string_view text, Program& node) : text_(text), node_(node) {}

    void parse() {
        // An instruction takes two characters of the layout or more; the literals take no more
        // than their text. Reserved once, the program is built without growing.
        node_.code.reserve(text_.size() / 2 + 2);
        node_.pool.reserve(text_.size());
        node_.sourcePool.reserve(text_.size());
        skipBlanks();
        if (atEnd() || text_[i_] != '(') fail("a layout begins with '('");
        ++i_;
        OpenGroups open;  // the Open instructions of the groups being parsed
        std::size_t lastTopGroup = 0;
        bool haveTopGroup = false;
        bool afterItem = false;   // an item was parsed since the last comma or '('
        bool afterComma = false;
        for (;;) {
            skipBlanks();
            if (atEnd()) fail("missing ')'");
            const char c = text_[i_];
            if (c == ',') {
                if (!afterItem) fail("misplaced comma");
                ++i_;
                afterItem = false;
                afterComma = true;
                continue;
            }
            if (c == ')') {
                if (afterComma && !afterItem) fail("comma before ')'");
                ++i_;
                if (open.empty()) break;
                const std::size_t o = open.back();
                open.pop_back();
                if (o + 1 == node_.code.size()) fail("empty group");
                node_.code.push_back(Ins{Op::Close});
                closeWeight(node_.code[o].repeat);
                if (open.empty()) {
                    lastTopGroup = o;
                    haveTopGroup = true;
                }
                afterItem = true;
                afterComma = false;
                continue;
            }
            if (parseItem(open)) {
                if (static_cast<int>(open.size()) >= kMaxDepth) fail("groups nested too deeply");
            }
            afterItem = true;
            afterComma = false;
        }
        skipBlanks();
        if (!atEnd()) fail("text after the closing ')'");
        node_.code.push_back(Ins{Op::End});
        node_.reversion = haveTopGroup ? lastTopGroup : 0;
        node_.reversionHasData = std::any_of(node_.code.begin() + static_cast<std::ptrdiff_t>(node_.reversion),
                                             node_.code.end(), [](const Ins& in) { return isData(in.op); });
    }

private:
    // The groups being parsed, innermost last; parse() fails before they nest deeper than kMaxDepth.
    struct OpenGroups {
        std::array<std::size_t, kMaxDepth + 1> at{};
        int count = 0;
        bool empty() const { return count == 0; }
        std::size_t size() const { return static_cast<std::size_t>(count); }
        std::size_t back() const { return at[static_cast<std::size_t>(count - 1)]; }
        void pop_back() { --count; }
        void push_back(std::size_t o) { at[static_cast<std::size_t>(count++)] = o; }
    };

    [[noreturn]] void fail(const std::string& why) const {
        throw FormatError("layout " + std::string(text_) + " does not parse at position " +
                          std::to_string(i_ + 1) + ": " + why);
    }

    // The size of one pass through the group being parsed, [0] for the layout itself.
    struct Weight {
        int64_t steps = 0;
        int64_t columns = 0;
    };
    void addWeight(Weight& to, int64_t times, const Weight& what) {
        to.steps += times * what.steps;
        to.columns += times * what.columns;
        if (to.steps > kMaxPassSteps || to.columns > kMaxPassColumns) fail("the layout expands too far");
    }
    void emit(const Ins& in) {
        node_.code.push_back(in);
        const bool repeated = isData(in.op) || in.op == Op::Slash;
        const int64_t times = repeated ? in.repeat : 1;
        const bool moves = in.op != Op::Slash && in.op != Op::Dollar && in.op != Op::Colon;
        addWeight(weights_[depth_], times, Weight{1, moves ? in.w : 0});
    }
    void closeWeight(int32_t repeat) {
        const Weight group = weights_[depth_];
        --depth_;
        addWeight(weights_[depth_], repeat, group);
        addWeight(weights_[depth_], 1, Weight{1, 0});
    }

    bool atEnd() const { return i_ >= text_.size(); }
    void skipBlanks() {
        while (!atEnd() && text_[i_] == ' ') ++i_;
    }
    char peekUpper() {
        skipBlanks();
        if (atEnd()) return '\0';
        char c = text_[i_];
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    bool peekDigit() {
        skipBlanks();
        return !atEnd() && text_[i_] >= '0' && text_[i_] <= '9';
    }
    // An unsigned number; blanks between its digits are not significant.
    int32_t number(const char* what) {
        if (!peekDigit()) fail(std::string("expected ") + what);
        int64_t v = 0;
        while (peekDigit()) {
            v = v * 10 + (text_[i_++] - '0');
            if (v > kMaxCount) fail(std::string(what) + " too large");
        }
        return static_cast<int32_t>(v);
    }
    int32_t positive(const char* what) {
        const int32_t v = number(what);
        if (v == 0) fail(std::string(what) + " must be positive");
        return v;
    }
    int32_t width(const char* what) {
        const int32_t v = positive(what);
        if (v > detail::kMaxFieldWidth) fail(std::string(what) + " too large");
        return v;
    }

    void literal(char quote) {
        ++i_;
        Ins in{Op::Literal};
        const std::size_t start = node_.sourcePool.size();
        for (;;) {
            if (atEnd()) fail("unterminated literal");
            const char c = text_[i_++];
            if (c == quote) {
                if (!atEnd() && text_[i_] == quote) {
                    ++i_;
                } else {
                    break;
                }
            }
            node_.sourcePool.push_back(c);
        }
        // One column per character: the literal is written in code page 437.
        const std::string_view text = std::string_view(node_.sourcePool).substr(start);
        in.sourceLink = static_cast<int32_t>(start);
        in.sourceW = static_cast<int32_t>(text.size());
        in.link = static_cast<int32_t>(node_.pool.size());
        if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            node_.pool += text;
        else
            node_.pool += utf8ToCodePage437(text);
        in.w = static_cast<int32_t>(node_.pool.size()) - in.link;
        emit(in);
    }

    void hollerith(int32_t n) {
        ++i_;  // the H
        if (text_.size() - i_ < static_cast<std::size_t>(n)) fail("Hollerith text runs past the end");
        Ins in{Op::Literal};
        in.link = static_cast<int32_t>(node_.pool.size());
        in.w = n;
        node_.pool.append(text_.substr(i_, static_cast<std::size_t>(n)));
        in.sourceLink = static_cast<int32_t>(node_.sourcePool.size());
        in.sourceW = n;
        node_.sourcePool.append(text_.substr(i_, static_cast<std::size_t>(n)));
        i_ += static_cast<std::size_t>(n);
        emit(in);
    }

    void data(char letter, int32_t repeat) {
        ++i_;
        Ins in;
        in.repeat = repeat;
        switch (letter) {
        case 'I':
            in.op = Op::Integer;
            in.w = width("width of I");
            if (peekUpper() == '.') {
                ++i_;
                in.d = number("minimum digits of I");
                if (in.d > detail::kMaxFieldWidth) fail("minimum digits of I too large");
            }
            break;
        case 'F':
        case 'E':
            in.op = letter == 'F' ? Op::Fixed : Op::Exponent;
            in.w = width(letter == 'F' ? "width of F" : "width of E");
            if (peekUpper() != '.') fail("expected '.' and the number of decimals");
            ++i_;
            in.d = number("number of decimals");
            if (in.d > detail::kMaxFieldWidth) fail("number of decimals too large");
            if (letter == 'E' && in.d == 0) fail("E needs at least one digit");
            break;
        case 'L':
            in.op = Op::Logical;
            in.w = width("width of L");
            break;
        default:  // 'A'
            in.op = Op::Chars;
            in.w = peekDigit() ? width("width of A") : 0;
            break;
        }
        emit(in);
    }

    // Parses one item; returns true when it opened a group.
    bool parseItem(OpenGroups& open) {
        int32_t repeat = -1;
        if (peekDigit()) repeat = positive("repeat count");
        const char c = peekUpper();
        if (repeat > 0) {
            switch (c) {
            case '(': break;
            case 'X': {
                ++i_;
                Ins in{Op::Skip};
                in.w = repeat;
                emit(in);
                return false;
            }
            case 'H': hollerith(repeat); return false;
            case '/': {
                ++i_;
                Ins in{Op::Slash};
                in.repeat = repeat;
                emit(in);
                return false;
            }
            case 'I':
            case 'F':
            case 'E':
            case 'L':
            case 'A': data(c, repeat); return false;
            case 'P': fail("scale factors are not supported");
            default: fail("a repeat count must precede a group or a data descriptor");
            }
        }
        switch (c) {
        case '(': {
            ++i_;
            Ins in{Op::Open};
            in.repeat = repeat > 0 ? repeat : 1;
            open.push_back(node_.code.size());
            node_.code.push_back(in);
            weights_[++depth_] = Weight{};
            return true;
        }
        case '\'':
        case '"': literal(text_[i_]); return false;
        case '/': ++i_; emit(Ins{Op::Slash}); return false;
        case '$': ++i_; emit(Ins{Op::Dollar}); return false;
        case ':': ++i_; emit(Ins{Op::Colon}); return false;
        case 'X': {  // a bare X is 1X, as the run-time library accepts it
            ++i_;
            Ins in{Op::Skip};
            in.w = 1;
            emit(in);
            return false;
        }
        case 'T': {
            ++i_;
            Ins in;
            const char next = peekUpper();
            if (next == 'L' || next == 'R') {
                ++i_;
                in.op = next == 'L' ? Op::TabLeft : Op::Skip;
                in.w = positive(next == 'L' ? "count of TL" : "count of TR");
            } else {
                in.op = Op::Tab;
                in.w = positive("column of T");
            }
            emit(in);
            return false;
        }
        case 'I':
        case 'F':
        case 'E':
        case 'L':
        case 'A': data(c, 1); return false;
        default:
            fail(c == '\0' ? std::string("missing ')'") : "unknown descriptor '" + std::string(1, text_[i_]) + "'");
        }
    }

    std::string_view text_;
    Program& node_;
    std::size_t i_ = 0;
    std::array<Weight, kMaxDepth + 1> weights_{};  // [0] the layout, [depth_] the innermost group
    std::size_t depth_ = 0;
};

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

[[noreturn]] void noDescriptorLeft(const std::string& layout) {
    throw FormatError("layout " + layout + " has no data descriptor for the items left at its end");
}

// ---------------------------------------------------------------------------------------------
// Writing

const char* kindName(std::size_t index) {
    static const char* const kNames[] = {"an integer", "a real", "a logical", "a character item"};
    return kNames[index];
}

class Writer {
public:
    Writer(const Program& node, const std::string& layout, std::span<const Item> items, Charset charset)
        : node_(node), layout_(layout), items_(items), charset_(charset) {}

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
            throw FormatError("item " + std::to_string(next_ + 1) + " of layout " + layout_ + " is " +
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
                std::memcpy(block(in.sourceW), node_.sourcePool.data() + in.sourceLink, static_cast<std::size_t>(in.sourceW));
            else
                std::memcpy(block(in.w), node_.pool.data() + in.link, static_cast<std::size_t>(in.w));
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
        case Op::Dollar: out_.openEnd = true; break;
        default: break;
        }
        settle();
    }

    Output finish() {
        endRecord();
        return std::move(out_);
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
        if (record_.size() < end) record_.resize(end, ' ');
        char* p = record_.data() + at_;
        at_ += n;
        used_ += n;
        return p;
    }
    void settle() {
        maxPos_ = std::max(maxPos_, used_);
        // A T after TLs at the start of a record counts from a pending move that the widths of
        // the layout do not bound: stop such a layout before its positions grow without end.
        if (std::max({std::abs(skips_), std::abs(pending_), std::abs(used_), at_}) > kMaxPassColumns)
            throw FormatError("layout " + layout_ + " moves beyond column " + std::to_string(kMaxPassColumns));
    }
    void endRecord() {
        out_.records.push_back(std::move(record_));
        record_.clear();
        at_ = used_ = maxPos_ = skips_ = pending_ = 0;
    }

    const Program& node_;
    const std::string& layout_;
    std::span<const Item> items_;
    Charset charset_;
    std::size_t next_ = 0;
    Output out_;
    std::string record_;  // the text of the record so far; it ends where the record ends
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
    Reader(const std::string& layout, std::span<const std::string_view> records, std::span<const Target> targets)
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
        case Op::Literal: throw FormatError("layout " + layout_ + " has a literal, which cannot be read");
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
        throw FormatError("target " + std::to_string(next_ + 1) + " of layout " + layout_ + " does not fit its descriptor " +
                          describe(in) + ", which needs " + needs);
    }
    void nextRecord() {
        ++recordIndex_;
        pos_ = 0;
    }

    const std::string& layout_;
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
    SlotCollector(const std::string& layout, std::size_t count, bool reversion)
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
    const std::string& layout_;
    std::size_t count_;
    bool reversion_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

struct Format::Node : Program {};

Format::Format(std::string_view layout) : text_(layout), root_(std::make_unique<Node>()) {
    Parser(text_, *root_).parse();
}

Format::~Format() = default;
Format::Format(const Format& other) : text_(other.text_), root_(std::make_unique<Node>(*other.root_)) {}
Format& Format::operator=(const Format& other) {
    if (this != &other) {
        text_ = other.text_;
        root_ = std::make_unique<Node>(*other.root_);
    }
    return *this;
}
Format::Format(Format&&) noexcept = default;
Format& Format::operator=(Format&&) noexcept = default;

Output Format::write(std::span<const Item> items, Charset charset) const {
    Writer writer(*root_, text_, items, charset);
    walk(*root_, writer);
    return writer.finish();
}

ReadResult Format::read(std::string_view record, std::initializer_list<Target> targets) const {
    return read(record, std::span<const Target>(targets.begin(), targets.size()));
}

ReadResult Format::read(std::string_view record, std::span<const Target> targets) const {
    Reader reader(text_, std::span<const std::string_view>(&record, 1), targets);
    walk(*root_, reader);
    return reader.result();
}

ReadResult Format::read(const std::vector<std::string>& records, const std::vector<Target>& targets) const {
    const std::vector<std::string_view> views(records.begin(), records.end());
    Reader reader(text_, views, targets);
    walk(*root_, reader);
    return reader.result();
}

std::vector<DataSlot> Format::dataSlots() const {
    SlotCollector collector(text_, static_cast<std::size_t>(-1), false);
    walk(*root_, collector);
    return std::move(collector.slots);
}

std::vector<DataSlot> Format::dataSlots(std::size_t itemCount) const {
    SlotCollector collector(text_, itemCount, true);
    walk(*root_, collector);
    return std::move(collector.slots);
}

}  // namespace fortio

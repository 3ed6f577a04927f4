// The program a layout is parsed into, and the parser, usable at compile time.
//
// A layout is parsed into a flat list of instructions; a group becomes an Open and a Close around
// its contents, and the walk keeps the repeat counts on a stack. The literals' text lies in one
// pool, each literal once as the layout spells it and, when that is not ASCII, once more in code
// page 437. The parser writes into room its caller provides (codeRoom and poolRoom of the
// layout's length), so that the same code parses a layout of the program's text while it is
// compiled, into a table of exactly the program's size, and a layout made at run time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fortio/code_page.hpp"
#include "fortio/field_editing.hpp"

namespace fortio::detail {

enum class Op : std::uint8_t {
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

constexpr bool isData(Op op) { return op <= Op::Chars; }

struct Ins {
    Op op = Op::End;
    std::int32_t repeat = 1;  // data descriptors, Slash, Open
    std::int32_t w = 0;       // width; column of Tc; n of nX, TLn, TRn; length of a literal
    std::int32_t d = -1;      // decimals of F and E; m of Iw.m (-1: none)
    std::int32_t link = 0;    // Literal: offset of its text in code page 437 in the pool
    std::int32_t sourceLink = 0, sourceW = 0;  // Literal: its text as the layout spells it (UTF-8)
};

// Nesting depth of groups; the layouts of the system use two levels.
constexpr int kMaxDepth = 32;
// Repeat counts and positions beyond this are taken as a typing error in the layout.
constexpr std::int32_t kMaxCount = 100000;
// One pass through a layout, repeats expanded, stays within these many steps and columns, so
// that no layout (the tool takes them from the command line) runs for long or overflows a
// column count.
constexpr std::int64_t kMaxPassSteps = 1000000;
constexpr std::int64_t kMaxPassColumns = 10000000;

// A parsed layout: its instructions (ending in End), the pool of its literals, where items left
// at the end of the layout resume, and the layout's text.
struct Program {
    const Ins* code = nullptr;
    const char* pool = nullptr;
    std::size_t reversion = 0;
    bool reversionHasData = false;
    std::string_view text;
};

// The room a layout of `length` characters needs: every instruction takes a character of the
// layout or more (the End its closing parenthesis), and every character of a literal is in the
// pool at most twice.
constexpr std::size_t codeRoom(std::size_t length) { return length + 1; }
constexpr std::size_t poolRoom(std::size_t length) { return 2 * length + 1; }

// Throws FormatError: "layout <layout> does not parse at position <position>: <why>" (the three
// parts of the reason joined). Not constexpr: a layout parsed at compile time that reaches it does
// not compile, and the compiler's notes show the call with its reason.
[[noreturn]] void layoutDoesNotParse(std::string_view layout, std::size_t position, std::string_view why,
                                     std::string_view what = {}, std::string_view more = {});

class Parser {
public:
    constexpr Parser(std::string_view text, Ins* code, char* pool) : text_(text), code_(code), pool_(pool) {}

    constexpr void parse() {
        skipBlanks();
        if (atEnd() || text_[i_] != '(') doesNotParse("a layout begins with '('");
        ++i_;
        OpenGroups open;  // the Open instructions of the groups being parsed
        std::size_t lastTopGroup = 0;
        bool haveTopGroup = false;
        bool afterItem = false;  // an item was parsed since the last comma or '('
        bool afterComma = false;
        for (;;) {
            skipBlanks();
            if (atEnd()) doesNotParse("missing ')'");
            const char c = text_[i_];
            if (c == ',') {
                if (!afterItem) doesNotParse("misplaced comma");
                ++i_;
                afterItem = false;
                afterComma = true;
                continue;
            }
            if (c == ')') {
                if (afterComma && !afterItem) doesNotParse("comma before ')'");
                ++i_;
                if (open.empty()) break;
                const std::size_t o = open.back();
                open.pop_back();
                if (o + 1 == codeSize_) doesNotParse("empty group");
                push(Ins{Op::Close});
                closeWeight(code_[o].repeat);
                if (open.empty()) {
                    lastTopGroup = o;
                    haveTopGroup = true;
                }
                afterItem = true;
                afterComma = false;
                continue;
            }
            if (parseItem(open)) {
                if (static_cast<int>(open.size()) >= kMaxDepth) doesNotParse("groups nested too deeply");
            }
            afterItem = true;
            afterComma = false;
        }
        skipBlanks();
        if (!atEnd()) doesNotParse("text after the closing ')'");
        push(Ins{Op::End});
        reversion_ = haveTopGroup ? lastTopGroup : 0;
        for (std::size_t k = reversion_; k < codeSize_; ++k) reversionHasData_ = reversionHasData_ || isData(code_[k].op);
    }

    constexpr std::size_t codeSize() const { return codeSize_; }
    constexpr std::size_t poolSize() const { return poolSize_; }
    constexpr std::size_t reversion() const { return reversion_; }
    constexpr bool reversionHasData() const { return reversionHasData_; }

private:
    // The groups being parsed, innermost last; parse() fails before they nest deeper than kMaxDepth.
    struct OpenGroups {
        std::array<std::size_t, kMaxDepth + 1> at{};
        int count = 0;
        constexpr bool empty() const { return count == 0; }
        constexpr std::size_t size() const { return static_cast<std::size_t>(count); }
        constexpr std::size_t back() const { return at[static_cast<std::size_t>(count - 1)]; }
        constexpr void pop_back() { --count; }
        constexpr void push_back(std::size_t o) { at[static_cast<std::size_t>(count++)] = o; }
    };

    [[noreturn]] void doesNotParse(std::string_view why, std::string_view what = {}, std::string_view more = {}) const {
        layoutDoesNotParse(text_, i_ + 1, why, what, more);
    }

    // The size of one pass through the group being parsed, [0] for the layout itself.
    struct Weight {
        std::int64_t steps = 0;
        std::int64_t columns = 0;
    };
    constexpr void addWeight(Weight& to, std::int64_t times, const Weight& what) const {
        to.steps += times * what.steps;
        to.columns += times * what.columns;
        if (to.steps > kMaxPassSteps || to.columns > kMaxPassColumns) doesNotParse("the layout expands too far");
    }
    constexpr void push(const Ins& in) { code_[codeSize_++] = in; }
    constexpr void emit(const Ins& in) {
        push(in);
        const bool repeated = isData(in.op) || in.op == Op::Slash;
        const std::int64_t times = repeated ? in.repeat : 1;
        const bool moves = in.op != Op::Slash && in.op != Op::Dollar && in.op != Op::Colon;
        addWeight(weights_[depth_], times, Weight{1, moves ? in.w : 0});
    }
    constexpr void closeWeight(std::int32_t repeat) {
        const Weight group = weights_[depth_];
        --depth_;
        addWeight(weights_[depth_], repeat, group);
        addWeight(weights_[depth_], 1, Weight{1, 0});
    }

    constexpr bool atEnd() const { return i_ >= text_.size(); }
    constexpr void skipBlanks() {
        while (!atEnd() && text_[i_] == ' ') ++i_;
    }
    constexpr char peekUpper() {
        skipBlanks();
        if (atEnd()) return '\0';
        const char c = text_[i_];
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    constexpr bool peekDigit() {
        skipBlanks();
        return !atEnd() && text_[i_] >= '0' && text_[i_] <= '9';
    }
    // An unsigned number; blanks between its digits are not significant.
    constexpr std::int32_t number(std::string_view what) {
        if (!peekDigit()) doesNotParse("expected ", what);
        std::int64_t v = 0;
        while (peekDigit()) {
            v = v * 10 + (text_[i_++] - '0');
            if (v > kMaxCount) doesNotParse(what, " too large");
        }
        return static_cast<std::int32_t>(v);
    }
    constexpr std::int32_t positive(std::string_view what) {
        const std::int32_t v = number(what);
        if (v == 0) doesNotParse(what, " must be positive");
        return v;
    }
    constexpr std::int32_t width(std::string_view what) {
        const std::int32_t v = positive(what);
        if (v > kMaxFieldWidth) doesNotParse(what, " too large");
        return v;
    }

    constexpr void literal(char quote) {
        ++i_;
        Ins in{Op::Literal};
        in.sourceLink = static_cast<std::int32_t>(poolSize_);
        bool ascii = true;
        for (;;) {
            if (atEnd()) doesNotParse("unterminated literal");
            const char c = text_[i_++];
            if (c == quote) {
                if (!atEnd() && text_[i_] == quote) {
                    ++i_;
                } else {
                    break;
                }
            }
            pool_[poolSize_++] = c;
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        }
        in.sourceW = static_cast<std::int32_t>(poolSize_) - in.sourceLink;
        // One column per character: the literal is written in code page 437.
        in.link = in.sourceLink;
        if (!ascii) {
            in.link = static_cast<std::int32_t>(poolSize_);
            poolSize_ += utf8ToCodePage437(std::string_view(pool_ + in.sourceLink, static_cast<std::size_t>(in.sourceW)),
                                           pool_ + poolSize_);
        }
        in.w = static_cast<std::int32_t>(poolSize_) - in.link;
        emit(in);
    }

    constexpr void hollerith(std::int32_t n) {
        ++i_;  // the H
        if (text_.size() - i_ < static_cast<std::size_t>(n)) doesNotParse("Hollerith text runs past the end");
        Ins in{Op::Literal};
        in.link = in.sourceLink = static_cast<std::int32_t>(poolSize_);
        in.w = in.sourceW = n;
        for (std::int32_t k = 0; k < n; ++k) pool_[poolSize_++] = text_[i_++];
        emit(in);
    }

    constexpr void data(char letter, std::int32_t repeat) {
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
                if (in.d > kMaxFieldWidth) doesNotParse("minimum digits of I too large");
            }
            break;
        case 'F':
        case 'E':
            in.op = letter == 'F' ? Op::Fixed : Op::Exponent;
            in.w = width(letter == 'F' ? "width of F" : "width of E");
            if (peekUpper() != '.') doesNotParse("expected '.' and the number of decimals");
            ++i_;
            in.d = number("number of decimals");
            if (in.d > kMaxFieldWidth) doesNotParse("number of decimals too large");
            if (letter == 'E' && in.d == 0) doesNotParse("E needs at least one digit");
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
    constexpr bool parseItem(OpenGroups& open) {
        std::int32_t repeat = -1;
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
            case 'P': doesNotParse("scale factors are not supported");
            default: doesNotParse("a repeat count must precede a group or a data descriptor");
            }
        }
        switch (c) {
        case '(': {
            ++i_;
            Ins in{Op::Open};
            in.repeat = repeat > 0 ? repeat : 1;
            open.push_back(codeSize_);
            push(in);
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
            if (c == '\0') doesNotParse("missing ')'");
            doesNotParse("unknown descriptor '", text_.substr(i_, 1), "'");
        }
    }

    std::string_view text_;
    Ins* code_;
    char* pool_;
    std::size_t codeSize_ = 0;
    std::size_t poolSize_ = 0;
    std::size_t reversion_ = 0;
    bool reversionHasData_ = false;
    std::size_t i_ = 0;
    std::array<Weight, kMaxDepth + 1> weights_{};  // [0] the layout, [depth_] the innermost group
    std::size_t depth_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Layouts parsed while the program is compiled.

// The text of a layout as a template argument.
template <std::size_t N>
struct LayoutText {
    char chars[N] = {};
    consteval LayoutText(const char (&text)[N]) {
        for (std::size_t k = 0; k < N; ++k) chars[k] = text[k];
    }
    constexpr std::string_view view() const { return std::string_view(chars, N - 1); }
};

template <std::size_t CodeSize, std::size_t PoolSize>
struct CompiledProgram {
    Ins code[CodeSize] = {};
    char pool[PoolSize + 1] = {};
    std::size_t reversion = 0;
    bool reversionHasData = false;
};

struct ProgramSize {
    std::size_t code = 0;
    std::size_t pool = 0;
};

template <LayoutText S>
consteval ProgramSize programSize() {
    constexpr std::size_t n = S.view().size();
    Ins code[codeRoom(n)] = {};
    char pool[poolRoom(n)] = {};
    Parser parser(S.view(), code, pool);
    parser.parse();
    return ProgramSize{parser.codeSize(), parser.poolSize()};
}

// Parsed twice: once for the size of the table, once into it.
template <LayoutText S>
consteval auto compileLayout() {
    constexpr ProgramSize size = programSize<S>();
    CompiledProgram<size.code, size.pool> program;
    Parser parser(S.view(), program.code, program.pool);
    parser.parse();
    program.reversion = parser.reversion();
    program.reversionHasData = parser.reversionHasData();
    return program;
}

template <LayoutText S>
inline constexpr auto compiledLayout = compileLayout<S>();

// The program of the layout "()", what a RuntimeFormat holds after it has been moved from.
inline constexpr Program kEmptyProgram{compiledLayout<"()">.code, compiledLayout<"()">.pool, 0, false, "()"};

}  // namespace fortio::detail

// What fortio refuses (layouts that do not parse, items and targets of the wrong kind, fields
// that cannot be read) and the reading rules that have no counterpart in gfortran.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fortio/format.hpp"
#include "support/test_support.hpp"

namespace fortio {
namespace {

TEST(FormatParse, RefusesMalformedLayouts) {
    const char* const kBad[] = {
        "",            "I3",         "(I3",        "(I3))",        "((I3)",       "(I3)x",
        "(I3,,I3)",    "(,I3)",      "(I3,)",      "(Q3)",         "(I)",         "(F5)",
        "(F5.)",       "(E8.0)",     "(I0)",       "(0X)",         "(0(I2))",     "(3'ab')",
        "(T0)",        "(TL)",       "(2P,F5.1)",  "('open)",      "(5Habc)",     "(())",
        "(F4.X,1H/,A1)", "(F7. ,I3)", "(F9.*)",    "(I1000)",      "(3T5)",
        "(100000(100000X))",          "(100(100(100(I1))))",        // expand too far
    };
    for (const char* layout : kBad) {
        EXPECT_THROW(RuntimeFormat{layout}, FormatError) << layout;
    }
    try {
        RuntimeFormat bad("(I3,Q2)");
        FAIL() << "parsed";
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("(I3,Q2)"), std::string::npos) << e.what();
    }
}

TEST(FormatWrite, RefusesItemsOfTheWrongKind) {
    EXPECT_THROW(RuntimeFormat("(F5.2)").write({int32_t{3}}), FormatError);
    EXPECT_THROW(RuntimeFormat("(I3)").write({1.5f}), FormatError);
    EXPECT_THROW(RuntimeFormat("(A3)").write({int32_t{3}}), FormatError);
    EXPECT_THROW(RuntimeFormat("(L1)").write({"T"}), FormatError);
    EXPECT_THROW(RuntimeFormat("(I3)").write({true}), FormatError);
    // Items left over with nothing to take them.
    EXPECT_THROW(RuntimeFormat("('text')").write({int32_t{1}}), FormatError);
    EXPECT_THROW(RuntimeFormat("(I1,(2X))").write({int32_t{1}, int32_t{2}}), FormatError);
}

// Tabs whose positions grow with every repeat (T counts from the pending move that TL left) are
// refused before the record outgrows memory; found by fuzzing.
TEST(FormatWrite, RefusesPositionsWithoutEnd) {
    const Items items(41, Item("ab"));
    EXPECT_THROW(RuntimeFormat("(41(A2,T6T4T4))").write(items), FormatError);
    EXPECT_THROW(RuntimeFormat("(1X,21(1XT70T27TL4T27TL4L1))").write(Items(21, Item(true))), FormatError);
}

// Records handed to a sink one by one are those write() returns, also records longer than the
// writer holds in place (a move back across that length, text written past it).
TEST(FormatWrite, RecordsToASinkAreTheOutputsRecords) {
    struct Kept : RecordSink {
        std::vector<std::string> records;
        void record(std::string_view text) override { records.emplace_back(text); }
    };
    const std::string longText(300, 'w');
    const struct {
        const char* layout;
        Items items;
    } kCases[] = {
        {"(I3,/,2X,'a',$)", {int32_t{12}}},
        {"(A,TL100,'b',T400,I2)", {longText, int32_t{7}}},
        {"(T250,A,/,A1)", {"0123456789", "z"}},
        {"(3(I2,:,'-'))", {int32_t{1}, int32_t{2}}},
    };
    for (const auto& c : kCases) {
        const RuntimeFormat format(c.layout);
        Kept kept;
        const bool openEnd = format.write(c.items, kept);
        const Output out = format.write(c.items);
        EXPECT_EQ(kept.records, out.records) << c.layout;
        EXPECT_EQ(openEnd, out.openEnd) << c.layout;
    }
    const Output out = RuntimeFormat("(A,TL100,'b',T400,I2)").write({longText, int32_t{7}});
    ASSERT_EQ(out.records.size(), 1u);
    EXPECT_EQ(out.records[0].size(), 401u);
    EXPECT_EQ(out.records[0].substr(198, 4), "wwbw");
    EXPECT_EQ(out.records[0].substr(300, 4), "    ");
    EXPECT_EQ(out.records[0].substr(399), " 7");
}

// F writes the digits printf writes for the exact value, correctly rounded and an exact tie to
// even, whether the field takes the short way (few decimals, a value below 2^53 once scaled) or
// not: values of every magnitude, those next to where the short way ends, and exact ties.
TEST(FormatWrite, FixedDigitsAreThoseOfPrintf) {
    std::mt19937 random(20270102);
    std::vector<float> values;
    for (int i = 0; i < 2000; ++i) {
        float v;
        do {
            uint32_t bits = static_cast<uint32_t>(random());
            std::memcpy(&v, &bits, sizeof v);
        } while (!std::isfinite(v) || std::fabs(v) > 1e30f);
        values.push_back(v);
    }
    for (int d = 0; d <= 14; ++d) {
        const float edge = static_cast<float>(std::ldexp(1.0, 53) / std::pow(10.0, d));
        for (float v = std::nextafter(edge, 0.0f), k = 0; k < 3; ++k, v = std::nextafter(v, 1e38f)) values.push_back(v);
    }
    for (int i = 0; i < 500; ++i) values.push_back(static_cast<float>((random() % 40000) / std::ldexp(1.0, static_cast<int>(random() % 9))));
    values.push_back(-0.0f);
    for (const float v : values) {
        for (int d = 0; d <= 14; ++d) {
            char expected[128];
            std::snprintf(expected, sizeof expected, "%*.*f%s", d == 0 ? 59 : 60, d, static_cast<double>(v), d == 0 ? "." : "");
            const std::string layout = "(F60." + std::to_string(d) + ")";
            ASSERT_EQ(RuntimeFormat(layout).write({v}).records.at(0), expected) << layout << " " << v;
        }
    }
}

// F reads the value strtof gives for the digits, correctly rounded, whether the field takes the
// short way (digits below 2^24, at most ten decimals) or not: random digits, points and widths.
TEST(FormatRead, RealsAreThoseOfStrtof) {
    std::mt19937 random(20270103);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int i = 0; i < 20000; ++i) {
        std::string digits;
        for (int k = pick(1, 12); k > 0; --k) digits += static_cast<char>('0' + pick(0, 9));
        if (pick(0, 3) == 0) digits = "16777" + digits.substr(0, 3);  // next to 2^24
        const int d = pick(0, 12);
        const int point = pick(0, 2) == 0 ? -1 : pick(0, static_cast<int>(digits.size()));
        const bool negative = pick(0, 1) == 1;
        const std::string field = (negative ? "-" : "") +
                                  (point < 0 ? digits : digits.substr(0, static_cast<std::size_t>(point)) + "." +
                                                            digits.substr(static_cast<std::size_t>(point)));
        const int scale = point < 0 ? d : static_cast<int>(digits.size()) - point;
        const float expected = std::strtof(((negative ? "-" : "") + digits + "e-" + std::to_string(scale)).c_str(), nullptr);
        float value = 99.0f;
        const std::string layout = "(F" + std::to_string(field.size()) + "." + std::to_string(d) + ")";
        ASSERT_TRUE(RuntimeFormat(layout).read(field, {&value})) << layout << " " << field;
        ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << layout << " |" << field << "| " << value << " " << expected;
    }
}

struct BadField {
    const char* layout;
    const char* record;
    int item;
    int column;
};

TEST(FormatRead, DataErrorsAreResultsNotExceptions) {
    const BadField kBad[] = {
        {"(I3)", " 1x", 1, 1},         // letter in an integer field
        {"(I3)", "1.2", 1, 1},         // point in an integer field
        {"(F6.2)", "1.2.3", 1, 1},     // second point
        {"(F6.2)", "1,5", 1, 1},       // comma
        {"(F6.2)", "1.5E2", 1, 1},     // exponent
        {"(F6.2)", "  1D2", 1, 1},     // exponent
        {"(F6.2)", "1.5-", 1, 1},      // sign after the digits
        {"(I5)", " 1+2", 1, 1},        // sign in the middle
        {"(I5)", "--1", 1, 1},         // second sign
        {"(I11)", "2147483648", 1, 1}, // out of range
        {"(I11)", "-2147483649", 1, 1},
        {"(L3)", "   ", 1, 1},         // blank logical
        {"(L3)", " .x", 1, 1},
        {"(I2,F5.1)", " 7  Q  ", 2, 3}, // the second field, columns 3-7
    };
    for (const BadField& b : kBad) {
        int32_t i1 = -1, i2 = -1;
        float f = -1.0f;
        bool l = true;
        const RuntimeFormat format(b.layout);
        std::vector<Target> targets;
        for (const DataSlot& s : format.dataSlots()) {
            if (s.code == 'I')
                targets.emplace_back(targets.empty() ? &i1 : &i2);
            else if (s.code == 'F')
                targets.emplace_back(&f);
            else
                targets.emplace_back(&l);
        }
        const ReadResult r = format.read(b.record, targets);
        EXPECT_FALSE(r.ok) << b.layout << " |" << b.record << "|";
        EXPECT_EQ(r.item, b.item) << b.layout << " |" << b.record << "|";
        EXPECT_EQ(r.column, b.column) << b.layout << " |" << b.record << "|";
        EXPECT_FALSE(r.message.empty());
        // The offending target keeps its value.
        if (b.item == 1) {
            EXPECT_EQ(i1, -1);
            EXPECT_EQ(f, -1.0f);
        }
    }
}

TEST(FormatRead, ValuesBeforeTheBadFieldAreKept) {
    int32_t a = 0, b = 0, c = 99;
    const ReadResult r = RuntimeFormat("(3I2)").read("12 x34", {&a, &b, &c});
    EXPECT_FALSE(r);
    EXPECT_EQ(r.item, 2);
    EXPECT_EQ(r.column, 3);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(c, 99);
}

TEST(FormatRead, CharacterTargets) {
    std::string s4, pre(3, '?'), empty;
    char c1 = '?', c3 = '?', c0 = '?';
    // A4 into a text: exactly 4 characters; A alone: the text's own length; A3 into one
    // character: the rightmost; A alone into one character: one column.
    const ReadResult r = RuntimeFormat("(A4,A,A3,A,A)").read("ab  XYZuvwQ", {&s4, &pre, &c3, &c1, &empty});
    ASSERT_TRUE(r) << r.message;
    EXPECT_EQ(s4, "ab  ");
    EXPECT_EQ(pre, "XYZ");
    EXPECT_EQ(c3, 'w');
    EXPECT_EQ(c1, 'Q');
    EXPECT_EQ(empty, "");
    // Past the end of the record: blanks.
    ASSERT_TRUE(RuntimeFormat("(T20,A1,A5)").read("short", {&c0, &s4}));
    EXPECT_EQ(c0, ' ');
    EXPECT_EQ(s4, "     ");
}

TEST(FormatRead, RefusesTargetsOfTheWrongKind) {
    int32_t i = 0;
    float f = 0;
    std::string s;
    EXPECT_THROW(RuntimeFormat("(F5.1)").read("  1.0", {&i}), FormatError);
    EXPECT_THROW(RuntimeFormat("(I5)").read("    1", {&f}), FormatError);
    EXPECT_THROW(RuntimeFormat("(A5)").read("abcde", {&i}), FormatError);
    EXPECT_THROW(RuntimeFormat("(I5)").read("    1", {&s}), FormatError);
    EXPECT_THROW(RuntimeFormat("('x',I1)").read("x1", {&i}), FormatError);
    EXPECT_THROW(RuntimeFormat("(I5)").read("    1", {static_cast<int32_t*>(nullptr)}), FormatError);
}

TEST(FormatRead, ReversionAndSlashStartTheNextRecord) {
    int32_t v[4] = {};
    const std::vector<std::string> records = {" 1 2", " 3 4"};
    ASSERT_TRUE(RuntimeFormat("(2I2)").read(records, {&v[0], &v[1], &v[2], &v[3]}));
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[3], 4);
    // A record that is not there reads as blanks.
    int32_t a = -1, b = -1;
    ASSERT_TRUE(RuntimeFormat("(I2,/,2X,I3)").read("12", {&a, &b}));
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 0);
}

TEST(FormatSlots, OnePassAndWithReversion) {
    const RuntimeFormat format("(I3,2(F5.1,A))");
    const std::vector<DataSlot> one = format.dataSlots();
    ASSERT_EQ(one.size(), 5u);
    EXPECT_EQ(one[0].code, 'I');
    EXPECT_EQ(one[1].code, 'F');
    EXPECT_EQ(one[1].width, 5);
    EXPECT_EQ(one[1].decimals, 1);
    EXPECT_EQ(one[4].code, 'A');
    EXPECT_EQ(one[4].width, 0);
    const std::vector<DataSlot> seven = format.dataSlots(7);
    ASSERT_EQ(seven.size(), 7u);
    EXPECT_EQ(seven[5].code, 'F');  // reversion to the group, not to I3
    EXPECT_EQ(seven[6].code, 'A');
}

TEST(FormatObject, CopiesAndMovesKeepTheLayout) {
    RuntimeFormat a("(I3,'x')");
    RuntimeFormat b = a;
    RuntimeFormat c(std::move(a));
    a = b;
    EXPECT_EQ(b.write({int32_t{5}}).records.at(0), "  5x");
    EXPECT_EQ(c.write({int32_t{5}}).records.at(0), "  5x");
    EXPECT_EQ(a.text(), "(I3,'x')");
}

// The command-line tool.
std::string fmt(const std::string& args, int* status = nullptr) {
    const telworn::testing::CommandResult r = telworn::testing::runCommand(std::string(TELWORN_FMT_EXE) + " " + args + " 2>/dev/null");
    if (status) *status = r.status;
    return r.out;
}

TEST(FmtTool, RendersAndReads) {
    int status = -1;
    EXPECT_EQ(fmt("\"(I3,F6.2,1X,A,L2)\" -7 0.125 'Cu K' T", &status), " -7  0.12 Cu K T\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fmt("\"(3I2)\" 1 2 3 4"), " 1 2 3\n 4\n");
    EXPECT_EQ(fmt("\"('ask',\\$)\""), "ask");
    EXPECT_EQ(fmt("--read \"(I3,F6.2,A4,L2,A)\" ' 12  1234ab   Tq'", &status), "12\n12.3400002\n|ab  |\nT\n|q|\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fmt("--read \"(I3,/,I3)\" '  1' '  2'"), "1\n2\n");
    EXPECT_EQ(fmt("--read \"(I3)\" ' 1x'", &status), "read error\n");
    EXPECT_EQ(status, 1);
    EXPECT_NE(fmt("--help", &status).find("usage"), std::string::npos);
    EXPECT_EQ(status, 0);
}

TEST(FmtTool, BadCommandLines) {
    const char* const kBad[] = {
        "",                           // no layout
        "\"(I3\"",                    // layout does not parse
        "\"(I3)\" abc",               // not an integer
        "\"(I3)\" 1.5",               // not an integer
        "\"(I3)\" 99999999999",       // out of range
        "\"(F5.1)\" x",               // not a real
        "\"(L1)\" yes",               // not T or F
        "\"('text')\" 1",             // no descriptor for the item
        "--read \"(I3)\"",            // no record
        "--read \"('x',I1)\" x1",     // literal in a read layout
        "--frobnicate",
    };
    for (const char* args : kBad) {
        int status = -1;
        fmt(args, &status);
        EXPECT_EQ(status, 2) << args;
    }
}

}  // namespace
}  // namespace fortio

// Literal text of layouts in code page 437: the table against Python's codec, and what a layout
// with Θ and ° writes in a file and on a terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fortio/code_page.hpp"
#include "fortio/format.hpp"
#include "support/test_support.hpp"

namespace fortio {
namespace {

TEST(CodePage437, UpperHalfMatchesPythonsCodec) {
    const auto r = telworn::testing::runCommand(
        "/usr/bin/python3 -c \"import sys; sys.stdout.buffer.write(bytes(range(128, 256)).decode('cp437').encode('utf-8'))\"");
    ASSERT_EQ(r.status, 0) << r.out;
    std::string expected;
    for (int b = 128; b < 256; ++b) expected += static_cast<char>(b);
    EXPECT_EQ(utf8ToCodePage437(r.out), expected);
}

TEST(CodePage437, OtherTextStaysAsItStands) {
    EXPECT_EQ(utf8ToCodePage437("2-Theta"), "2-Theta");
    EXPECT_EQ(utf8ToCodePage437("\xE9 raw \xF8"), "\xE9 raw \xF8");           // bytes that are no UTF-8
    EXPECT_EQ(utf8ToCodePage437("\xE2\x82\xAC"), "\xE2\x82\xAC");             // the euro sign is not in the code page
    EXPECT_EQ(utf8ToCodePage437("\xCE"), "\xCE");                             // a sequence cut short
    EXPECT_EQ(utf8ToCodePage437("\xC3\xA9\xCE\x98\xC2\xB0"), "\x82\xE9\xF8");  // é Θ °
}

TEST(CodePage437, WellFormedUtf8) {
    const struct {
        const char* text;
        bool utf8;
    } cases[] = {
        {"", true},
        {"Corundum, syn", true},
        {"Corind\xC3\xB3n", true},          // ó
        {"O\xE2\x80\x99" "Brien", true},    // the right single quotation mark
        {"\xF0\x9F\x98\x80", true},         // U+1F600, outside the basic plane
        {"Corind\xA2n", false},              // ó in code page 437
        {"\xC3", false},                     // cut short
        {"\xC3\x28", false},                 // no continuation byte
        {"\xC0\xAF", false},                 // overlong "/"
        {"\xE0\x80\xAF", false},             // overlong "/"
        {"\xED\xA0\x80", false},             // a surrogate
        {"\xF4\x90\x80\x80", false},         // above U+10FFFF
        {"\xBA\xCD\xBB", false},             // box drawing of code page 437
    };
    for (const auto& c : cases) EXPECT_EQ(isUtf8(c.text), c.utf8) << c.text;
}

TEST(CodePage437, Utf8TextOneColumnPerCharacterAsPythonsCodecEncodes) {
    // Python's cp437 codec with errors="replace" writes "?" for a character the code page lacks.
    const std::string texts[] = {
        "Corind\xC3\xB3n, syn",
        "O\xE2\x80\x99" "Brien, J. \xE2\x80\x93 M\xC3\xBCller",
        "\xCE\xB1-Al2O3 \xC2\xB0" "C \xCE\xB8 \xCE\x98 \xC3\x85ngstr\xC3\xB6m \xC2\xB1",
        "a\xF0\x9F\x98\x80" "b\xE2\x82\xAC" "c",
    };
    std::string command = "/usr/bin/python3 -c \"import sys; [sys.stdout.buffer.write(bytes.fromhex(h).decode('utf-8')"
                          ".encode('cp437', 'replace') + b'\\n') for h in sys.argv[1:]]\"";
    for (const std::string& t : texts) {
        command += " ";
        for (unsigned char b : t) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", b);
            command += hex;
        }
    }
    const auto r = telworn::testing::runCommand(command);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> expected = telworn::testing::splitRecords(r.out);
    ASSERT_EQ(expected.size(), std::size(texts));
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        std::vector<LackingCharacter> lacking;
        EXPECT_EQ(utf8TextToCodePage437(texts[i], '?', lacking), expected[i]) << texts[i];
    }
    // What is lacking, by column and code point.
    std::vector<LackingCharacter> lacking;
    EXPECT_EQ(utf8TextToCodePage437(texts[3], '?', lacking), "a?b?c");
    ASSERT_EQ(lacking.size(), 2u);
    EXPECT_EQ(lacking[0].column, 2);
    EXPECT_EQ(lacking[0].codePoint, U'\U0001F600');
    EXPECT_EQ(lacking[1].column, 4);
    EXPECT_EQ(lacking[1].codePoint, U'\u20AC');
}

TEST(CodePage437, LiteralsTakeOneColumnPerCharacter) {
    const RuntimeFormat layout("(' 2-Θ',T8,F5.2,'°',A)");
    // In a file: Θ is one byte, so T8 lands in column 8 as the layout says; an item's bytes are
    // written as they stand.
    EXPECT_EQ(layout.write({0.5f, "\xE9\xC3\xA9"}).records.at(0), " 2-\xE9    0.50\xF8\xE9\xC3\xA9");
    // On a terminal the literal is spelled as in the layout (and T counts its two bytes).
    EXPECT_EQ(layout.write({0.5f, "x"}, Charset::utf8).records.at(0), " 2-Θ   0.50°x");
}

}  // namespace
}  // namespace fortio

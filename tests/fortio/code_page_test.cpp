// Literal text of layouts in code page 437: the table against Python's codec, and what a layout
// with Θ and ° writes in a file and on a terminal.
#include <gtest/gtest.h>

#include <string>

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

TEST(CodePage437, LiteralsTakeOneColumnPerCharacter) {
    const Format layout("(' 2-Θ',T8,F5.2,'°',A)");
    // In a file: Θ is one byte, so T8 lands in column 8 as the layout says; an item's bytes are
    // written as they stand.
    EXPECT_EQ(layout.write({0.5f, "\xE9\xC3\xA9"}).records.at(0), " 2-\xE9    0.50\xF8\xE9\xC3\xA9");
    // On a terminal the literal is spelled as in the layout (and T counts its two bytes).
    EXPECT_EQ(layout.write({0.5f, "x"}, Charset::utf8).records.at(0), " 2-Θ   0.50°x");
}

}  // namespace
}  // namespace fortio

// Layouts parsed at compile time write, read and describe their slots as the same layouts parsed
// at run time (which the gfortran comparisons check), and both keep their layout through copies
// and moves.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "fortio/format.hpp"

namespace fortio {
namespace {

struct CompiledCase {
    const Format& compiled;
    Items items;
};

void expectSameSlots(const std::vector<DataSlot>& a, const std::vector<DataSlot>& b, std::string_view layout) {
    ASSERT_EQ(a.size(), b.size()) << layout;
    for (std::size_t k = 0; k < a.size(); ++k) {
        EXPECT_EQ(a[k].code, b[k].code) << layout << " slot " << k;
        EXPECT_EQ(a[k].width, b[k].width) << layout << " slot " << k;
        EXPECT_EQ(a[k].decimals, b[k].decimals) << layout << " slot " << k;
    }
}

TEST(CompiledLayout, WritesAsTheLayoutParsedAtRunTime) {
    const CompiledCase kCases[] = {
        // literals outside ASCII (one column each in code page 437), a doubled quote, Hollerith
        {layout<"(' 2Θ =',F7.3,' Å ',A2,'Z''S',3Habc)">, {12.5f, "ok"}},
        {layout<"(\"say \"\"hi\"\"\",1X,I3)">, {int32_t{-7}}},
        // reversion to the last top-level group, over several records
        {layout<"(I3,2(1X,F6.2),/,(2X,A4,L2))">, {int32_t{1}, 1.0f, 2.0f, "abcd", true, "ef", false, "gh", true}},
        // positioning, a colon ending the record early, an open end
        {layout<"(T10,'x',TL5,'y',TR3,I2,5X,:,'never')">, {int32_t{42}}},
        {layout<"(' ask ',A,$)">, {"now"}},
        {layout<"(2/,E12.4,I5.3)">, {-0.000123f, int32_t{7}}},
    };
    for (const CompiledCase& c : kCases) {
        const RuntimeFormat runTime(c.compiled.text());
        for (const Charset charset : {Charset::codePage437, Charset::utf8}) {
            const Output a = c.compiled.write(c.items, charset);
            const Output b = runTime.write(c.items, charset);
            EXPECT_EQ(a.records, b.records) << c.compiled.text();
            EXPECT_EQ(a.openEnd, b.openEnd) << c.compiled.text();
        }
        expectSameSlots(c.compiled.dataSlots(), runTime.dataSlots(), c.compiled.text());
        expectSameSlots(c.compiled.dataSlots(c.items.size() + 2), runTime.dataSlots(c.items.size() + 2),
                        c.compiled.text());
    }
    // The literal as the files hold it (code page 437: Θ 0xE9, Å 0x8F) and as a terminal shows it.
    EXPECT_EQ(layout<"('2Θ Å')">.write().records.at(0), "2\xE9 \x8F");
    EXPECT_EQ(layout<"('2Θ Å')">.write({}, Charset::utf8).records.at(0), "2Θ Å");
}

TEST(CompiledLayout, ReadsAsTheLayoutParsedAtRunTime) {
    static constexpr Format kCard = layout<"(F7.4,I3,A1,3I3,A1,1X,A1)">;
    const std::string card = " 3.5210100A  1 -1  2M Q";
    float d1 = 0, d2 = 0;
    int32_t i1 = 0, i2 = 0, h1 = 0, h2 = 0, k1 = 0, k2 = 0, l1 = 0, l2 = 0;
    char f1 = 0, f2 = 0, g1 = 0, g2 = 0, m1 = 0, m2 = 0;
    ASSERT_TRUE(kCard.read(card, {&d1, &i1, &f1, &h1, &k1, &l1, &g1, &m1}));
    ASSERT_TRUE(RuntimeFormat(kCard.text()).read(card, {&d2, &i2, &f2, &h2, &k2, &l2, &g2, &m2}));
    EXPECT_EQ(d1, d2);
    EXPECT_EQ(std::vector<int32_t>({i1, h1, k1, l1}), std::vector<int32_t>({i2, h2, k2, l2}));
    EXPECT_EQ(std::string({f1, g1, m1}), std::string({f2, g2, m2}));
    EXPECT_EQ(l1, 2);
    EXPECT_EQ(m1, 'Q');
}

// A compiled layout is a view of a table that lasts; a copy of a run-time one owns a program of
// its own, and one moved from is the layout "()".
TEST(CompiledLayout, CopiesAndMovesKeepTheirLayout) {
    static_assert(std::is_trivially_copyable_v<Format> && std::is_trivially_destructible_v<Format>);
    Format compiled = layout<"(I3,'c')">;
    auto runTime = std::make_unique<RuntimeFormat>("(I3,'r')");
    RuntimeFormat copy = *runTime;
    RuntimeFormat moved(std::move(*runTime));
    runTime.reset();  // the copies do not refer to it
    compiled = copy;  // a view of the copy
    EXPECT_EQ(compiled.write({int32_t{5}}).records.at(0), "  5r");
    EXPECT_EQ(moved.write({int32_t{5}}).records.at(0), "  5r");
    RuntimeFormat from(std::move(moved));
    EXPECT_EQ(moved.text(), "()");
    EXPECT_EQ(moved.write().records, std::vector<std::string>{""});
    moved = copy;
    EXPECT_EQ(moved.write({int32_t{1}}).records.at(0), "  1r");
    EXPECT_EQ(from.text(), "(I3,'r')");
}

}  // namespace
}  // namespace fortio

#include "output/line_card.hpp"

#include <array>

#include "fortio/format.hpp"
#include "dataset/card.hpp"

namespace telworn {

namespace {

constexpr int kFieldWidth = 23;
constexpr int kMaxDecimals = 6;

// The field layout by the number of decimals of the d-spacing; for an unindexed line the indices
// "3I3" become "9X" and their flag "A1" becomes "1X", so that columns 12-21 of the field stay blank.
const fortio::Format& fieldLayout(int decimals, bool unindexed) {
    static constexpr std::array<std::array<fortio::Format, 2>, kMaxDecimals + 1> kLayouts = {{
        {fortio::layout<"(F7.0,I3,A1,3I3,A1,1X,A1)">, fortio::layout<"(F7.0,I3,A1,9X,1X,1X,A1)">},
        {fortio::layout<"(F7.1,I3,A1,3I3,A1,1X,A1)">, fortio::layout<"(F7.1,I3,A1,9X,1X,1X,A1)">},
        {fortio::layout<"(F7.2,I3,A1,3I3,A1,1X,A1)">, fortio::layout<"(F7.2,I3,A1,9X,1X,1X,A1)">},
        {fortio::layout<"(F7.3,I3,A1,3I3,A1,1X,A1)">, fortio::layout<"(F7.3,I3,A1,9X,1X,1X,A1)">},
        {fortio::layout<"(F7.4,I3,A1,3I3,A1,1X,A1)">, fortio::layout<"(F7.4,I3,A1,9X,1X,1X,A1)">},
        {fortio::layout<"(F7.5,I3,A1,3I3,A1,1X,A1)">, fortio::layout<"(F7.5,I3,A1,9X,1X,1X,A1)">},
        {fortio::layout<"(F7.6,I3,A1,3I3,A1,1X,A1)">, fortio::layout<"(F7.6,I3,A1,9X,1X,1X,A1)">},
    }};
    return kLayouts[static_cast<std::size_t>(decimals)][unindexed ? 1 : 0];
}

}  // namespace

int lineCardDecimals(float d) {
    if (d < 1.0f) return 6;
    if (d < 10.0f) return 5;
    if (d < 100.0f) return 4;
    return 3;
}

std::string lineField(const ObservedLine& lines, int n) {
    const bool unindexed = lines.indexFlag[n] == 'U';
    // A d-spacing that rounds up to the next decade (9.999996 with five decimals) or one of a
    // thousand angstroms and more would not fit seven columns; it is written with fewer decimals
    // rather than as asterisks, which the reader could not take back.
    for (int decimals = lineCardDecimals(lines.dSpacing[n]);; --decimals) {
        const fortio::Format& layout = fieldLayout(decimals, unindexed);
        fortio::Items items;
        if (unindexed)
            items = {lines.dSpacing[n], lines.intensity[n], lines.intensityFlag[n], lines.lineFlag[n]};
        else
            items = {lines.dSpacing[n], lines.intensity[n], lines.intensityFlag[n], lines.hIndex[n],
                     lines.kIndex[n],   lines.lIndex[n],    lines.indexFlag[n],     lines.lineFlag[n]};
        std::string field = layout.write(items).records.at(0);
        field.resize(kFieldWidth, ' ');
        if (decimals == 0 || card::field(field, 1, 7).find('*') == std::string_view::npos) return field;
    }
}

std::string buildLineCard(const ObservedLine& lines, int first, int32_t m) {
    static constexpr fortio::Format kNumber = fortio::layout<"(I2)">;
    std::string image = card::blank();
    for (int k = 0; k < 3; ++k) {
        const int n = first + k;
        if (n > lines.lineCount || n > MAXOBS) break;
        card::put(image, kFieldWidth * k + 1, kFieldWidth, lineField(lines, n));
    }
    card::put(image, 70, 2, kNumber.write({m}).records.at(0));
    card::put(image, 80, 'I');
    return image;
}

}  // namespace telworn

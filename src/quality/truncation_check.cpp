#include "quality/truncation_check.hpp"

#include <algorithm>
#include <cstdint>

#include "dataset/card.hpp"

namespace telworn {

namespace {

constexpr std::string_view kRoutine = "TRUNC";
constexpr int kMarkColumn = 32;      // card F column of the truncation mark
constexpr float kSmallD = 1.2f;      // angstroms: below it a fourth decimal matters
constexpr int kLinesJudged = 3;      // the last lines of the pattern

// A fourth decimal that is not zero. The 0.05 added before cutting absorbs the binary rounding
// of a stored value such as 1.0850.
bool hasFourthDecimal(float d) {
    const auto v = static_cast<int64_t>(d * 10000.0f + 0.05f);
    return v % 10 != 0;
}

}  // namespace

void TRUNC(Run& run) {
    DataSet& ds = run.ds;
    const ObservedLine& obs = ds.lines;
    const int n = std::min(obs.lineCount, MAXOBS);
    // Without observed lines there is nothing to judge; the mark stays as it is.
    if (n < 1) return;

    std::string& cardF = ds.experimentCard1Text;
    // 1. A pattern that ends above 1.2 angstroms is not subject to truncation errors.
    if (obs.dSpacing[n] > kSmallD) {
        card::put(cardF, kMarkColumn, 'N');
        return;
    }
    // 2. One of the last three lines (fewer when the pattern is shorter) has four decimals.
    for (int i = std::max(1, n - kLinesJudged + 1); i <= n; ++i) {
        if (hasFourthDecimal(obs.dSpacing[i])) {
            card::put(cardF, kMarkColumn, 'N');
            return;
        }
    }
    // 3. Possibly truncated.
    switch (card::at(cardF, kMarkColumn)) {
        case 'T':
            break;
        case 'X':
        case ' ':
            run.warning(29, kRoutine);
            card::put(cardF, kMarkColumn, 'T');
            break;
        case 'R':
            card::put(cardF, kMarkColumn, 'X');
            run.warning(30, kRoutine);
            break;
        default:
            card::put(cardF, kMarkColumn, 'N');
            break;
    }
}

}  // namespace telworn

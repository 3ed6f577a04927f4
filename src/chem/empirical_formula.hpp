// Empirical formula generated from the regular formula.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run/run.hpp"
#include "math/one_based.hpp"

namespace telworn {

inline constexpr int kEmpiricalEntries = 20;  // element groups a regular formula may hold

// The element groups of the regular formula as the expansion finds them: symbol, position of
// its first letter in the formula text (0 for an unused entry) and count.
struct FormulaEntries {
    OneBased<std::string, kEmpiricalEntries> symbol = blank();
    OneBased<int32_t, kEmpiricalEntries> position{};
    OneBased<float, kEmpiricalEntries> count{};
    int32_t used = 0;

    static OneBased<std::string, kEmpiricalEntries> blank() {
        OneBased<std::string, kEmpiricalEntries> s;
        s.fill(std::string(2, ' '));
        return s;
    }
};

// Multiplies by `factor` the count of every entry whose position p satisfies lo <= p <= hi.
void scaleCounts(int lo, int hi, float factor, FormulaEntries& entries);

// Derives card 8 from the regular formula cards: expands parentheses, brackets, multipliers
// and parts, adds up each element and writes the elements in order.
void Empir(Run& run);

}  // namespace telworn

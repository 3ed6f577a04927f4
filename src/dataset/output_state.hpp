// Selections the listing steps make and later steps (quality mark, form page) read.
#pragma once

#include <cstdint>
#include <string>

#include "math/one_based.hpp"

namespace telworn {

inline constexpr int kIndexLines = 10;       // lines of each search-index list
inline constexpr int kStrongestKept = 8;     // strongest line numbers kept for the quality mark

struct OutputState {
    OneBased<int32_t, kStrongestKept> strongestLines{};  // line numbers of the eight strongest lines
    // Index-line texts "d.dd/c" (d-spacing, slash, intensity character), six characters each:
    // the ten strongest lines, strongest first, and the ten lines of largest d, in line order.
    OneBased<std::string, kIndexLines> hanawaltLines = sixBlanks();
    OneBased<std::string, kIndexLines> maxDLines = sixBlanks();

private:
    static OneBased<std::string, kIndexLines> sixBlanks() {
        OneBased<std::string, kIndexLines> t;
        t.fill(std::string(6, ' '));
        return t;
    }
};

}  // namespace telworn

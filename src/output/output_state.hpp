// Selections the listing steps make and later steps (quality mark, form page) read.
#pragma once

#include <cstdint>

#include "input/one_based.hpp"

namespace telworn {

struct OutputState {
    OneBased<int32_t, 8> strongestLines{};  // line numbers of the eight strongest lines
};

}  // namespace telworn

// Results of the powder-pattern analysis that later steps of the data set read.
#pragma once

#include <cstdint>

namespace telworn {

struct PatternState {
    int32_t cellIndexesLines = 0;  // 1 when the cell indexes at least one observed line
};

}  // namespace telworn

// General matrix product with a check of the dimensions.
#pragma once

#include <cstdint>
#include <span>

#include "run/run.hpp"

namespace telworn {

// C (rowsA x colsB) = A·B; all three stored by columns, element (i, j) of a matrix with r rows
// at position i + r·(j - 1). Error 36 when colsA differs from rowsB, and C is not touched.
void MATmul(Run& run, std::span<const float> A, int32_t rowsA, int32_t colsA, std::span<const float> B,
            int32_t rowsB, int32_t colsB, std::span<float> C);

}  // namespace telworn

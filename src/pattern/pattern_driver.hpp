// The powder-pattern analysis of one data set.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

// PATdrv: from the cell, the lines and the control card generates the calculated pattern, indexes
// (and refines) and writes the refined cell cards and cards F and G.
void PATdrv(Run& run);

// The punched indices of every line, from rhombohedral to hexagonal axes by `transformMatrix`.
void HKLtrf(Run& run);

}  // namespace telworn

// The powder-pattern analysis of one data set.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

void PATdrv(Run& run);

// The punched indices of every line, from rhombohedral to hexagonal axes by `transformMatrix`.
void HKLtrf(Run& run);

}  // namespace telworn

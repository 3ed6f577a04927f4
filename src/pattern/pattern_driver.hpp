// The powder-pattern analysis of one data set.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/run.hpp"

namespace telworn {

void PATdrv(Run& run);

}  // namespace telworn

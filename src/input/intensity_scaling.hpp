// Observed lines sorted by d-spacing and intensities scaled to 999.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/run.hpp"

namespace telworn {

void sortLines(Run& run);
void INTscl(Run& run, int32_t runMode);

}  // namespace telworn

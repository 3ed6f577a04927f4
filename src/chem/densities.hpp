// Calculated and approximate densities compared with the given ones.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

void computeDensity(Run& run);
void estimateDensity(Run& run);

}  // namespace telworn

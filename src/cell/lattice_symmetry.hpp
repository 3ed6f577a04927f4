// Lattice symmetry of the metric: lattice character of the reduced cell, card D.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/run.hpp"

namespace telworn {

void SYM(Run& run);

}  // namespace telworn

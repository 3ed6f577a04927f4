// Lattice centering tests on the indexed lines.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

void CNTtst(Run& run);

}  // namespace telworn

// Lattice centering tests on the indexed lines.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

// CNTtst: from the indices of the indexed lines reports the lattice centerings they allow.
void CNTtst(Run& run);

}  // namespace telworn

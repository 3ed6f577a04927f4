// Pearson code of the structure: derived, or checked against card A.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

// PEARSON: from the crystal system, the QX symbol, Z' and atomCount writes or checks card A.
void pearsonCode(Run& run);

}  // namespace telworn

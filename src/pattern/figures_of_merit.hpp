// Figures of merit and error tests of the indexed pattern.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

void ComPar(Run& run);

}  // namespace telworn

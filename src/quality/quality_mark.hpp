// The quality mark of the pattern.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

void zamMRK(Run& run);

}  // namespace telworn

// Possible truncation errors of the observed lines.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

void TRUNC(Run& run);

}  // namespace telworn

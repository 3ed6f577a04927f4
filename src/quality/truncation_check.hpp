// Possible truncation errors of the observed lines.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

// TRUNC: from the d-spacings of the last three lines writes the truncation mark of card F column 32.
void TRUNC(Run& run);

}  // namespace telworn

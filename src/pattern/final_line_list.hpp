// Final line list with the program indices of the observed lines.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

void FNlst(Run& run);

}  // namespace telworn

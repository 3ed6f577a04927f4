// The space-group symbol in the QX setting.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/run.hpp"

namespace telworn {

void SPACG(Run& run);

}  // namespace telworn

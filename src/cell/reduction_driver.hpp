// Reduction driver: reduced cell and cell in the QX setting.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/run.hpp"

namespace telworn {

void CELLrd(Run& run);

}  // namespace telworn

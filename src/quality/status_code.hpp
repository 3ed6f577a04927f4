// The ZAM status code of the pattern checked against its references.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/run.hpp"

namespace telworn {

void STATck(Run& run);

}  // namespace telworn

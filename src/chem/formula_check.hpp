// Regular and empirical formula cards checked token by token and normalised.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/run.hpp"

namespace telworn {

void checkFormulas(Run& run);

}  // namespace telworn

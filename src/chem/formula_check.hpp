// Regular and empirical formula cards checked token by token and normalised.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

void checkFormulas(Run& run);

}  // namespace telworn

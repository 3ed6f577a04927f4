// Empirical formula generated from the regular formula.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/run.hpp"

namespace telworn {

void Empir(Run& run);

}  // namespace telworn

// Radiation and wavelength of card F checked against the table of target elements.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/run.hpp"

namespace telworn {

void checkRadiation(Run& run);

}  // namespace telworn

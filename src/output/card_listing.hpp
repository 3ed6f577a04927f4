// Listing of the data set's cards, with cards 3, 4, E and K rebuilt.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/run.hpp"

namespace telworn {

void listCards(Run& run);

}  // namespace telworn

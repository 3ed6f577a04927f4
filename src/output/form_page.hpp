// The proof form page of the data set.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/run.hpp"

namespace telworn {

void printFormPage(Run& run);

}  // namespace telworn

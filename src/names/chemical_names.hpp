// Chemical and QX name checks against their rules and the standard-name file.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/run.hpp"

namespace telworn {

void checkNames(Run& run);

}  // namespace telworn

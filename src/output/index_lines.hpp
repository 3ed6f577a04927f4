// The strongest and the largest-d lines of the pattern.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

void selectIndexLines(Run& run);

}  // namespace telworn

// Elements of the formula compared with the elements the name implies.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

void checkElementsAgainstName(Run& run);

}  // namespace telworn

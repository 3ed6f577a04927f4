// The data-bank record: the completed card images of the data set.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

void WRfile(Run& run);

}  // namespace telworn

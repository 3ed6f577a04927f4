// Cell checks: decimal points and esds of the parameters, completion of the cell, volume.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/run.hpp"

namespace telworn {

bool ERRgen(Run& run);
bool CELLck(Run& run);
void ESDcrd(Run& run);

}  // namespace telworn

// Molecular mass and formula volume from the element table.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/run.hpp"

namespace telworn {

void computeMolecularMass(Run& run);

}  // namespace telworn

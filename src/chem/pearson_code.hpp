// Pearson code of the structure: derived, or checked against card A.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

void pearsonCode(Run& run);

}  // namespace telworn

// Final line list with the program indices of the observed lines.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

// FNlst: merges the calculated and observed lines; gives unindexed lines near a calculated line its
// indices (flag "C") and writes cellIndexesLines.
void FNlst(Run& run);

}  // namespace telworn

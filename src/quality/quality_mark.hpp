// The quality mark of the pattern.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

// ZAM MARK: from lineDelta2Theta, the index flags, strongestLines and THEMX writes qualityMark.
void zamMRK(Run& run);

}  // namespace telworn

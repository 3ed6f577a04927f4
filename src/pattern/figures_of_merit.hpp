// Figures of merit and error tests of the indexed pattern.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

// ComPar: from the final indices and the working cell writes lineDelta2Theta, M(N), F(N), C/sigma,
// unindexedCount, card G columns 34-64 and the error-test code of the cell card column 55.
void ComPar(Run& run);

}  // namespace telworn

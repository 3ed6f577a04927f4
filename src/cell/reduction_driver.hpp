// Reduction driver: reduced cell and cell in the QX setting.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

// CELLrd: from the completed cell writes the reduced cell (card D), transformMatrix, the cell in the
// QX setting with its Z' and settingDeterminant, and the matrix card C.
void CELLrd(Run& run);
// Sets transformMatrix to the setting matrix of reductionControl.settingIndex and keeps a copy in
// settingMatrix slot reductionControl.ISECT.
void SETM(Run& run);

}  // namespace telworn

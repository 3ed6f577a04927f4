// The ZAM status code of the pattern (cell card column 71) checked against its primary reference.
#pragma once

#include "run/run.hpp"

namespace telworn {

void STATck(Run& run);

}  // namespace telworn

// Radiation, filter and intensity-type lines of the experiment.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

void listExperiment(Run& run);

}  // namespace telworn

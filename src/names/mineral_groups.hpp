// Mineral groups and subgroups checked against the standard mineral file.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

void checkMineralGroups(Run& run, std::string_view card);

}  // namespace telworn

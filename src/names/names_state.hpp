// Name-check results kept for the listing: the mineral groups of the data set.
#pragma once

#include <cstdint>

namespace telworn {

struct NamesState {
    int32_t mineralGroupCount = 0;
};

}  // namespace telworn

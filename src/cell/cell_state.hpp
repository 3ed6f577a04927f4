// Values the unit-cell steps derive and leave for later steps of the data set.
#pragma once

#include <cstdint>

namespace telworn {

struct CellState {
    float cellVolume = 0;            // cell volume in cubic angstroms
    int32_t IFA = 0, IFB = 0, IFC = 0;  // angle defaulted to 90 (or 120) by the cell completion
    int32_t hexAxesRhombohedral = 0;    // rhombohedral cell given on hexagonal axes
    char esdEstimated = ' ';         // "E" when a standard deviation was estimated
};

}  // namespace telworn

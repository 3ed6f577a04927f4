// Radiation and wavelength of card F checked against the table of target elements.
#pragma once

#include <array>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

struct RadiationType {
    std::string_view symbol;  // anode element, as punched in columns 1-2 of card F
    float wavelength;         // average wavelength in angstroms
};

// The common X-ray anode elements.
inline constexpr std::array<RadiationType, 9> radiationTable = {{
    /* 1 */ {"Cu", 1.542f},
    /* 2 */ {"Fe", 1.937f},
    /* 3 */ {"Mo", 0.710f},
    /* 4 */ {"Cr", 2.291f},
    /* 5 */ {"Co", 1.791f},
    /* 6 */ {"Ag", 0.561f},
    /* 7 */ {"Zn", 1.437f},
    /* 8 */ {"Ni", 1.659f},
    /* 9 */ {"Mn", 2.103f},
}};

// Reports a radiation of card F that is not in the table, or a punched wavelength that is
// missing or differs from the table's by more than 0.004 angstrom; "CU" and the like are
// rewritten as "Cu" in the stored card.
void checkRadiation(Run& run);

}  // namespace telworn

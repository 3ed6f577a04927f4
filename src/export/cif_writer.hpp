// The entry as CIF 1.1 with the data names of the core and powder dictionaries, written through
// gemmi's document model.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "export/entry.hpp"

namespace telworn {

// A number as CIF writes a measured value: with its standard uncertainty in parentheses in units
// of the last digit (two digits up to 19, else one), or in its shortest form without one.
std::string cifNumber(float value, float su = 0);

// The space group of the entry in its setting, from gemmi's tables: the spaced Hermann-Mauguin
// symbol with the setting's suffix where the symbol alone leaves it open ("R -3 c :R",
// "F d -3 m :2"), the Hall symbol, the number in International Tables, and every operation, the
// identity first. `uniqueAxis` ('a', 'b', 'c') is that of a monoclinic cell; a rhombohedral group
// on rhombohedral axes when `rhombohedralAxes`. Empty and 0 for a symbol the tables lack or a
// setting that is no group.
struct SpaceGroupSetting {
    std::string hm, hall;
    int32_t number = 0;
    std::vector<std::string> operations;
};
SpaceGroupSetting spaceGroupSetting(const std::string& punched, char uniqueAxis = 'b', bool rhombohedralAxes = false);

void writeCif(const Entry& entry, std::ostream& out);

}  // namespace telworn

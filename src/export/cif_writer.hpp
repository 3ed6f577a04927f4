// The entry as CIF 1.1 with the data names of the core and powder dictionaries, written through
// gemmi's document model.
#pragma once

#include <ostream>
#include <string>

#include "export/entry.hpp"

namespace telworn {

// A number as CIF writes a measured value: with its standard uncertainty in parentheses in units
// of the last digit (two digits up to 19, else one), or in its shortest form without one.
std::string cifNumber(float value, float su = 0);

// The punched space-group symbol in the spaced Hermann-Mauguin form ("R -3 c", "F m -3 m") and
// its number in International Tables, from gemmi's tables; empty and 0 for a symbol they lack.
struct SpaceGroupName {
    std::string hm;
    int32_t number = 0;
};
SpaceGroupName spaceGroupName(const std::string& punched);

void writeCif(const Entry& entry, std::ostream& out);

}  // namespace telworn

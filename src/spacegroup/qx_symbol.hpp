// The space-group symbol in the QX setting: the punched symbol carried through the
// transformation from the input cell to the QX cell.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

// Derives qxSpaceGroupSymbol and qxSettingFlag; leaves characters 2-8 of spaceGroupSymbol in
// lower case.
void SPACG(Run& run);
// Replaces the first four characters of a centred monoclinic or orthorhombic QX symbol by their
// preferred equivalent.
void EQUIV(Run& run);

// One row of the equivalent-symbol table: four characters and their replacement.
struct EquivalentSymbol {
    std::string_view from;
    std::string_view to;
};

}  // namespace telworn

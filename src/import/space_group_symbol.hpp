// The space group of a CIF as the space-group table writes it, and its crystal-system code.
#pragma once

#include <string>

#include <gemmi/symmetry.hpp>

namespace telworn::import {

struct TableSymbol {
    std::string symbol;        // as a row of the table spells it (a centred anorthic group: the
                               // row of its primitive group with the centring letter); empty when
                               // the group has no row
    char system = 'X';         // crystal-system code of the cards
    bool cUnique = false;      // monoclinic with the c axis unique
    bool rhombohedralAxes = false;
};

// `group` is the group in gemmi's table when the operations are tabulated there, else null.
TableSymbol tableSymbol(const gemmi::GroupOps& ops, const gemmi::SpaceGroup* group);

}  // namespace telworn::import

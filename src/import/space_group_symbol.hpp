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

// The group of a Hermann-Mauguin symbol as CIF writers spell it, with or without blanks and with
// a setting or origin suffix ("R-3cH", "R -3 c :H", "Fd-3mS", "F d -3 m Z", "P n m a :1"; S and
// 1 are origin choice 1, Z and 2 origin choice 2), the old cubic 3 without its bar ("P m 3 m")
// or a subscript mark ("P 2_1/n"); alpha and gamma choose the axes of a rhombohedral group that
// has no suffix. Null when gemmi's table has no such group; `note` says what was assumed about a
// suffix that names no setting of the group.
const gemmi::SpaceGroup* groupOfSymbol(const std::string& symbol, double alpha, double gamma, std::string& note);

}  // namespace telworn::import

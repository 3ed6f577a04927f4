#include "spacegroup/space_group_table.hpp"

namespace telworn {

void ChkSpg(Run&) {
}

void SPGnum(Run&, int32_t) {
}

void QXasp(Run&) {
}

void QXfmt(Run&) {
}

}  // namespace telworn

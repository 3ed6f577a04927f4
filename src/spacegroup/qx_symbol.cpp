#include "spacegroup/qx_symbol.hpp"

namespace telworn {

void SPACG(Run&) {
}

}  // namespace telworn

#include "cell/cell_checks.hpp"

namespace telworn {

bool ERRgen(Run&) {
    return true;
}

bool CELLck(Run&) {
    return true;
}

void ESDcrd(Run&) {
}

}  // namespace telworn

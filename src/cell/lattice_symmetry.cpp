#include "cell/lattice_symmetry.hpp"

namespace telworn {

void SYM(Run&) {
}

}  // namespace telworn

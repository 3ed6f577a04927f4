#include "pattern/figures_of_merit.hpp"

namespace telworn {

void ComPar(Run&) {
}

}  // namespace telworn

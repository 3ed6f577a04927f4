#include "chem/densities.hpp"

namespace telworn {

void computeDensity(Run&) {
}

void estimateDensity(Run&) {
}

}  // namespace telworn

#include "chem/empirical_formula.hpp"

namespace telworn {

void Empir(Run&) {
}

}  // namespace telworn

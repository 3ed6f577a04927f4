#include "chem/molecular_mass.hpp"

namespace telworn {

void computeMolecularMass(Run&) {
}

}  // namespace telworn

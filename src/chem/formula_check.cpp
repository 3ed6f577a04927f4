#include "chem/formula_check.hpp"

namespace telworn {

void checkFormulas(Run&) {
}

}  // namespace telworn

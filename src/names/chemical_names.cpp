#include "names/chemical_names.hpp"

namespace telworn {

void checkNames(Run&) {
}

}  // namespace telworn

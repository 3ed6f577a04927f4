#include "chem/element_name_check.hpp"

namespace telworn {

void checkElementsAgainstName(Run&) {
}

}  // namespace telworn

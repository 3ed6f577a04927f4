#include "chem/pearson_code.hpp"

namespace telworn {

void pearsonCode(Run&) {
}

}  // namespace telworn

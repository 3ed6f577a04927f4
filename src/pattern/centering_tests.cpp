#include "pattern/centering_tests.hpp"

namespace telworn {

void CNTtst(Run&) {
}

}  // namespace telworn

#include "cell/reduction_driver.hpp"

namespace telworn {

void CELLrd(Run&) {
}

}  // namespace telworn

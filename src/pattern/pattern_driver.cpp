#include "pattern/pattern_driver.hpp"

namespace telworn {

void PATdrv(Run&) {
}

}  // namespace telworn

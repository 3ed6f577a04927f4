#include "input/radiation.hpp"

namespace telworn {

void checkRadiation(Run&) {
}

}  // namespace telworn

#include "input/intensity_scaling.hpp"

namespace telworn {

void sortLines(Run&) {
}

void INTscl(Run&, int32_t) {
}

}  // namespace telworn

#include "quality/truncation_check.hpp"

namespace telworn {

void TRUNC(Run&) {
}

}  // namespace telworn

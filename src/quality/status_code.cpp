#include "quality/status_code.hpp"

namespace telworn {

void STATck(Run&) {
}

}  // namespace telworn

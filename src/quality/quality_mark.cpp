#include "quality/quality_mark.hpp"

namespace telworn {

void zamMRK(Run&) {
}

}  // namespace telworn

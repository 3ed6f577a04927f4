#include "output/index_lines.hpp"

namespace telworn {

void selectIndexLines(Run&) {
}

}  // namespace telworn

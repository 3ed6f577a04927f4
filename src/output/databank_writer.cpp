#include "output/databank_writer.hpp"

namespace telworn {

void WRfile(Run&) {
}

}  // namespace telworn

#include "pattern/final_line_list.hpp"

namespace telworn {

void FNlst(Run&) {
}

}  // namespace telworn

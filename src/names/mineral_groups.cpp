#include "names/mineral_groups.hpp"

namespace telworn {

void checkMineralGroups(Run&, std::string_view) {
}

}  // namespace telworn

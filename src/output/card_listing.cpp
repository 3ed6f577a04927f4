#include "output/card_listing.hpp"

namespace telworn {

void listCards(Run&) {
}

}  // namespace telworn

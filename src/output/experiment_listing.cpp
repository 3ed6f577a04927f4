#include "output/experiment_listing.hpp"

namespace telworn {

void listExperiment(Run&) {
}

}  // namespace telworn

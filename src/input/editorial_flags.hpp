// The editorial flags of the cards: single columns whose character must come from a fixed set.
#pragma once

#include "run/run.hpp"

namespace telworn {

// Checks the flag columns of card n of type `type` (1, 3, 5, 6, 7, 8, 9, A, B, F, G) as stored in
// the data set; every column outside its set is one error. Only data-bank runs check flags.
void checkFlags(Run& run, int n, char type);

}  // namespace telworn

// Listing of the data set's cards, with cards 3, 4, E and K rebuilt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

// Builds cards 3, 4, E and K from the evaluation and prints the card listing (unless IXQX).
void listCards(Run& run);

// Z' of the QX cell in six columns: a whole number when Z' is within 0.05 of one, else two
// decimals; blank below 0.01.
std::string formatZ(float z);

// The first setting matrix becomes the inverse of the transformation to the QX setting (the
// unit matrix, with error 35, when its determinant is not positive).
void INVERT(Run& run);

}  // namespace telworn

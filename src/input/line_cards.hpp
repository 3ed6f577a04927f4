// Line cards (type I): three observed powder lines per card, decoded into the line table.
#pragma once

#include <string_view>

#include "run/run.hpp"
#include "input/angle_conversion.hpp"

namespace telworn {

// Decodes the three line fields of one type I card. `kind` is the input kind of card F,
// `cardNumber` the card's number within type I (printed in the read-error message).
// An unknown input kind ends the run (StopRun) with its console message.
void decodeLineCard(Run& run, std::string_view card, char kind, int cardNumber, float halfLambda);

// Checks the index, intensity and line flags of line `line`, just read with observed `value`.
void checkLineFlags(Run& run, int line, float value);

}  // namespace telworn

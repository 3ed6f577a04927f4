// Reference codes: the six-character code in columns 1-6 of a reference card (type 9), looked up
// in the reference-code file.
#pragma once

#include "run/run.hpp"

namespace telworn {

// The deck reader's reference-code rules for reference card n (already stored in
// referenceCardTexts(n), its referenceStatus(n) blank), called when INCODN is non-zero: columns 16
// and 21 must be blank; a blank code is a continued reference (column 70 "C" on card n-1) or a
// missing code; otherwise `checkReferenceCode`. The reader checks the card's editorial flags
// afterwards when the card carries a code.
void checkReferenceCard(Run& run, int reference);

// Looks the code of reference card n up and fills referenceStatus(n).
void checkReferenceCode(Run& run, int reference);

}  // namespace telworn

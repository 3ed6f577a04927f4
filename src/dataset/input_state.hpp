// State of the card deck reader while it reads the deck of the data set.
#pragma once

#include <cstdint>

namespace telworn {

struct InputState {
    // Column-70 mark of the last accepted multi-card card: "C" asks for a card of the same type.
    char continuationMark = ' ';
    // Crystal-system code of the previous card: later cards must carry it or leave column 79 blank.
    char prevCrystalSystem = ' ';
    bool rejectReported = false;  // the data set has been rejected; the remaining cards are listed
    int32_t lineCardCount = 0;     // running number of the line cards (type I) decoded
    int32_t opticalCardCount = 0;  // comment cards with "OP" in columns 68-69 seen in a data-bank run
    // Half the wavelength of card F, for the conversion of the observed values of the line cards.
    float halfWavelength = 1.5405981f / 2;
    // The table of converted sin**2(theta) or 1/d**2 values has its heading.
    bool conversionHeaderWritten = false;
};

}  // namespace telworn

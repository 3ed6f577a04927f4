// The card deck reader: reads the cards of one data set into the data set record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

// Reads the deck from the data file up to its first end card (or the end of the file) and
// leaves `deckStatus`: 1 complete, 0 data set rejected, 2 end of file before the end card.
void readDeck(Run& run);
void resetDataSet(DataSet& ds);

// Order of the card types: 1 in order, 2 continuation expected but not found, 3 out of sequence,
// 4 invalid type code. Sets `prevCardType` to `current` when in order.
int checkSequence(Run& run, char current, char previous, char continuationMark);

struct CountResult {
    // 1 accepted, 2 sequence field not numeric, 3 invalid continuation mark, 4 sequence number
    // wrong, 5 second card of a single-card type, 6 too many cards.
    int result = 0;
    int n = 0;  // number of the accepted card within its type
};
// Counts card `card` of type index t (code `type`, at most `maximum` cards); updates cardPresent,
// cardCount and the continuation mark for an accepted card.
CountResult checkCount(Run& run, int t, char type, int maximum, std::string_view card);

// Largest number of cards of a type in the deck being read.
int maximumCards(char type, const DataSet& ds);

}  // namespace telworn

// The fields of every card type except the line cards: their column layouts, the decoding into
// the data set, the repair of the Z field of card 3 and the data set heading of the report.
#pragma once

#include <string>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

// The first card of the data set (type 1): heading, framing of the data set, cell parameters.
void decodeCellCard(Run& run, const std::string& card);

// Numeric reads of the other card types; false when a field could not be read (the reader
// reports it). Fields before the unreadable one keep what was read.
bool decodeEsdCard(Run& run, std::string_view card);         // type 2
bool decodeSpaceGroupCard(Run& run, std::string_view card);  // type 3
bool decodeTypeCard(Run& run, std::string_view card);        // type A
bool decodeExtinctionCard(Run& run, std::string_view card);  // type H

enum class ExperimentRead { ok, readError, unknownKind };
// Types F and G.
ExperimentRead decodeExperimentCards(Run& run, char type, std::string_view card);

// The input kind of the observed values: column 31 of card F when it is "D", else column 30.
char inputKind(const DataSet& ds);

// Right-justifies the Z field (columns 20-25) of a type 3 card in place.
void ZIpack(Run& run, std::string& card);

// Date "yy/mm/dd" and time "hh:mm:ss" of the run's clock; the tens digit of a month below 10 and
// of an hour of 9 or less is blank.
void formatDateTime(const Clock& clock, std::string& date, std::string& time);

}  // namespace telworn

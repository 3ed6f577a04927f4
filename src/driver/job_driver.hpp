// The job driver: one run evaluates one data set, step by step in a fixed order.
#pragma once

#include <string>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

// Exit status of the run: the data set was evaluated, whatever it reported.
inline constexpr int kEvaluated = 0;
// The file set-up failed, or the deck was rejected or incomplete.
inline constexpr int kNotEvaluated = 1;

// Runs the whole job on `run` and returns the exit status; the final console line is written in
// every case.
int runDriver(Run& run);

// A control card, which starts a deck in a file of several: integer fields in columns 1-75 with
// IJOB punched, columns 36-40 blank, and no card type in column 80 (every card of a deck has one).
bool isControlCard(std::string_view record);
// The console's and standard error's note of the `decks` that follow the one evaluated.
std::string decksFollowingNote(int32_t decks);
void closeFiles(Run& run);
// The first line of the first error the run reported, without blanks at either end; empty when
// it reported none.
std::string firstErrorText(const Run& run);

}  // namespace telworn

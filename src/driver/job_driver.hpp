// The job driver: one run evaluates one data set, step by step in a fixed order.
#pragma once

#include <string>

#include "run/run.hpp"

namespace telworn {

// Exit status of the run: the data set was evaluated, whatever it reported.
inline constexpr int kEvaluated = 0;
// The file set-up failed, or the deck was rejected or incomplete.
inline constexpr int kNotEvaluated = 1;

// Runs the whole job on `run` and returns the exit status; the final console line is written in
// every case.
int runDriver(Run& run);
void closeFiles(Run& run);
// The first line of the first error the run reported, without blanks at either end; empty when
// it reported none.
std::string firstErrorText(const Run& run);

}  // namespace telworn

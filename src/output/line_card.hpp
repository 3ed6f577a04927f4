// The line card of the data-bank deck, rebuilt from the observed lines.
#pragma once

#include <cstdint>
#include <string>

#include "dataset/data_set.hpp"

namespace telworn {

// The number of decimals of a line's d-spacing on the card: 6 below 1 angstrom, 5 below 10,
// 4 below 100, 3 from 100 on.
int lineCardDecimals(float d);

// Line field of 23 columns, laid out as the line cards are read: d, intensity and its flag,
// the indices with their flag (blank columns 12-21 for an unindexed line), the line flag.
std::string lineField(const ObservedLine& lines, int n);

// Card number m of the deck's line cards: lines first..first+2 (blank fields beyond
// `lineCount`), m in columns 70-71, "I" in column 80.
std::string buildLineCard(const ObservedLine& lines, int first, int32_t m);

}  // namespace telworn

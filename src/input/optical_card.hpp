// The optical data card: a comment card (type B) with "OP" in columns 68-69 carrying refractive
// indices, optic sign and 2V as tagged fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

// The deck reader's handling of comment card n (already stored in commentCardTexts(n) and its
// flags checked), called in data-bank runs for every comment card: a card with "OP" in columns
// 68-69 is counted in run.ds.input.opticalCardCount; a second one is warned about, the first one
// is parsed and counted as one warning when it has faults. Other comment cards are left alone.
void PHOPTI(Run& run, int cardNumber);

// The optical data parser: splits `text` at commas into the tagged fields A=, B=, Q=, SIGN= and
// 2V= (in that order, each optional) and lays their values out in `record` (at least 80
// columns): A 1-10, B 11-20, Q 21-30, sign 31-33 ("-" stored as "$MI"), 2V 34-45.
// `result`: 0 no fault, 1 a field in error, 2 a value of exactly 10 characters — whichever
// fault came last. Messages go to the report when `callerTag` is "TOVI", else to the console.
void PHOPTI(Run& run, std::string_view text, std::string_view callerTag, int32_t& result, std::string& record);

}  // namespace telworn

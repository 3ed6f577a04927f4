// CIF values as the text cards of a deck write them: names, formula, the journal's reference code.
#pragma once

#include <string>
#include <string_view>

#include "import/import_data.hpp"

namespace telworn::import {

inline constexpr int kTextColumns = 67;  // text of a name, formula, reference or comment card

// Equal but for the case of letters.
bool sameLetters(std::string_view a, std::string_view b);

// "Calcium carbonate" as a ZAM name ("Calcium Carbonate": every word capitalised) or a QX name
// (the first letter capitalised), cut at a word to the card's text columns (reported under `tag`).
std::string nameText(const std::string& name, bool everyWord, Messages& messages, const char* tag);

// "C1 Ca1 O3" or "Zr(SiO4)" as the formula cards write it ("C Ca O3", "Zr ( Si O4 )"); empty, with
// a message under `tag`, when it is no formula of element symbols and counts or does not fit.
std::string formulaText(const std::string& formula, Messages& messages, const char* tag);

// The reference code of the journal in the reference-code file `file` (records "(A6,A72)"): the
// CIF's CODEN when the file holds it, else the code whose abbreviated title abbreviates the
// journal's name word by word; empty when neither is found.
std::string journalCode(const Citation& c, std::string_view file);

}  // namespace telworn::import

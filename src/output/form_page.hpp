// The proof form page of the data set: one boxed page of 64 lines of 132 columns in
// "P1FORM.OUT", the entry's fields on the left and the observed lines in two list columns on the
// right.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

inline constexpr int kFormColumns = 132;
inline constexpr int kFormLines = 64;

// The page while it is made.
struct FormPage {
    std::string formLine = std::string(kFormColumns, ' ');  // the line being built
    int32_t formLineNumber = 0;                               // 0 before the first line, 1..64
    // d-spacings L1, L2, L3 from which the line list shows 1, 2 and 3 decimals (4 below L3).
    OneBased<float, 3> dDecimalLimits{};
    // Next observed line of the left (1) and the right (2) list column; 0: the column is empty.
    OneBased<int32_t, 2> listNextLine{};
    int32_t indexOverflow = 0;  // 1 once a merged pair of indices did not fit its field
};

// Writes P1FORM.OUT, the proof form page of the entry, from the card images and the index lines.
void printFormPage(Run& run);

// Starts a page: the decimal limits and the first line of each list column.
void startFormPage(const DataSet& ds, FormPage& page);
// Moves to the next page line: its template, the frame of the line list and the list entries
// of the row. Lines past 64 are not made.
void nextFormLine(const DataSet& ds, FormPage& page);
// Places the observed lines of the current row.
void fillFormLineList(const DataSet& ds, FormPage& page);

// The text of the literature reference with the two-letter code (blank for the powder data,
// "UC" for the crystal data), 250 characters, and the column after which it is divided between
// two page lines: 0 for one line of 67 columns, -1 when there is nothing to print.
void buildReferenceText(const DataSet& ds, std::string_view code, std::string& text, int32_t& split);

// Digits needed to write |x|: its integer digits and its decimals up to six.
int32_t countValueDigits(float x);

}  // namespace telworn

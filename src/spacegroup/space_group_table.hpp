// Space-group check, the table of space-group symbols with its lookup, QX aspect and QX format.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

// One row of the table: an 8-character symbol, blank padded and case-sensitive, and the number
// field: the space-group number right-justified in three characters, then the setting letter or
// a blank ("  1 ", " 14A", "230 ").
struct SpaceGroupRow {
    std::string_view symbol;
    std::string_view number;
};

inline constexpr int kMainRowCount = 444;
inline constexpr int kAlternateRowCount = 141;

// The main part holds every group in its standard symbol and the other settings of the
// monoclinic and orthorhombic groups; the alternate part holds partly determined symbols ("*" an
// undetermined element, "," alternatives) with the number of the highest group that fits.
struct SpaceGroupTable {
    std::span<const SpaceGroupRow, kMainRowCount> main;
    std::span<const SpaceGroupRow, kAlternateRowCount> alternate;
};
extern const SpaceGroupTable spaceGroupTable;

// Rows first..last (1-based, inclusive) of one part; an empty range has last < first.
struct RowRange {
    int first = 1, last = 0;
};
// The rows that the lookup searches for one crystal system, in search order.
struct SpaceGroupSegments {
    RowRange main;
    RowRange alternate[3];
    int alternateCount = 0;
};
// Segments of `system`; `cUnique` selects the c-unique monoclinic segments.
SpaceGroupSegments spaceGroupSegments(char system, bool cUnique);

// Result of a search of the table.
struct SpaceGroupMatch {
    std::string number = "  0 ";
    char flag = ' ';   // "*" when the symbol is a row of the alternate part
    bool found = false;
};
// First row of the segments whose symbol equals the whole 8-character `symbol` (blank padded).
SpaceGroupMatch findSpaceGroup(std::string_view symbol, const SpaceGroupSegments& segments);

// Centering letter and crystal system checked against each other; what is rejected is replaced.
void ChkSpg(Run& run);
// Number and table flag of the input space group (selector 1) or of the QX space group (2).
void SPGnum(Run& run, int32_t selector);
// Completes a starred QX symbol of an anorthic or trigonal group.
void QXasp(Run& run);
// The QX cell and space group as two report lines.
void QXfmt(Run& run);

}  // namespace telworn

// Chemical and QX name checks against their rules and the standard-name file.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"
#include "math/one_based.hpp"

namespace telworn {

inline constexpr int kNameColumns = 68;  // the name is in columns 1-68 of a name card
using NameText = OneBased<char, kNameColumns>;

// The name check: layout of the name, QX rules or ZAM case, lookup of every word in the
// standard-name file; leaves the implied element symbols in ds.names for the element check.
void checkNames(Run& run);

// The QX name rules on the working copy of the QX name (the card itself is not changed): the
// number field and the separators are blanked, so that only the words are left.
void QXname(Run& run, NameText& nameText);

// A capital at the start of every word, small letters elsewhere; the result replaces columns 1-68
// of name card `card`.
void capitaliseZamName(Run& run, NameText& nameText, int card);

}  // namespace telworn

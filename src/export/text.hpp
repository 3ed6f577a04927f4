// Text of the cards and the listing as the exports write it.
#pragma once

#include <string>
#include <string_view>

namespace telworn {

// Text without leading and trailing blanks.
std::string trimmed(std::string_view text);

// The text as UTF-8: valid UTF-8 stays as it is; any other byte is read as code page 437, the
// character set of the listing's own texts.
std::string utf8Text(std::string_view text);

}  // namespace telworn

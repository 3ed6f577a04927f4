// Text of the cards and the listing as the exports write it.
#pragma once

#include <string>
#include <string_view>

namespace telworn {

// Text without leading and trailing blanks.
std::string trimmed(std::string_view text);

}  // namespace telworn

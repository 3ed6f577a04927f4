// Code page 437, the character set of the system's printed files: the literal text of a layout is
// written in it, one byte (one column) per character.
#pragma once

#include <string>
#include <string_view>

namespace fortio {

// The text with every UTF-8 character of the code page's upper half (0x80-0xFF) replaced by its
// byte; ASCII, characters the code page lacks and bytes that are no UTF-8 stay as they stand.
std::string utf8ToCodePage437(std::string_view text);

}  // namespace fortio

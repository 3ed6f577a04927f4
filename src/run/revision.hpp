// Revision code and date of the build, printed in the run banner and stamped on the end card.
#pragma once

namespace telworn {

inline constexpr const char* kRevisionCode = "pc";
inline constexpr const char* kRevisionYear = "90";
inline constexpr const char* kRevisionMonth = "07";
inline constexpr const char* kRevisionDay = "12";

}  // namespace telworn

// File set-up of the run: title page, file-name list, data file, control card, run banner.
#pragma once

#include "driver/run.hpp"

namespace telworn {

inline constexpr const char* kFileNameList = "TELWORNF.VLD";
inline constexpr const char* kReportFile = "TELWORN.OUT";
inline constexpr const char* kDataBankFile = "DATAFILE.OUT";

// Revision code and date of the build, printed in the run banner and stamped on the end card.
inline constexpr const char* kRevisionCode = "pc";
inline constexpr const char* kRevisionYear = "90";
inline constexpr const char* kRevisionMonth = "07";
inline constexpr const char* kRevisionDay = "12";

// Opens every file of the run and reads the control card; false when a file could not be opened
// (the run then ends). An unreadable control card ends the run with StopRun.
bool setupRun(Run& run);
void titlePage(Run& run);

}  // namespace telworn

// File set-up of the run: title page, file-name list, data file, control card, run banner.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "run/revision.hpp"
#include "run/run.hpp"

namespace telworn {

inline constexpr const char* kFileNameList = "TELWORNF.VLD";
inline constexpr const char* kReportFile = "TELWORN.OUT";
inline constexpr const char* kDataBankFile = "DATAFILE.OUT";

// The five auxiliary file names of a file-name list read from `list` (ZAM names, QX names,
// reference codes, extinction, minerals), each relative to the folder of `listName`.
std::array<std::string, 5> readFileNameList(InputUnit& list, std::string_view listName);

// Opens every file of the run and reads the control card; false when a file could not be opened
// (the run then ends). An unreadable control card ends the run with StopRun.
bool setupRun(Run& run);
void titlePage(Run& run);

}  // namespace telworn

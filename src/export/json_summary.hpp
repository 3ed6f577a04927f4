// The JSON summary of a run: one object with the entry's values, the figures of merit, the
// quality mark and every finding (schema/telworn-summary.schema.json).
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "export/entry.hpp"

namespace telworn {

void writeJsonSummary(const Entry& entry, std::ostream& out);

// The summary as a row of a table of many entries (telworn-batch's summary.csv): its columns, and
// an entry's values in their order, each as the JSON summary writes it, "" where that has null.
// The identifier and names are UTF-8, with no tab or line end.
inline constexpr std::array<std::string_view, 19> kSummaryColumns = {
    "identifier", "names", "crystal_system", "space_group", "space_group_number", "a", "b", "c", "alpha", "beta",
    "gamma", "reduced_volume", "quality_mark", "warnings", "errors", "M_N", "N_M", "F_N", "N_F"};
std::vector<std::string> summaryRow(const Entry& entry);

}  // namespace telworn

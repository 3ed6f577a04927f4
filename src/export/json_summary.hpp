// The JSON summary of a run: one object with the entry's values, the figures of merit, the
// quality mark and every finding (schema/telworn-summary.schema.json).
#pragma once

#include <ostream>

#include "export/entry.hpp"

namespace telworn {

void writeJsonSummary(const Entry& entry, std::ostream& out);

}  // namespace telworn

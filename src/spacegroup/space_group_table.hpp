// Space-group check, table lookup, QX aspect and QX format.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/run.hpp"

namespace telworn {

void ChkSpg(Run& run);
void SPGnum(Run& run, int32_t selector);
void QXasp(Run& run);
void QXfmt(Run& run);

}  // namespace telworn

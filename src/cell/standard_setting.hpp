// Relabelling of an orthorhombic cell into the QX axis order (c shortest, b longest).
#pragma once

#include "run/run.hpp"

namespace telworn {

// QXtran: relabels the orthorhombic edges a, b, c into the QX order (warning 3) and warns when two
// edges lie within 1 per cent (warning 4).
void QXtran(Run& run, float& a, float& b, float& c);

}  // namespace telworn

// Relabelling of an orthorhombic cell into the QX axis order (c shortest, b longest).
#pragma once

#include "run/run.hpp"

namespace telworn {

void QXtran(Run& run, float& a, float& b, float& c);

}  // namespace telworn

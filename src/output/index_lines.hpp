// The strongest and the largest-d lines of the pattern.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

// selectIndexLines: reads the observed lines, wavelength and cellIndexesLines; writes
// strongestLines, hanawaltLines, maxDLines and card G column 65.
void selectIndexLines(Run& run);

// The d key: two d-spacings with the same key count as the same line; hundredths of an angstrom,
// or tenths (times ten) from 10 angstroms on, computed in single precision (2.9950 has key 300).
int32_t dKey(float d);

}  // namespace telworn

// Cell checks: decimal points and esds of the parameters, completion of the cell, volume.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.hpp"

namespace telworn {

// ERRgen: decimal points and esds of the cell card and the esd card; false stops the cell steps.
bool ERRgen(Run& run);
// CELLck: completes AI..GAMI from the crystal system, sets IFA, IFB, IFC, hexAxesRhombohedral and
// cellVolume; false when the cell is invalid (error 16).
bool CELLck(Run& run);
// ESDcrd: writes the precision index of the edges and its grade into the esd card.
void ESDcrd(Run& run);

// Decimals punched in the first `width` characters of a parameter field; ok false (error 28)
// when the field has no point.
void ERR(Run& run, std::string_view text, int32_t width, int32_t& decimals, bool& ok);
// Tests a punched esd against its parameter (errors 42, 43 zero it; warning 23 keeps it).
void SIGMck(Run& run, std::string_view text, int32_t width, float value, float& esd);

}  // namespace telworn

// The powder pattern of a structure: lines from |F|^2 of every reflection, as a flat-specimen
// diffractometer records them.
#pragma once

#include <vector>

#include <gemmi/small.hpp>
#include <gemmi/symmetry.hpp>
#include <gemmi/unitcell.hpp>

namespace telworn::import {

struct PatternLine {
    double d = 0, twoTheta = 0, intensity = 0;  // intensity: summed m |F|^2 Lp, not yet scaled
    int h = 0, k = 0, l = 0;
};

// The reader's resolution: card G columns 17-20 left blank stand for 0.075 degrees 2-theta, and
// reflections closer than that are one line for it.
inline constexpr double kResolution2Theta = 0.075;

// Number of operations (centring included) that map the site onto itself: the order of its site
// symmetry, by which the sum over all operations counts it too often.
int siteSymmetryOrder(const gemmi::UnitCell& cell, const gemmi::GroupOps& ops, const gemmi::SmallStructure::Site& s);

// Work of one pattern, in site images times index triples examined; a structure beyond it (a
// cell of hundreds of angstroms, thousands of sites) is refused rather than left to run for hours.
inline constexpr double kMaxPatternWork = 2e8;

// Reflections with 2-theta up to `twoThetaMax` (degrees), by decreasing d, merged into lines: a
// reflection closer than kResolution2Theta to the line being gathered (which stands at its
// strongest member so far) joins it; a line has the d-spacing and indices of its strongest member
// and the summed intensity, and no two lines are closer than kResolution2Theta. `tooLarge` is set when the work
// would exceed kMaxPatternWork; no line is computed then.
std::vector<PatternLine> calculatedLines(const gemmi::UnitCell& cell, const gemmi::GroupOps& ops,
                                         const std::vector<gemmi::SmallStructure::Site>& sites,
                                         double wavelength, double twoThetaMax, bool& tooLarge);

}  // namespace telworn::import

// The exhaustive search of one lattice shape by successive dichotomy. The space of the shape's
// reciprocal terms (A = a*², ... and the monoclinic cross term E = 2a*c* cos β*), together with
// the zero shift, is cut into boxes. Q(hkl) is linear in those terms, so over a box each hkl takes
// an exact band of Q; a box is kept while every one of the first lines, a few aside, falls within
// the band of some hkl (widened by the lines' errors), and kept boxes are halved until they are
// as narrow as those errors. Volume shells are searched one at a time, the smallest first, first
// with every line of the first N indexed and then with one of them left (an impurity), and the
// search of a shape ends with the first cell of a good screening figure: the larger shells hold
// its supercells.
//
// The cells found are not judged here: they go on as trials (search.hpp) to the refinement, the
// centring test and the evaluation.
#pragma once

#include <functional>

#include "indexing/search.hpp"

namespace telworn::indexing {

// A cell the dichotomy kept: the metric and zero shift fitted to the first lines from the centre
// of its last box.
struct DichotomyCell {
    Metric metric;
    double zeroShift = 0;  // degrees 2θ, observed minus true
    bool good = false;     // its screening figure ends the search: the larger cells are not tried
};

// Cubic, tetragonal, hexagonal (rhombohedral lattices on hexagonal axes), orthorhombic or
// monoclinic (b unique: the cross term is E); `limits.maxVolume` is the largest primitive volume,
// 0 for one that follows from the lines. Calls `found` for every distinct cell; false when the
// time limit stopped the search (a shape is searched for a bounded number of boxes, some
// seconds, and a search that spends them ends with what it found).
bool dichotomy(const SearchLines& lines, Shape shape, const SearchLimits& limits,
               const std::function<void(const DichotomyCell&)>& found);

}  // namespace telworn::indexing

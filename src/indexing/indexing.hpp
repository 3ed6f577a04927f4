// Automatic indexing of a powder pattern: from the observed lines, the unit cells that index them,
// ranked by the figures of merit the evaluation computes. Every trial cell is judged by the
// evaluation itself, run in memory on a deck that carries the cell (reduction, lattice symmetry,
// refinement, M(N) and F(N)); nothing here computes a figure of its own for what is reported.
//
// `index` keeps no state between calls and shares none: calls may run in parallel threads.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/auxiliary.hpp"
#include "run/run.hpp"

namespace telworn::indexing {

// One observed line.
struct Peak {
    double d = 0;          // angstroms
    double intensity = 0;  // relative, 0 when not known
};

struct Options {
    double wavelength = 1.5405981;  // angstroms (Cu Ka1)
    double maxVolume = 0;           // largest primitive cell volume tried, cubic angstroms; 0: from the data
    std::string systems = "CHRTOMA";  // crystal-system codes searched
    double timeLimit = 120;         // seconds; the best cells found by then are reported
    std::function<void(std::string_view)> progress;  // a short note per stage; may be empty
    // The auxiliary files the evaluations read, read once and shared (run/auxiliary.hpp).
    std::shared_ptr<const Auxiliary> auxiliary;
    // The deck the lines came from (control card first), when they came from one: the solutions'
    // decks are this deck with the cell filled in. Empty: a numerical deck is made of the lines.
    std::string deck;
};

struct Solution {
    char system = 'A';             // crystal-system code of the deck: C H R T O M A
    char lattice = 'P';            // P A B C I F R
    std::string spaceGroup;        // the symbol the deck carries
    std::array<double, 6> cell{};  // a, b, c (angstroms), α, β, γ (degrees), refined
    std::array<double, 6> esd{};   // from the refinement; 0 when it gave none
    double volume = 0;
    double M20 = 0;                // M(N) and F(N) as the evaluation of `deck` gives them
    int MN = 0;                    // the N of M(N)
    double FN = 0;
    int FNN = 0;                   // the N of F(N)
    double zeroShift = 0;          // degrees 2θ, observed minus true
    int indexed = 0;
    int unindexed = 0;
    std::vector<double> unindexedLines;  // d of the lines the cell leaves unindexed
    std::array<double, 6> reduced{};     // the evaluation's Niggli cell of the primitive lattice
    std::string deck;              // the input deck (or the numerical deck) with this cell
    // M(N) and the unindexed lines of the refinement on the lines with the zero shift taken out,
    // by which the solutions are ranked (the deck keeps the lines as observed).
    double correctedM20 = 0;
    int correctedUnindexed = 0;
    // Indexed lines off the zone (a lattice plane through the origin of reciprocal space) that
    // holds most of them: the lines that fix the cell's third dimension.
    int offZone = 0;
};

struct Result {
    std::vector<Solution> solutions;  // best first
    bool timedOut = false;
    std::string error;                // non-empty: the lines could not be indexed, and why
};

// The cells that index `lines`, best first.
Result index(const std::vector<Peak>& lines, const Options& options);

// The observed lines and wavelength of a deck (control card first), as the evaluation reads them;
// `error` tells why there are none.
struct DeckLines {
    std::vector<Peak> lines;
    double wavelength = 0;
    std::string error;
};
DeckLines linesOfDeck(std::string_view deck, const std::shared_ptr<const Auxiliary>& auxiliary);

// A plain list, one line a row: d (or 2θ with `twoTheta`) and optionally a relative intensity;
// blank rows and rows starting with '#' are skipped. An unreadable row is an error.
DeckLines linesOfList(std::string_view text, bool twoTheta, double wavelength);

// Whether a file's text is a deck (card images of 80 columns after a control card) rather than a
// plain list.
bool looksLikeDeck(std::string_view text);

}  // namespace telworn::indexing

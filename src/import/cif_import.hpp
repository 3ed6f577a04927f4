// A deck from a CIF: the bridge that turns a structure or a powder CIF into a data file (control
// card first) that the evaluator reads as it stands.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace telworn::import {

// What the deck is written for, and what the calculated pattern uses.
struct ImportOptions {
    std::string run = "zam";            // "zam", "qx" or "numerical"
    std::string id;                     // columns 72-78; empty: made from the data block name
    std::string radiation = "CuKa1";    // one of the codes of radiationWavelength
    double twoThetaMax = 90.0;          // degrees; lines and ITHMX stop there
    bool twoThetaMaxGiven = false;      // false: a peak list is kept whole, and ITHMX reaches its last line
    bool formPage = false;              // IFRMT 1: the evaluation prints the proof form page
    std::string referenceCodes;         // contents of the reference-code file; empty: none known
    std::string standardNames;          // contents of the ZAM standard-name file; empty: names unchecked
    std::string minerals;               // contents of the standard mineral file; empty: no mineral groups
    std::string block;                  // the data block to import; empty: the first phase
    bool allBlocks = false;             // every phase, one deck after the other
};

struct ImportResult {
    std::string deck;                   // the data file, one card per line (one deck per phase imported)
    std::vector<std::string> messages;  // one line each, naming the file and the data name
    int status = 0;                     // 0 a deck was written, 1 no deck (or, of several, not every one)
};

// The whole import on a CIF held in memory (any bytes); never throws for bad input.
ImportResult importCif(std::string_view cifText, std::string_view fileName, const ImportOptions& options);

// Kα1 wavelength of a radiation code ("CuKa1", "MoKa1", ...; letter case ignored); 0 when unknown.
double radiationWavelength(std::string_view code);

}  // namespace telworn::import

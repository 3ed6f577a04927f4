// What the import takes from a CIF: the values the cards need, each already checked.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <gemmi/small.hpp>
#include <gemmi/symmetry.hpp>

namespace telworn::import {

// A number of the CIF with its standard uncertainty ("4.9896(2)": 4.9896 and 0.0002).
struct Measured {
    double value = 0;
    double esd = 0;
    bool present = false;
};

// One line of a peak list: d-spacing, intensity and, when a linked reflection list gives them,
// the indices.
struct PeakLine {
    double d = 0;           // 0 while only 2-theta is known
    double twoTheta = 0;
    double intensity = 0;
    int h = 0, k = 0, l = 0;
};

struct Citation {
    std::string coden, journal, volume, firstPage, year;
    std::vector<std::string> authors;
};

struct ImportData {
    std::string blockName;
    bool groupGiven = false;            // an operation list, a Hall or H-M symbol or a number is there
    bool hasCell = false;
    std::array<Measured, 6> cell;       // a, b, c, alpha, beta, gamma
    bool hasGroup = false;
    gemmi::GroupOps ops;                // the operations of the space group as the CIF gives it
    const gemmi::SpaceGroup* group = nullptr;  // the same group in gemmi's table, when it is there
    std::vector<gemmi::SmallStructure::Site> sites;
    Measured z, measuredDensity, diffrnDensity;
    std::string systematicName, commonName, mineralName, formula, structuralFormula;
    bool typeSymbols = true;            // the sites name their elements (else their labels do)
    Citation citation;
    std::vector<PeakLine> peaks;
    double wavelength = 0;              // the CIF's first radiation wavelength, 0 when none
    char qualityMark = ' ';             // the mark an evaluation gave the entry, as telworn's CIF states it
};

// Messages of the import: each names the file and the data name it is about.
// Messages of the import: each names the file (and, in a file of several phases, the data block)
// and the data name it is about.
class Messages {
public:
    explicit Messages(std::string_view fileName) : file_(fileName) {}
    void add(std::string_view dataName, std::string_view text) {
        lines_.push_back(file_ + ": " + block_ + std::string(dataName) + ": " + std::string(text));
    }
    void setBlock(const std::string& name) { block_ = name.empty() ? std::string() : "data_" + name + ": "; }
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::string file_, block_;
    std::vector<std::string> lines_;
};

// Which phases of the file to read: the data block named `block` (any letter case), or every
// phase, or (neither given) the first.
struct BlockChoice {
    std::string block;
    bool all = false;
};

// Reads the phases of the CIF text (data blocks with a cell or a peak list); what is missing or
// malformed is reported and left out, what is repaired is reported. Returns false, with nothing
// in `phases`, when the text is not a CIF at all or holds no block that was asked for.
bool readCif(std::string_view text, const BlockChoice& choice, std::vector<ImportData>& phases, Messages& messages);

// "4.9896(2)" as value and esd; false when the text is not a number (a null "?" or "." included).
bool parseMeasured(std::string_view text, Measured& m);

}  // namespace telworn::import

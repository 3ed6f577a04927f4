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
    bool hasCell = false;
    std::array<Measured, 6> cell;       // a, b, c, alpha, beta, gamma
    bool hasGroup = false;
    gemmi::GroupOps ops;                // the operations of the space group as the CIF gives it
    const gemmi::SpaceGroup* group = nullptr;  // the same group in gemmi's table, when it is there
    std::vector<gemmi::SmallStructure::Site> sites;
    Measured z, measuredDensity, diffrnDensity;
    std::string systematicName, mineralName, formula, structuralFormula;
    Citation citation;
    std::vector<PeakLine> peaks;
    double wavelength = 0;              // the CIF's first radiation wavelength, 0 when none
};

// Messages of the import: each names the file and the data name it is about.
class Messages {
public:
    explicit Messages(std::string_view fileName) : file_(fileName) {}
    void add(std::string_view dataName, std::string_view text) {
        lines_.push_back(file_ + ": " + std::string(dataName) + ": " + std::string(text));
    }
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::string file_;
    std::vector<std::string> lines_;
};

// Reads the first data block of the CIF text; what is missing or malformed is reported and left
// out. Returns false when the text is not a CIF at all.
bool readCif(std::string_view text, ImportData& data, Messages& messages);

// "4.9896(2)" as value and esd; false when the text is not a number (a null "?" or "." included).
bool parseMeasured(std::string_view text, Measured& m);

}  // namespace telworn::import

// What the exports say about the evaluated entry, gathered once from the run: the CIF, the JSON
// summary and the pattern picture all read this, so that they cannot disagree.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The entry holds nothing of the run but a pointer to its findings, so that the files that write
// it need no header of the run (those that include gemmi's CIF headers are compiled as C++17 under
// clang 14, whose C++20 rejects them).

namespace telworn {

struct Finding;
struct Run;

// A cell: edges in angstroms, angles in degrees, each with its standard uncertainty (0 unknown),
// and which parameters the crystal system fixes (an angle of 90 or 120) or ties to another.
struct ExportCell {
    std::array<float, 6> value{};   // a, b, c, alpha, beta, gamma
    std::array<float, 6> esd{};
    std::array<int, 6> tiedTo{0, 1, 2, 3, 4, 5};  // index of the parameter this one equals
    std::array<bool, 6> fixed{};    // set by the crystal system, no uncertainty
    float volume = 0;               // cubic angstroms
    float volumeEsd = 0;            // 0 unknown
};

struct ExportLine {
    float d = 0;         // angstroms
    float twoTheta = 0;  // degrees
    int32_t intensity = 0;
    char intensityFlag = ' ', indexFlag = ' ', lineFlag = ' ';
    bool indexed = false;                              // the final list gives it indices
    std::array<int32_t, 3> hkl{};                      // the final indices (as DATAFILE.OUT holds them)
    std::array<int32_t, 3> cellHkl{};                  // the same on the axes of the entry's cell (below)
    std::optional<std::array<int32_t, 3>> punchedHkl;  // as the deck gave them; none when unindexed there
    std::optional<float> delta2Theta;                  // 2θc − 2θo of a line in the figures of merit
};

struct ExportReference {
    std::string coden, volume, page, year;
    std::vector<std::string> authors;
    std::string text;         // columns 1-67 as punched
    std::string journalName;  // the code's title in the reference-code file; empty when not there
};

struct Entry {
    int status = 0;       // exit status of the run
    std::string created;  // date and time of the run, "yyyy-mm-ddThh:mm"
    std::string identifier;
    std::string runKind;  // "databank-qx", "databank-zam", "databank-qx-zam", "numerical", "numerical-generation"
    bool evaluated = false;  // the deck was read to its end card and evaluated
    char crystalSystemCode = ' ';
    std::string crystalSystem;  // CIF's words: "triclinic" ... "cubic"; empty without a cell
    std::string systematicName, mineralName;
    std::string regularFormula, empiricalFormula;
    std::vector<std::pair<std::string, float>> hillFormula;  // element and count, Hill order
    std::string spaceGroupSymbol, spaceGroupNumberText;      // as punched / as the table gave it
    int32_t spaceGroupNumber = 0;                            // 0 unknown
    bool rhombohedralAxes = false;     // the cell as given is rhombohedral on rhombohedral axes
    bool hexagonalRefinement = false;  // that cell was refined on its hexagonal axes: the entry's
                                       // cell is then the refined one on those axes
    char uniqueAxis = 'b';          // of a monoclinic cell: the axis whose angle is not 90
    std::string qxSpaceGroupSymbol, qxSpaceGroupNumberText;
    std::optional<ExportCell> inputCell, reducedCell, qxCell, refinedCell;
    float Z = 0, molecularMass = 0, measuredDensity = 0, givenXrayDensity = 0, calculatedDensity = 0;
    std::string pearsonCode;
    std::string radiation;  // card F columns 1-6
    float wavelength = 0;
    std::string wavelengthText;  // as punched on card F when it reads as `wavelength`, else empty
    std::vector<ExportReference> references;
    std::vector<ExportLine> lines;
    bool anglesObserved = false;            // the deck gave the lines as theta or 2-theta (card F)
    std::vector<float> calculatedTwoTheta;  // the generated reflections, degrees
    bool figuresOfMerit = false;            // the figures of merit were computed
    float fomM = 0, fomF = 0, fomFDelta = 0;
    int32_t fomMN = 0, fomFN = 0, fomFPossible = 0;
    char qualityMark = ' ';
    int32_t warningCount = 0, errorCount = 0;
    const std::vector<Finding>* findings = nullptr;
};

Entry describeEntry(const Run& run, int status);

}  // namespace telworn

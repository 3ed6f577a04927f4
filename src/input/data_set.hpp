// The data set record: everything the program knows about the data set being evaluated —
// the control parameters of the run, the card images as read, the fields decoded from them,
// the observed lines, the reader's bookkeeping and the values one step leaves for later steps.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "cell/cell_state.hpp"
#include "chem/chem_state.hpp"
#include "input/card.hpp"
#include "input/input_state.hpp"
#include "input/one_based.hpp"
#include "names/names_state.hpp"
#include "output/output_state.hpp"
#include "pattern/pattern_state.hpp"
#include "spacegroup/space_group_state.hpp"

namespace telworn {

// The 21 card types in the order in which they must appear in a deck ("K" is the end card).
inline constexpr std::string_view cardTypeCodes = "123456789ABCDEFGHIJLK";
inline constexpr int kCardTypes = 21;
static_assert(cardTypeCodes.size() == kCardTypes);

// Position 1..21 of a type code in `cardTypeCodes`; 0 for a character that is no type code.
constexpr int cardTypeIndex(char type) {
    for (int t = 0; t < kCardTypes; ++t)
        if (cardTypeCodes[static_cast<std::size_t>(t)] == type) return t + 1;
    return 0;
}

inline constexpr int MAXOBS = 200;  // observed lines kept

// Fixed unit numbers of the run's files; they are printed in the file messages.
struct UnitTable {
    int32_t keyboard = 5;
    int32_t report = 8;
    int32_t data = 1;
    int32_t referenceCodes = 10;
    int32_t dataBank = 15;
    int32_t extinction = 14;
    int32_t standardNames = 16;
    int32_t standardMinerals = 20;
    int32_t formPage = 3;
};

// Control parameters of the run, from the control card.
struct Control {
    int32_t IJOB = 0;    // 1 data-bank evaluation; 2 numerical with d-spacing generation; else numerical
    int32_t INCODN = 0;  // non-zero: check reference codes; 1: open the reference-code file
    int32_t IBK = 0;     // 1: QX format step
    int32_t IWHO = 0;    // 1 QX data, 2 ZAM data, 3 both
    int32_t IOUT = 0;    // always 2 after set-up
    int32_t IINPUT = 0;
    int32_t seriesOption = 0;
    int32_t IFRMT = 0;   // 1: print the form page
    int32_t ITHMX = 0;   // maximum 2-theta of the pattern analysis
    int32_t ICOL = 0;    // always 0 after set-up
    int32_t IXQX = 0;    // 1 suppress the card listing; 2 suppress it when nothing was reported
    int32_t IXPD = 0;    // 2 suppresses the experiment listing and the summary
    int32_t IPHKL = 0;   // print control of the pattern analysis
    int32_t IDOLSQ = 0;  // 1: discard input indices and refine the cell
    int32_t referenceCheckOn = 0;  // 1 when INCODN is non-zero
};

// The observed lines as parallel tables, 1..lineCount.
struct ObservedLine {
    OneBased<float, MAXOBS> theta{};     // Bragg angle in degrees (90 when lambda/2d > 1)
    OneBased<float, MAXOBS> dSpacing{};  // angstroms
    OneBased<int32_t, MAXOBS> hIndex{}, kIndex{}, lIndex{};  // as punched; 0 0 0 unindexed
    OneBased<int32_t, MAXOBS> intensity{};                  // 0..999 as punched
    OneBased<char, MAXOBS> intensityFlag{};  // "*" marks the line the intensities are scaled to
    OneBased<char, MAXOBS> indexFlag{};
    OneBased<char, MAXOBS> lineFlag{};
    int32_t lineCount = 0;
    int32_t scalingLine = 0;  // line flagged "*", 0 when none
};

struct DataSet {
    static constexpr float kDefaultWavelength = 1.5405981f;

    UnitTable unitTable;
    Control control;

    // Deck bookkeeping.
    std::string dataSetId = std::string(7, ' ');
    char crystalSystem = ' ';
    char prevCardType = ' ';
    OneBased<bool, kCardTypes> cardPresent{};
    OneBased<int32_t, kCardTypes> cardCount{};
    int32_t deckStatus = 0;  // 1 complete, 0 rejected, 2 end of file before the end card
    int32_t patternAnalysisPossible = 0;
    int32_t expectFirstCard = 1;
    int32_t zamNameCard = 0;
    int32_t mineralNameCard = 0;
    int32_t qxNameCard = 0;
    int32_t elementCheckBlocked = -1;

    bool& present(char type) { return cardPresent[cardTypeIndex(type)]; }
    bool present(char type) const { return cardPresent[cardTypeIndex(type)]; }
    int32_t& count(char type) { return cardCount[cardTypeIndex(type)]; }
    int32_t count(char type) const { return cardCount[cardTypeIndex(type)]; }
    // A card type produced by a step: present, so that the data-bank record has it. A second
    // card read from the deck (the refined cell's standard deviations) stays counted.
    void mark(char type) {
        present(type) = true;
        if (count(type) < 1) count(type) = 1;
    }

    // Stored card images, 80 columns each.
    std::string cellCardText = card::blank(), refinedCellCardText = card::blank();
    std::string esdCardText = card::blank(), refinedEsdCardText = card::blank();
    std::string spaceGroupCardText = card::blank();
    std::string finalSpaceGroupCardText = card::blank();
    OneBased<std::string, 5> flagCardTexts = blanks<5>();
    OneBased<std::string, 5> nameCardTexts = blanks<5>();
    OneBased<std::string, 5> regularFormulaCards = blanks<5>();
    std::string empiricalFormulaCard = card::blank();
    OneBased<std::string, 10> referenceCardTexts = blanks<10>();
    OneBased<std::string, 10> referenceStatus = blanks<10>();
    std::string typeCardText = card::blank();
    OneBased<std::string, 20> commentCardTexts = blanks<20>();
    std::string matrixCardText = card::blank();
    std::string reducedCellCardText = card::blank();
    std::string qxCellCardText = card::blank();
    std::string experimentCard1Text = card::blank();
    std::string experimentCard2Text = card::blank();
    std::string extinctionCardText = card::blank();
    OneBased<std::string, 5> jCardTexts = blanks<5>();
    std::string lCardText = card::blank();
    std::string endCardText = card::blank();

    // Fields decoded from the cards.
    float AI = 0, BI = 0, CI = 0, ALPHI = 0, BETI = 0, GAMI = 0;
    OneBased<char, 6> IED1 = filled<char, 6>(' ');   // cell card columns 52, 53, 65, 67, 69, 71
    OneBased<float, 6> cellEsd{};
    std::string spaceGroupSymbol = std::string(8, ' ');
    OneBased<char, 3> IED3 = filled<char, 3>(' ');   // card 3 columns 9, 26, 44
    float formulaUnitsZ = 0;
    float measuredDensity = 0;
    float xrayDensity = 0;
    OneBased<char, 4> fileSpec = filled<char, 4>(' ');
    OneBased<char, 5> nameFlag = filled<char, 5>(' ');
    OneBased<std::array<char, 2>, 5> formulaFlags = filled<std::array<char, 2>, 5>({' ', ' '});
    char empiricalFlag = ' ';
    OneBased<char, 2> pearsonLetters = filled<char, 2>(' ');
    float pearsonAtoms = 0;
    char typeCardFlag = ' ';
    OneBased<char, 6> typeCardCodes = filled<char, 6>(' ');
    float wavelength = kDefaultWavelength;
    OneBased<char, 6> IEDF = filled<char, 6>(' ');   // card F columns 16, 21, 30, 31, 41, 57
    float cutoffD = 0;
    OneBased<char, 6> IEDG = filled<char, 6>(' ');   // card G columns 1, 3, 22, 24, 25, 26
    float gValue = 0;
    OneBased<int32_t, 27> extinctionDigits{};
    float thetaTolerance = 0.05f;
    char qualityMark = ' ';

    ObservedLine lines;

    InputState input;  // the card deck reader's own state

    // Values derived by the steps, grouped by the subsystem that defines them.
    CellState cell;
    SpaceGroupState spaceGroup;
    PatternState pattern;
    ChemState chem;
    NamesState names;
    OutputState output;

    int32_t warningCount = 0;
    int32_t errorCount = 0;

private:
    template <int N>
    static OneBased<std::string, N> blanks() { return filled<std::string, N>(card::blank()); }
    template <class T, int N>
    static OneBased<T, N> filled(const T& v) {
        OneBased<T, N> a;
        a.fill(v);
        return a;
    }
};

}  // namespace telworn

// The data set record: everything the program knows about the data set being evaluated —
// the control parameters of the run, the card images as read, the fields decoded from them,
// the observed lines, the reader's bookkeeping and the values one step leaves for later steps.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "dataset/card.hpp"
#include "dataset/cell_state.hpp"
#include "dataset/chem_state.hpp"
#include "dataset/control.hpp"
#include "dataset/input_state.hpp"
#include "dataset/names_state.hpp"
#include "dataset/observed_lines.hpp"
#include "dataset/output_state.hpp"
#include "dataset/pattern_state.hpp"
#include "dataset/space_group_state.hpp"
#include "math/one_based.hpp"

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

// The crystal-system code that the data set's cards carry in column 79 (that of the first card,
// the cell card); unlike crystalSystem it is never changed by a step.
inline char cardSystemCode(const DataSet& ds) { return card::at(ds.cellCardText, 79); }

}  // namespace telworn

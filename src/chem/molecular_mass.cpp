#include "chem/molecular_mass.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "chem/element_table.hpp"
#include "run/char_utils.hpp"
#include "run/diagnostics.hpp"
#include "dataset/card.hpp"

namespace telworn {

namespace {

inline constexpr int kFormulaColumns = 67;  // the empirical formula is in columns 1-67 of card 8
inline constexpr std::string_view kRoutine = "MOLE";
// A count read as less than this is no count: the group counts once.
inline constexpr float kNoCount = 0.00001f;
inline constexpr float kMassLimit = 99999.99f;  // the widest mass card 4 holds
static_assert(kAtomicVolumeRows == kElementRows);

// The empirical formula the steps read: the whole formula that Empir generated, which may be
// longer than a card, or columns 1-67 of card 8.
std::string empiricalFormula(const DataSet& ds) {
    if (!ds.chem.generatedFormula.empty()) return ds.chem.generatedFormula;
    std::string formula(card::field(ds.empiricalFormulaCard, 1, kFormulaColumns));
    formula.resize(kFormulaColumns, ' ');
    return formula;
}

// The formula in lines of at most `width` columns, each ending at the end of a group (a group
// wider than a line is a line of its own).
std::vector<std::string> groupLines(std::string_view formula, int width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < formula.size()) {
        std::size_t end = formula.find(' ', at);
        if (end == std::string_view::npos) end = formula.size();
        const std::string_view group = formula.substr(at, end - at);
        if (!group.empty()) {
            if (!line.empty() && static_cast<int>(line.size() + 1 + group.size()) > width) {
                lines.push_back(line);
                line.clear();
            }
            if (!line.empty()) line += ' ';
            line += group;
        }
        at = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

void POSTML(Run& run, std::string_view formula, int column, int& next, float& count) {
    static constexpr fortio::Format kNotNumeric =
        fortio::layout<"('   POSTML did not find NUMERIC CHARACTER',' FOLLOWING COLUMN',I3,/,(' ',67A1))">;
    count = 0;
    int decimals = 0;
    bool point = false;
    int J = column;
    for (;;) {
        ++J;
        const char c = card::at(formula, J);  // past the end of the text reads as a blank
        if (c == ' ') break;
        if (c == '.') {
            point = true;
            continue;
        }
        if (classifyChar(c) == kDigit) {
            const int d = c - '0';
            if (!point) {
                count = count * 10.0f + static_cast<float>(d);
            } else {
                ++decimals;
                // 10.0**(-k) of a REAL: the power of ten, then its reciprocal (exact up to 1E10).
                count = count + static_cast<float>(d) * (1.0f / std::pow(10.0f, static_cast<float>(decimals)));
            }
            continue;
        }
        ++run.ds.errorCount;
        writeBanner(run.files.report, 2);
        fortio::Items items{static_cast<int32_t>(column)};
        for (char f : formula) items.emplace_back(f);
        run.files.report.write(kNotNumeric, items);
        break;
    }
    if (count < kNoCount) count = 1.0f;
    next = J;
}

void selectAtomicVolumes(Run& run) {
    DataSet& ds = run.ds;
    ds.chem.atomicVolumes.fill(0);
    const std::string formula = empiricalFormula(ds);
    // The first blank of the formula within columns 1-12 (the end of a short generated formula
    // reads as blanks).
    constexpr int kBlankSearch = 12;
    int firstBlank = 0;
    for (int c = 1; c <= kBlankSearch && firstBlank == 0; ++c)
        if (card::at(formula, c) == ' ') firstBlank = c;
    if (firstBlank <= 1) return;

    VolumeColumn column = VolumeColumn::VA;
    if (card::at(formula, firstBlank + 1) == ' ')
        column = VolumeColumn::VD;  // a single symbol group: the element itself
    else if (ds.fileSpec[4] == 'A')
        column = VolumeColumn::VC;
    else if (ds.fileSpec[2] == 'O')
        column = VolumeColumn::VA;
    else if (ds.fileSpec[1] == 'I' || ds.fileSpec[3] == 'M')
        column = VolumeColumn::VB;
    for (int r = 1; r <= kElementRows; ++r) ds.chem.atomicVolumes[r] = elementTable(r).volume(column);
}

void computeMolecularMass(Run& run) {
    static constexpr fortio::Format kIllegalSymbol =
        fortio::layout<"(' ILLEGAL ELEMENT SYMBOL FOUND on RECORD 8',' in COLS',2I3,' SYMBOLS FOUND = ',A2,/,1X,67A1)">;
    DataSet& ds = run.ds;
    ChemState& chem = ds.chem;

    // Step 1.
    chem.molecularMass = 0;
    chem.formulaVolume = 0;
    chem.atomCount = 0;
    chem.formulaSymbols.fill(std::string(2, ' '));
    chem.formulaCounts.fill(0);
    chem.formulaSlotCount = 0;
    selectAtomicVolumes(run);
    const std::string formula = empiricalFormula(ds);
    const int length = static_cast<int>(formula.size());

    // Each group moves I on by at least two columns, so the loop ends by the column after the
    // formula.
    int I = 1;
    while (I <= length && card::at(formula, I) != ' ') {
        // Step 3: one letter when a digit, point or blank follows.
        const char after = card::at(formula, I + 1);
        const bool oneLetter = classifyChar(after) == kDigit || after == '.' || after == ' ';
        const std::string symbol{card::at(formula, I), oneLetter ? ' ' : after};
        const int last = oneLetter ? I : I + 1;

        // Step 4.
        int row = elementRowOf(symbol);
        if (row == 0 && symbol == "Ln") {
            row = kLanthanoidRow;
            chem.molMassFlag = 'G';
        } else if (row == 0 && symbol == "TR" && ds.control.IWHO != 2) {
            row = kRareEarthRow;
            chem.molMassFlag = 'G';
        }
        if (row == 0) {
            writeBanner(run.files.report, 2);
            if (length <= kFormulaColumns) {
                fortio::Items items{static_cast<int32_t>(I), static_cast<int32_t>(I + 1), symbol};
                for (int c = 1; c <= kFormulaColumns; ++c) items.emplace_back(card::at(formula, c));
                run.files.report.write(kIllegalSymbol, items);
            } else {
                // A generated formula too long for card 8 is no record: the message names the
                // formula, and its columns apart, since they may run past 99. The formula follows
                // once, in lines no wider than the card's field, broken between groups.
                static constexpr fortio::Format kIllegalInGenerated =
                    fortio::layout<"(' ILLEGAL ELEMENT SYMBOL FOUND in the GENERATED FORMULA',' in COLS',I4,' and',I4,' SYMBOLS FOUND = ',A2)">;
                static constexpr fortio::Format kFormulaLine = fortio::layout<"(1X,A)">;
                run.files.report.write(kIllegalInGenerated,
                                       {static_cast<int32_t>(I), static_cast<int32_t>(I + 1), symbol});
                for (const std::string& line : groupLines(formula, kFormulaColumns))
                    run.files.report.write(kFormulaLine, {line});
            }
            ++ds.errorCount;
            chem.molecularMass = 0;
            return;
        }

        // Step 5.
        int next = 0;
        float count = 0;
        POSTML(run, formula, last, next, count);
        const ElementRow& element = elementTable(row);
        chem.molecularMass = chem.molecularMass + element.weight * count;
        chem.formulaVolume = chem.formulaVolume + chem.atomicVolumes[row] * count;
        chem.atomCount = chem.atomCount + count;
        if (chem.formulaSlotCount < kFormulaSlots) {
            ++chem.formulaSlotCount;
            chem.formulaSymbols[chem.formulaSlotCount] = symbol;
            chem.formulaCounts[chem.formulaSlotCount] = count;
        }
        // Step 6.
        I = next + 1;
    }

    // Step 7.
    if (I == 1) {
        run.error(37, kRoutine);
        return;
    }
    if (chem.molecularMass >= kMassLimit) run.warning(19, kRoutine);
    if (chem.molMassFlag != 'G') chem.molMassFlag = ds.empiricalFlag;
}

}  // namespace telworn

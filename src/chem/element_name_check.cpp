#include "chem/element_name_check.hpp"

#include <algorithm>
#include <string>

#include "run/diagnostics.hpp"
#include "dataset/card.hpp"

namespace telworn {

void checkElementsAgainstName(Run& run) {
    static constexpr fortio::Format kNeededNotInFormula =
        fortio::layout<"('  The ELEMENT \" ',A2,' \" NEEDED for ZAM NAME not in ',A9,' FORMULA')">;
    static constexpr fortio::Format kNotInName = fortio::layout<"('  The ELEMENT \" ',A2,' \" with SUBSCRIPT',F5.2,' is not in NAME')">;

    DataSet& ds = run.ds;
    const NamesState& nm = ds.names;
    const ChemState& chem = ds.chem;
    const int32_t who = ds.control.IWHO;
    const bool relaxed = nm.relaxedElementCheck == 1;

    // Step 1: working counts; the formula kind of the messages. Every symbol slot of the formula
    // takes part (a generated formula fills at most 20, an entered one may fill more).
    OneBased<float, kFormulaSlots> counts = chem.formulaCounts;
    const std::string kind =
        (card::at(ds.empiricalFormulaCard, 69) == 'E' || ds.empiricalFlag == 'G') ? "EMPIRICAL" : " REGULAR ";

    auto report = [&](bool asError, const fortio::Format& layout, const fortio::Items& items) {
        writeBanner(run.files.report, asError ? 2 : 1);
        run.files.report.write(layout, items);
        ++(asError ? ds.errorCount : ds.warningCount);
    };

    // Step 2: every element the name needs must be in the formula.
    const int nameElements = std::min(nm.nameElementCount, kMaxNameElements);
    for (int e = 1; e <= nameElements; ++e) {
        const std::string& symbol = nm.nameElements[e];
        int slot = 0;
        for (int j = 1; j <= kFormulaSlots && slot == 0; ++j)
            if (chem.formulaSymbols[j] == symbol) slot = j;
        if (slot != 0) {
            counts[slot] = 0;
            continue;
        }
        const bool asWarning = ds.empiricalFlag == 'G' || who == 1 || relaxed;
        report(!asWarning, kNeededNotInFormula, {symbol, kind});
    }

    // Step 3: every element of the formula with a noticeable count must come from the name.
    for (int j = 1; j <= kFormulaSlots; ++j) {
        const float w = counts[j];
        if ((w < 0.5f && who == 2) || w < 0.01f) continue;
        const bool asError = w >= 1.0f && who == 2 && !relaxed;
        report(asError, kNotInName, {chem.formulaSymbols[j], w});
    }
}

}  // namespace telworn

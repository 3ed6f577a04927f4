#include "input/radiation.hpp"

#include <cmath>
#include <string>

#include "run/char_utils.hpp"
#include "run/diagnostics.hpp"
#include "dataset/card.hpp"

namespace telworn {

namespace {

// Wavelengths closer than this to the table's are the same radiation (angstroms): the table
// gives averages of the K-alpha doublets to three decimals.
constexpr float kWavelengthTolA = 0.004f;

const RadiationType* findRadiation(std::string_view symbol) {
    for (const RadiationType& r : radiationTable)
        if (r.symbol == symbol) return &r;
    return nullptr;
}

}  // namespace

void checkRadiation(Run& run) {
    static constexpr fortio::Format kNotInTable =
        fortio::layout<"('  Radiation type \"',A2,'\" is not in the table ','of common radiations')">;
    static constexpr fortio::Format kWavelength = fortio::layout<"(F9.5)">;
    static constexpr fortio::Format kDefaultCu =
        fortio::layout<"('  Radiation type \"',A2,'\" is invalid with ','default Cu wavelength (CARDF)')">;
    static constexpr fortio::Format kDiffers =
        fortio::layout<"('  For Rad. type \"',A2,'\", wavelength ',F9.5,' differs from average wavelength by >0.004')">;
    DataSet& ds = run.ds;
    OutputUnit& report = run.files.report;
    std::string& cardF = ds.experimentCard1Text;

    // 1. Only with a card F.
    if (ds.count('F') == 0) return;

    // 2. A wavelength needs its radiation.
    if (lastNonBlank(card::field(cardF, 1, 6)) == 0) {
        if (lastNonBlank(card::field(cardF, 7, 9)) == 0) return;
        run.warning(22, kNoRoutine);
        return;
    }

    // 3. The element, also when its second letter was punched in upper case.
    std::string symbol(card::field(cardF, 1, 2));
    const RadiationType* radiation = findRadiation(symbol);
    if (radiation == nullptr) {
        std::string corrected = symbol;
        classifyChar(corrected[1], kToLower);
        radiation = findRadiation(corrected);
        if (radiation == nullptr) {
            writeBanner(report, 1);
            report.write(kNotInTable, {symbol});
            ++ds.warningCount;
            return;
        }
        symbol = corrected;
        card::put(cardF, 1, 2, symbol);
    }

    // 4. The wavelength as punched; one that does not read (already reported by the deck
    // reader) counts as not punched.
    float w = 0;
    if (!kWavelength.read(card::field(cardF, 7, 9), {&w})) w = 0;

    // 5. Without a wavelength the evaluation uses the Cu default.
    if (w == 0) {
        if (symbol == "Cu") return;
        report.write(kDefaultCu, {symbol});
        ++ds.warningCount;
        return;
    }

    // 6. The punched wavelength against the table's.
    if (std::fabs(w - radiation->wavelength) > kWavelengthTolA) {
        report.write(kDiffers, {symbol, w});
        ++ds.warningCount;
    }
}

}  // namespace telworn

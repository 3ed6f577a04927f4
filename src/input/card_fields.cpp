#include "input/card_fields.hpp"

#include <array>
#include <cstdio>
#include <vector>

#include "run/char_utils.hpp"
#include "run/diagnostics.hpp"
#include "input/angle_conversion.hpp"
#include "dataset/card.hpp"
#include "input/editorial_flags.hpp"

namespace telworn {

namespace {

constexpr std::string_view kCellSystems = "AMOTHRC";
// Heading names of the crystal systems, in the order of kCellSystems.
constexpr std::array<std::string_view, 7> kSystemNames = {
    "  ANORTHIC  ",  // A
    " MONOCLINIC ",  // M
    "ORTHORHOMBIC",  // O
    " TETRAGONAL ",  // T
    " HEXAGONAL  ",  // H
    "RHOMBOHEDRAL",  // R
    "   CUBIC    ",  // C
};
static_assert(kSystemNames.size() == kCellSystems.size());

bool isCellSystem(char c) { return c != ' ' && kCellSystems.find(c) != std::string_view::npos; }

// After an unreadable number the layout read stops; the character fields behind it are taken
// from their columns all the same, so that one bad number loses no flag.
template <int N>
void takeColumns(std::string_view card, const std::array<int, N>& columns, OneBased<char, N>& flags) {
    for (int i = 1; i <= N; ++i) flags[i] = card::at(card, columns[static_cast<std::size_t>(i - 1)]);
}

std::string_view systemName(char c) {
    if (isCellSystem(c)) return kSystemNames[kCellSystems.find(c)];
    return c == 'X' ? "  UNKNOWN   " : "   ERROR    ";
}

}  // namespace

void formatDateTime(const Clock& clock, std::string& date, std::string& time) {
    std::tm t = clock.calendar();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d/%2d/%02d", (t.tm_year + 1900) % 100, t.tm_mon + 1, t.tm_mday);
    date = buffer;
    std::snprintf(buffer, sizeof buffer, "%2d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    time = buffer;
}

void decodeCellCard(Run& run, const std::string& card) {
    static constexpr fortio::Format kHeading = fortio::layout<"(/,15X,'*** ',A12,'***   ',A7,' ***',9X,A8,5X,A8,/)">;
    static constexpr fortio::Format kCell = fortio::layout<"(3F9.5,3F8.4,2A1,11X,3(A1,1X),A1)">;
    static constexpr fortio::Format kUnreadable = fortio::layout<"(' iNVALID character on card type 1.')">;
    static constexpr fortio::Format kInvalidSystem =
        fortio::layout<"(' ','INVALID Crystal System CODE= ',A1,7X,'Valid Codes:',8(1X,A1))">;
    DataSet& ds = run.ds;
    const Control& c = ds.control;
    ds.crystalSystem = card::at(card, 79);

    // 1, 2. The heading of the data set.
    std::string date, time;
    formatDateTime(run.clock, date, time);
    run.files.report.write(kHeading, {systemName(ds.crystalSystem), std::string(7, ' '), date, time});

    // 3. This card frames the data set: its ID and crystal system are the ones later cards carry.
    ds.expectFirstCard = 0;
    ds.prevCardType = card::at(card, 80);
    ds.dataSetId = std::string(card::field(card, 72, 7));
    ds.dataSetId.resize(7, ' ');
    ds.input.prevCrystalSystem = ds.crystalSystem;
    ds.present('1') = true;
    ds.count('1') = 1;
    ds.cellCardText = card::image(card);

    // 4, 5. The cell. A ZAM data-bank entry without a cell may still carry its flags here.
    bool zamDataBank = c.IJOB == 1 && c.IWHO == 2;
    if (isCellSystem(ds.crystalSystem) || (ds.crystalSystem == 'X' && zamDataBank)) {
        fortio::ReadResult r = kCell.read(ds.cellCardText, {&ds.AI, &ds.BI, &ds.CI, &ds.ALPHI, &ds.BETI, &ds.GAMI,
                                                            &ds.IED1[1], &ds.IED1[2], &ds.IED1[3], &ds.IED1[4],
                                                            &ds.IED1[5], &ds.IED1[6]});
        if (!r) {
            takeColumns<6>(ds.cellCardText, {52, 53, 65, 67, 69, 71}, ds.IED1);
            run.files.report.write(kUnreadable);
        }
        else if (c.IJOB == 1)
            checkFlags(run, 1, '1');
    } else {
        run.files.report.write(kInvalidSystem, {ds.crystalSystem, 'A', 'M', 'O', 'T', 'H', 'R', 'C',
                                                zamDataBank ? 'X' : ' '});
    }
}

bool decodeEsdCard(Run& run, std::string_view card) {
    static constexpr fortio::Format kEsd = fortio::layout<"(3F9.3,3F8.3)">;
    OneBased<float, 6>& e = run.ds.cellEsd;
    return kEsd.read(card, {&e[1], &e[2], &e[3], &e[4], &e[5], &e[6]}).ok;
}

bool decodeSpaceGroupCard(Run& run, std::string_view card) {
    static constexpr fortio::Format kSpaceGroup = fortio::layout<"(A8,A1,10X,F6.0,A1,3X,F6.3,2X,F6.3,A1)">;
    DataSet& ds = run.ds;
    ds.spaceGroupSymbol.assign(8, ' ');
    bool ok = kSpaceGroup
                  .read(card, {&ds.spaceGroupSymbol, &ds.IED3[1], &ds.formulaUnitsZ, &ds.IED3[2], &ds.measuredDensity,
                               &ds.xrayDensity, &ds.IED3[3]})
                  .ok;
    if (!ok) takeColumns<3>(card, {9, 26, 44}, ds.IED3);
    return ok;
}

bool decodeTypeCard(Run& run, std::string_view card) {
    static constexpr fortio::Format kCodes = fortio::layout<"(2A1,7X,A1,6A1)">;
    static constexpr fortio::Format kAtoms = fortio::layout<"(2X,F7.2)">;
    DataSet& ds = run.ds;
    OneBased<char, 6>& codes = ds.typeCardCodes;
    if (!kCodes.read(card, {&ds.pearsonLetters[1], &ds.pearsonLetters[2], &ds.typeCardFlag, &codes[1], &codes[2],
                            &codes[3], &codes[4], &codes[5], &codes[6]}))
        return false;
    // "?" in column 3: the number of atoms in the cell is not known.
    if (card::at(card, 3) == '?') return true;
    return kAtoms.read(card, {&ds.pearsonAtoms}).ok;
}

bool decodeExtinctionCard(Run& run, std::string_view card) {
    static constexpr fortio::Format kDigits = fortio::layout<"(20X,27I1,1X,I1)">;
    DataSet& ds = run.ds;
    std::vector<fortio::Target> targets;
    for (int32_t& digit : ds.extinctionDigits) targets.emplace_back(&digit);
    int32_t checkDigit = 0;  // column 49: must be a digit, not kept
    targets.emplace_back(&checkDigit);
    return kDigits.read(card, targets).ok;
}

char inputKind(const DataSet& ds) { return ds.IEDF[4] == 'D' ? 'D' : ds.IEDF[3]; }

ExperimentRead decodeExperimentCards(Run& run, char type, std::string_view card) {
    static constexpr fortio::Format kCardF = fortio::layout<"(6X,F9.5,A1,4X,A1,8X,2A1,1X,F5.1,3X,A1,15X,A1)">;
    static constexpr fortio::Format kCardG = fortio::layout<"(A1,1X,A1,13X,F4.2,1X,A1,1X,3A1)">;
    DataSet& ds = run.ds;
    if (type == 'G') {
        OneBased<char, 6>& g = ds.IEDG;
        bool ok = kCardG.read(card, {&g[1], &g[2], &ds.gValue, &g[3], &g[4], &g[5], &g[6]}).ok;
        if (!ok) takeColumns<6>(card, {1, 3, 22, 24, 25, 26}, g);
        ds.qualityMark = g[5];
        return ok ? ExperimentRead::ok : ExperimentRead::readError;
    }

    // Card F.
    OneBased<char, 6>& f = ds.IEDF;
    float cutoff = 0;
    bool ok = kCardF.read(card, {&ds.wavelength, &f[1], &f[2], &f[3], &f[4], &cutoff, &f[5], &f[6]}).ok;
    if (!ok) takeColumns<6>(card, {16, 21, 30, 31, 41, 57}, f);
    // 1. A blank (or unreadable) wavelength is copper K-alpha-1; the wavelength is never left at 0.
    if (ds.wavelength < 0.01f) ds.wavelength = 1.5405f;
    ds.input.halfWavelength = ds.wavelength / 2;
    if (!ok) return ExperimentRead::readError;
    // 2. A d-spacing generation run has no cut-off.
    if (ds.control.IJOB == 2) return ExperimentRead::ok;
    // 3, 4. The cut-off, in the input kind of the observed values.
    if (cutoff < 0.000001f) return ExperimentRead::ok;
    ConvertedValue v = convertObserved(inputKind(ds), ds.input.halfWavelength, cutoff);
    if (v.unknown) return ExperimentRead::unknownKind;
    ds.cutoffD = v.d;
    return ExperimentRead::ok;
}

void ZIpack(Run& run, std::string& card) {
    constexpr int kFirst = 20, kWidth = 6;
    constexpr int kMaxShifts = 7;
    std::string z(card::field(card, kFirst, kWidth));
    z.resize(kWidth, ' ');
    // 1. No Z punched.
    if (lastNonBlank(z) == 0) return;

    auto shiftRight = [&z] {
        z.pop_back();
        z.insert(z.begin(), ' ');
    };
    bool shifted = false;
    // 2. A Z with a point loses its trailing blanks, zeros and a point that ends it.
    if (z.find('.') != std::string::npos) {
        for (int shifts = 0; shifts < kMaxShifts; ++shifts) {
            char last = z.back();
            if (last != ' ' && last != '0' && last != '.') break;
            shiftRight();
            shifted = true;
            if (last == '.') break;
        }
        if (z.find('.') != std::string::npos) {
            card::put(card, kFirst, kWidth, z);
            return;
        }
    }
    // 3. An integer Z must end in column 25.
    bool warned = false;
    while (z.back() == ' ' && lastNonBlank(z) > 0) {
        if (!warned) {
            run.warning(31, "ZIpack");
            warned = true;
        }
        shiftRight();
        shifted = true;
    }
    // 4.
    if (shifted) card::put(card, kFirst, kWidth, z);
}

}  // namespace telworn

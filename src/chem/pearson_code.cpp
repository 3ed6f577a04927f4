#include "chem/pearson_code.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "run/char_utils.hpp"
#include "run/diagnostics.hpp"
#include "dataset/card.hpp"

namespace telworn {

namespace {

inline constexpr float kMaxAtoms = 9999.99f;  // the widest atom count card A holds
inline constexpr float kAtomsAgree = 0.1f;    // atoms per cell: calculated and punched agree within

}  // namespace

void pearsonCode(Run& run) {
    static constexpr fortio::Format kNotDetermined = fortio::layout<"(' STRUCTURE CODE NOT DETERMINED.',F11.2,' ATOMS')">;
    static constexpr fortio::Format kLettersDiffer =
        fortio::layout<"(' CALCULATED PEARSON CODE \"',2A1,'\"  INCONSISTENT',' with INPUT \"',2A1,'\"')">;
    static constexpr fortio::Format kAtomsDiffer = fortio::layout<"('  CALCULATED ATOMS',F7.2,' and INPUT ATOMS',F7.2,' DISAGREE')">;
    static constexpr fortio::Format kTypeCard = fortio::layout<"(2A1,F7.2,A1,6A1,A52,3X,A7,A1,'A')">;
    DataSet& ds = run.ds;
    const char system = ds.crystalSystem;

    // Step 1.
    if (system == 'X' || system == ' ') return;

    // Step 2: the crystal family; the hexagonal cell stands for the rhombohedral one.
    char family = system == 'R' ? 'H' : system;
    classifyChar(family, kToLower);

    // Step 3: the lattice letter of the QX space group; one-face centring is written C.
    char lattice = ds.spaceGroup.qxSpaceGroupSymbol.empty() ? ' ' : ds.spaceGroup.qxSpaceGroupSymbol[0];
    if (lattice == ' ') lattice = '?';
    if (system == 'M' && (lattice == 'A' || lattice == 'B' || lattice == 'I')) lattice = 'C';
    if (system == 'O' && (lattice == 'A' || lattice == 'B')) lattice = 'C';

    // Step 4: atoms in the cell; the hexagonal cell holds three rhombohedral cells.
    float units = ds.cell.transformedCell.Z;
    if (system == 'R') units /= 3.0f;
    const float atoms = units * ds.chem.atomCount;
    ds.chem.atomCount = atoms;

    // Step 5.
    if (atoms > kMaxAtoms) {
        writeBanner(run.files.report, 1);
        run.files.report.write(kNotDetermined, {atoms});
        ++ds.warningCount;
        return;
    }

    // Step 6: a flagged card A keeps its code; it is only checked.
    if (ds.present('A') && ds.typeCardFlag != ' ') {
        if (ds.pearsonLetters[1] != family || ds.pearsonLetters[2] != lattice) {
            writeBanner(run.files.report, 1);
            run.files.report.write(kLettersDiffer, {family, lattice, ds.pearsonLetters[1], ds.pearsonLetters[2]});
            ++ds.warningCount;
            return;
        }
        if (ds.pearsonAtoms >= 0.1f) {
            if (std::fabs(atoms - ds.pearsonAtoms) > kAtomsAgree) {
                writeBanner(run.files.report, 1);
                run.files.report.write(kAtomsDiffer, {atoms, ds.pearsonAtoms});
                ++ds.warningCount;
            }
            return;
        }
    }

    // Step 7: card A with the calculated code.
    ds.mark('A');
    ds.pearsonAtoms = std::min(atoms, kMaxAtoms);
    ds.pearsonLetters[1] = family;
    ds.pearsonLetters[2] = lattice;
    const OneBased<char, 6>& codes = ds.typeCardCodes;
    std::string image = kTypeCard
                            .write({ds.pearsonLetters[1], ds.pearsonLetters[2], ds.pearsonAtoms, ds.typeCardFlag,
                                    codes[1], codes[2], codes[3], codes[4], codes[5], codes[6],
                                    card::field(ds.typeCardText, 17, 52), ds.dataSetId, ds.crystalSystem})
                            .records.at(0);
    if (ds.pearsonAtoms < 0.1f) card::put(image, 3, 7, "?");
    ds.typeCardText = card::image(image);
}

}  // namespace telworn

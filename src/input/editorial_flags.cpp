#include "input/editorial_flags.hpp"

#include <array>
#include <string_view>

#include "run/char_utils.hpp"
#include "run/diagnostics.hpp"
#include "dataset/card.hpp"

namespace telworn {

namespace {

// One flag column and the characters allowed in it ("blank" is a space); `alsoInZamRun` is
// allowed as well when the run is for ZAM data (IWHO = 2).
struct FlagColumn {
    char type;
    int column;
    std::string_view allowed;
    std::string_view alsoInZamRun;
};

// In the order in which the columns of a card are checked.
constexpr std::array<FlagColumn, 31> kFlagColumns = {{
    {'1', 52, " ECTP", "L"},
    {'1', 54, " L", ""},
    {'1', 55, " NSXM", ""},
    {'1', 65, " XNEG", ""},
    {'1', 67, " SPR", ""},
    {'1', 69, "NLT", " "},
    {'1', 71, " MHPUW", ""},
    {'1', 72, " ADEPRSVX", ""},  // first character of the ID
    {'3', 9, " ET", ""},
    {'3', 26, " EG", ""},
    {'3', 44, " E", ""},
    {'5', 1, " I", ""},  // fileSpec, always of the first flag card
    {'5', 2, " O", ""},
    {'5', 3, " M", ""},
    {'5', 4, " A", ""},
    {'7', 68, " G", ""},
    {'7', 69, " DXPAHS", ""},
    {'8', 68, " G", ""},
    {'A', 10, " E", ""},
    {'F', 16, " E", ""},
    {'F', 21, " FMSN", ""},
    {'F', 31, " D", ""},
    {'F', 32, " NTRX", ""},
    {'F', 41, " DGSXCF", ""},
    {'F', 57, " IE", ""},
    {'G', 1, " DFVXC", ""},
    {'G', 3, " IP", ""},
    {'G', 22, " R", ""},
    {'G', 24, "ESIOBC", ""},  // the preliminary quality mark may not be blank
    {'G', 25, " SIOBC", ""},  // the quality mark, after "K" has been blanked
    {'G', 26, " GXB", ""},
}};

// Two-letter codes of columns 68-69 of reference and comment cards (or two blanks).
constexpr std::array<std::string_view, 27> kTextCodes = {
    "AD", "AN", "AT", "AX", "QX", "CL", "CR", "CO", "DB", "FF", "FN", "HK", "JC", "LN",
    "MP", "OO", "OP", "PD", "PM", "PR", "SC", "SM", "ST", "TH", "TM", "UC", "  ",
};

// Column 68 or 69 of a formula card.
char formulaFlag(const DataSet& ds, int n, int column) { return ds.formulaFlags[n][column == 68 ? 0 : 1]; }

// The character of a flag column of card n, from the decoded field where there is one.
char flagCharacter(const DataSet& ds, int n, char type, int column) {
    switch (type) {
        case '1': return card::at(ds.cellCardText, column);
        case '3': return card::at(ds.spaceGroupCardText, column);
        case '5': return ds.fileSpec[column];
        case '7': return formulaFlag(ds, n, column);
        case '8': return ds.empiricalFlag;
        case 'A': return ds.typeCardFlag;
        case 'F': return card::at(ds.experimentCard1Text, column);
        case 'G': {
            constexpr std::array<int, 6> kColumns = {1, 3, 22, 24, 25, 26};  // IEDG(1..6)
            for (int i = 1; i <= 6; ++i)
                if (kColumns[static_cast<std::size_t>(i - 1)] == column) return ds.IEDG[i];
            return card::at(ds.experimentCard2Text, column);
        }
        default: return ' ';
    }
}

bool allowedIn(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

void invalidFlag(Run& run, int column, int n, char type) {
    static constexpr fortio::Format kInvalidFlag =
        fortio::layout<"(' INVALID EDITORIAL FLAG in COLUMN',I3,' of RECORD',I3,' of TYPE \" ',A1,' \"')">;
    ++run.ds.errorCount;
    writeBanner(run.files.report, 2);
    run.files.report.write(kInvalidFlag, {int32_t{column}, int32_t{n}, type});
}

}  // namespace

void checkFlags(Run& run, int n, char type) {
    DataSet& ds = run.ds;
    const int32_t who = ds.control.IWHO;

    // Rules before the column tests.
    if (type == 'A') {
        // Pearson letters: crystal family in lower case, centering in upper case.
        classifyChar(ds.pearsonLetters[1], kToLower);
        classifyChar(ds.pearsonLetters[2], kToUpper);
    }

    if (type == '6') {
        // The name flag depends on the data base the name is for; other runs do not check it.
        std::string_view allowed = who == 1 ? " MND" : who == 2 ? "PMC" : "";
        if (!allowed.empty() && !allowedIn(ds.nameFlag[n], allowed)) invalidFlag(run, 69, n, type);
    } else if (type == '9' || type == 'B') {
        const std::string& text = type == '9' ? ds.referenceCardTexts[n] : ds.commentCardTexts[n];
        std::string_view code = card::field(text, 68, 2);
        bool known = false;
        for (std::string_view k : kTextCodes) known = known || code == k;
        if (!known) invalidFlag(run, 68, n, type);
    } else {
        for (const FlagColumn& f : kFlagColumns) {
            if (f.type != type) continue;
            bool qualityMark = type == 'G' && f.column == 25;
            if (qualityMark && ds.IEDG[5] == 'K') {
                // A final mark "K" is not kept: it is blanked with a warning.
                ds.IEDG[5] = ' ';
                ds.qualityMark = ' ';
                card::put(ds.experimentCard2Text, 25, ' ');
                run.warning(18, kNoRoutine);
            }
            char c = flagCharacter(ds, n, type, f.column);
            if (!allowedIn(c, f.allowed) && !(who == 2 && allowedIn(c, f.alsoInZamRun)))
                invalidFlag(run, f.column, n, type);
            // A preliminary mark "E" needs a final mark.
            if (qualityMark && ds.IEDG[4] == 'E' && ds.IEDG[5] == ' ') run.error(31, kNoRoutine);
        }
    }

    // A flag card must name at least one file.
    if (type == '5' && lastNonBlank(std::string{ds.fileSpec[1], ds.fileSpec[2], ds.fileSpec[3], ds.fileSpec[4]}) == 0)
        run.error(30, kNoRoutine);
}

}  // namespace telworn

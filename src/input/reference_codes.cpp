#include "input/reference_codes.hpp"

#include <string>

#include "run/char_utils.hpp"
#include "run/diagnostics.hpp"
#include "dataset/card.hpp"

namespace telworn {

namespace {

// Codes the program resolves itself, before the reference-code file is searched.
struct SpecialCode {
    std::string_view code;
    std::string_view note;  // columns 8-79 of the status slot
    char unresolved;        // column 80
    bool zamRunsOnly;
};
constexpr SpecialCode kSpecialCodes[] = {
    {"000ZAM", "For original reference see ZAM card", ' ', false},
    {"XXXXXX", "To be asigned by VELDA headquarters", 'X', true},
    {"99BOOK", "Book reference. Check title and publisher", ' ', false},
};

constexpr std::string_view kNotInFile = "*** misspelled or not in coden file ***";

void fillStatus(std::string& slot, std::string_view code, std::string_view text, char unresolved) {
    slot = card::blank();
    card::put(slot, 1, 6, code);
    card::put(slot, 8, 72, text);
    card::put(slot, 80, unresolved);
}

}  // namespace

void checkReferenceCard(Run& run, int reference) {
    static constexpr fortio::Format kColumns16Or21 = fortio::layout<"(' ****  REFERENCE CARD:  COLUMN 16 OR 21 IS NOT BLANK')">;
    static constexpr fortio::Format kCodeAbsent = fortio::layout<"('  CODEN ABSENT on FOLLOWING REFERENCE',' (CARD TYPE 9)',/,' ',A71)">;
    DataSet& ds = run.ds;
    const std::string& card = ds.referenceCardTexts[reference];

    // 1. Columns 16 and 21 separate the code groups from the citation.
    if (card::at(card, 16) != ' ' || card::at(card, 21) != ' ') {
        writeBanner(run.files.report, 2);
        run.files.report.write(kColumns16Or21);
        ++ds.errorCount;
    }

    // 2. A card without a code continues the previous reference or lacks its code.
    if (lastNonBlank(card::field(card, 1, 6)) == 0) {
        if (reference > 1 && card::at(ds.referenceCardTexts[reference - 1], 70) == 'C') return;
        writeBanner(run.files.report, 2);
        run.files.report.write(kCodeAbsent, {card});
        ++ds.errorCount;
        card::put(ds.referenceStatus[reference], 80, 'X');
        return;
    }

    // 3. A code to look up.
    checkReferenceCode(run, reference);
}

void checkReferenceCode(Run& run, int reference) {
    static constexpr fortio::Format kRecord = fortio::layout<"(A6,A72)">;
    static constexpr fortio::Format kNotFound =
        fortio::layout<"('   The CODEN \"',A6,'\" is EITHER ','MISSPELLED or NOT in the FILE of',I5,' ENTRIES')">;
    DataSet& ds = run.ds;
    std::string& slot = ds.referenceStatus[reference];
    const std::string code(card::field(ds.referenceCardTexts[reference], 1, 6));

    // 1. The program's own codes.
    for (const SpecialCode& special : kSpecialCodes) {
        if (code != special.code || (special.zamRunsOnly && ds.control.IWHO != 2)) continue;
        fillStatus(slot, code, special.note, special.unresolved);
        return;
    }

    // 2. The file, from its start.
    InputUnit& file = run.files.referenceCodes;
    file.rewind();
    int32_t entries = 0;
    while (std::optional<std::string_view> record = file.next()) {
        ++entries;
        std::string fileCode(6, ' '), text(72, ' ');
        // An A field always reads; the record is blank padded to the width read.
        kRecord.read(*record, {&fileCode, &text});
        if (fileCode == code) {
            fillStatus(slot, code, text, ' ');
            return;
        }
    }

    // 3. Not in the file.
    writeBanner(run.files.report, 1);
    run.files.report.write(kNotFound, {code, entries});
    ++ds.warningCount;
    fillStatus(slot, code, kNotInFile, 'X');
}

}  // namespace telworn

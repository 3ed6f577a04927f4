#include "output/databank_writer.hpp"

#include <algorithm>
#include <string>

#include "dataset/card.hpp"
#include "input/card_fields.hpp"
#include "output/line_card.hpp"

namespace telworn {

namespace {

// Writes the deck: every image goes out with columns 72-79 blank (the reader gives the cards
// after the cell card its identifier and crystal system again) and its type code in column 80.
struct DeckWriter {
    Run& run;
    bool writing;  // IOUT non-zero

    void put(std::string& image, char type) {
        card::put(image, 72, 8, "");
        // A card that a step produced from nothing (card G of a pattern without one, card 2 marked
        // by the cell block) would otherwise go out without its type and read back as a remark.
        if (card::at(image, 80) == ' ') card::put(image, 80, type);
        if (writing) writeRecord(image);
    }
    void writeRecord(std::string_view image) {
        static constexpr fortio::Format kCard = fortio::layout<"(A80)">;
        run.files.dataBank.write(kCard, {image});
    }
    template <int N>
    void putSlots(OneBased<std::string, N>& slots, char type) {
        const int n = run.ds.count(type);
        for (int k = 1; k <= n && k <= N; ++k) put(slots[k], type);
    }
};

bool blankImage(std::string_view image) { return image.find_first_not_of(' ') == std::string_view::npos; }

// The observed lines go out as d-spacings: when card F gives them another kind (angles, sin²θ,
// 1/d²), it must tell the reader so. Column 31 "D" makes d the input kind of the lines and of
// the cut-off, which is then written as its d-spacing, as the pattern analysis does when it runs.
void markSpacingsAsD(DataSet& ds) {
    std::string& f = ds.experimentCard1Text;
    if (inputKind(ds) == 'D' || card::at(f, 31) == 'D') return;
    card::put(f, 31, 'D');
    ds.IEDF[4] = 'D';
    float cutoff = ds.cutoffD > 999.9f ? 999.9f : ds.cutoffD;
    if (cutoff > 0.0f) {
        static constexpr fortio::Format kCutoff = fortio::layout<"(A32,F5.1,A43)">;
        f = card::image(kCutoff.write({card::field(f, 1, 32), cutoff, card::field(f, 38, 43)}).records.at(0));
    }
}

}  // namespace

void WRfile(Run& run) {
    DataSet& ds = run.ds;
    DeckWriter w{run, ds.control.IOUT != 0};
    const bool noCell = ds.crystalSystem == 'X';

    // 1-2. The cell cards (the input one and, after a refinement, the refined one) go out as
    //      stored; a slot that holds no card (a second card in the deck is counted, not kept)
    //      is not written.
    const std::string* cellSlots[] = {&ds.cellCardText, &ds.refinedCellCardText};
    for (int k = 1; k <= ds.count('1') && k <= 2; ++k)
        if (w.writing && !blankImage(*cellSlots[k - 1])) w.writeRecord(*cellSlots[k - 1]);
    if (ds.present('2')) {
        std::string* esdSlots[] = {&ds.esdCardText, &ds.refinedEsdCardText};
        for (int k = 1; k <= ds.count('2') && k <= 2; ++k)
            if (!blankImage(*esdSlots[k - 1])) w.put(*esdSlots[k - 1], '2');
    }

    // 3-8. Space group, final space group, flags, names, formulas, empirical formula, references,
    //      type card, comments.
    if (ds.present('3')) w.put(ds.spaceGroupCardText, '3');
    if (ds.present('4')) w.put(ds.finalSpaceGroupCardText, '4');
    if (ds.present('5')) w.putSlots(ds.flagCardTexts, '5');
    if (ds.present('6')) w.putSlots(ds.nameCardTexts, '6');
    if (ds.present('7')) w.putSlots(ds.regularFormulaCards, '7');
    if (ds.present('8')) w.put(ds.empiricalFormulaCard, '8');
    if (ds.present('9')) w.putSlots(ds.referenceCardTexts, '9');
    if (ds.present('A')) w.put(ds.typeCardText, 'A');
    if (ds.present('B')) w.putSlots(ds.commentCardTexts, 'B');

    // 9. The matrix, reduced cell and QX cell cards exist only for a known cell.
    if (!noCell) {
        if (ds.present('C')) w.put(ds.matrixCardText, 'C');
        if (ds.present('D')) w.put(ds.reducedCellCardText, 'D');
        if (ds.present('E')) w.put(ds.qxCellCardText, 'E');
    }

    // 10-12. Experiment cards and reflection conditions. Card G column 24 (the preliminary mark)
    //        takes the final mark when it was left blank; without a cell only the experimental
    //        part (columns 1-26) is kept.
    const bool lineCards = ds.present('I') && ds.lines.lineCount >= 1;
    if (lineCards && w.writing) markSpacingsAsD(ds);
    if (ds.present('F')) w.put(ds.experimentCard1Text, 'F');
    if (ds.present('G')) {
        std::string& g = ds.experimentCard2Text;
        if (card::at(g, 24) == ' ') card::put(g, 24, card::at(g, 25));
        if (noCell) {
            static constexpr fortio::Format kExperimentOnly = fortio::layout<"(A26,45X,A9)">;
            card::put(g, 72, 8, "");
            if (card::at(g, 80) == ' ') card::put(g, 80, 'G');
            if (w.writing)
                run.files.dataBank.write(kExperimentOnly, {card::field(g, 1, 26), card::field(g, 72, 9)});
        } else {
            w.put(g, 'G');
        }
    }
    if (ds.present('H')) w.put(ds.extinctionCardText, 'H');

    // 13. Line cards rebuilt from the observed lines, three to a card, renumbered from 1.
    if (ds.present('I') && w.writing) {
        static constexpr fortio::Format kEcho = fortio::layout<"(' ',A79)">;
        ds.count('I') = 0;
        const int lineCount = std::min(ds.lines.lineCount, MAXOBS);
        for (int first = 1; first <= lineCount; first += 3) {
            const int32_t m = ++ds.count('I');
            const std::string lineCard = buildLineCard(ds.lines, first, m);
            w.writeRecord(lineCard);
            if (noCell && ds.control.IXPD != 2) run.files.report.write(kEcho, {lineCard});
        }
    }

    // 14. The strongest and the largest-d lines of the search index.
    if (ds.lines.lineCount >= 1 && w.writing) {
        static constexpr fortio::Format kStrongest = fortio::layout<"(2A1,9(A6,1X),A6,8X,'+')">;
        static constexpr fortio::Format kLargestD = fortio::layout<"(2A1,9(A6,1X),A6,8X,'*')">;
        const char cellFlag = ds.IED1[1] == 'C' ? ' ' : ds.IED1[1];
        fortio::Items strongest = {ds.qualityMark, cellFlag};
        fortio::Items largest = {ds.qualityMark, cellFlag};
        for (int k = 1; k <= kIndexLines; ++k) {
            strongest.emplace_back(ds.output.hanawaltLines[k]);
            largest.emplace_back(ds.output.maxDLines[k]);
        }
        run.files.dataBank.write(kStrongest, strongest);
        run.files.dataBank.write(kLargestD, largest);
    }

    // 15-16.
    if (ds.present('J')) w.putSlots(ds.jCardTexts, 'J');
    if (ds.present('L')) w.put(ds.lCardText, 'L');

    // 17. The end card with the final counts of the data set.
    std::string& k = ds.endCardText;
    card::put(k, 72, 8, "");
    card::put(k, 80, 'K');
    if (w.writing) {
        static constexpr fortio::Format kEndCard = fortio::layout<"(A31,2I3,A43)">;
        run.files.dataBank.write(kEndCard,
                                 {card::field(k, 1, 31), ds.warningCount, ds.errorCount, card::field(k, 38, 43)});
    }
}

}  // namespace telworn

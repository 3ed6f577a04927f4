#include "input/deck_reader.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "fortio/code_page.hpp"
#include "run/char_utils.hpp"
#include "run/diagnostics.hpp"
#include "dataset/card.hpp"
#include "input/card_fields.hpp"
#include "input/editorial_flags.hpp"
#include "input/line_cards.hpp"
#include "input/optical_card.hpp"
#include "input/reference_codes.hpp"

namespace telworn {

namespace {

// What the reader does after a card.
enum class After { nextCard, finished };

// Outcome of the framing check of columns 72-79.
enum class Framing { ok, skip, reject, changedEndCard };

const fortio::Format& cardLine() {
    static constexpr fortio::Format kCard = fortio::layout<"(' ',A79)">;
    return kCard;
}

bool isBlank(std::string_view text) { return lastNonBlank(text) == 0; }

// Types whose cards carry a sequence number (and, except I, a continuation mark in column 70).
bool isMultiCardType(char type) { return std::string_view("12679BJI").find(type) != std::string_view::npos; }

// A data file saved as UTF-8 text (an accented letter of a name takes two bytes there, and
// every later column of its card would move) is read as text: each character one column, in
// code page 437 like every file of the run. A file that holds no byte above 0x7F, or that is
// not well-formed UTF-8, is taken byte for byte, as code page 437.
bool isUtf8Text(const Records& records) {
    bool nonAscii = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string_view r = records[i];
        if (!fortio::isUtf8(r)) return false;
        for (char c : r) nonAscii = nonAscii || static_cast<unsigned char>(c) >= 0x80;
    }
    return nonAscii;
}

// Card `n` of the deck (1 the card after the control card) in code page 437. A character that
// the code page lacks is an error; it stands as "?" so that the columns after it stay in place.
std::string inCodePage437(Run& run, std::string_view record, int n) {
    static constexpr fortio::Format kLacking =
        fortio::layout<"('  CHARACTER U+',A,' NOT in CODE PAGE 437 on CARD',I4,' COL',I3,' (LINE',I4,'), READ as \"?\"')">;
    constexpr int kCardColumns = 80;
    std::vector<fortio::LackingCharacter> lacking;
    const std::string card = fortio::utf8TextToCodePage437(record, '?', lacking);
    for (const fortio::LackingCharacter& l : lacking) {
        if (l.column > kCardColumns) break;  // past the card: never read
        char code[16];
        std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(l.codePoint));
        writeBanner(run.files.report, 2);
        run.files.report.write(kLacking, {std::string(code), n, l.column, n + 1});
        run.files.report.write(cardLine(), {std::string(card::field(card::image(card), 1, 79))});
        ++run.ds.errorCount;
    }
    return card;
}

// While the deck is read, the data file is the program's input unit.
class DataUnitAsInput {
public:
    explicit DataUnitAsInput(UnitTable& units) : units_(units), keyboard_(units.keyboard) {
        units_.keyboard = units_.data;
    }
    ~DataUnitAsInput() { units_.keyboard = keyboard_; }
    DataUnitAsInput(const DataUnitAsInput&) = delete;
    DataUnitAsInput& operator=(const DataUnitAsInput&) = delete;

private:
    UnitTable& units_;
    int32_t keyboard_;
};

// 16. The data set is rejected: the remaining cards are listed up to the end card. A rejecting
// end card ends the deck at once.
After reject(Run& run, const std::string* card) {
    static constexpr fortio::Format kRemaining = fortio::layout<"('  Remaining CARDS for problem are:')">;
    DataSet& ds = run.ds;
    run.files.report.write(kRemaining);
    ds.expectFirstCard = 1;
    ds.deckStatus = 0;
    ds.input.rejectReported = true;
    ++ds.errorCount;
    return card && card::at(*card, 80) == 'K' ? After::finished : After::nextCard;
}

// 17. A card of a rejected data set.
After listCard(Run& run, const std::string& card) {
    run.files.report.write(cardLine(), {card});
    return card::at(card, 80) == 'K' ? After::finished : After::nextCard;
}

void illegalCharacter(Run& run, char type, const std::string& card) {
    static constexpr fortio::Format kIllegal = fortio::layout<"(' ** ILLEGAL CHARACTER on Card TYPE ',A1,2X,'CARD READ WAS:')">;
    writeBanner(run.files.report, 2);
    run.files.report.write(kIllegal, {type});
    run.files.report.write(cardLine(), {card});
    ++run.ds.errorCount;
}

// The editorial flags are checked in data-bank runs only.
void flags(Run& run, int n, char type) {
    if (run.ds.control.IJOB == 1) checkFlags(run, n, type);
}

// 8. Columns 72-79 must frame the card in the data set; blank columns inherit the frame.
Framing checkFraming(Run& run, std::string& card) {
    static constexpr fortio::Format kSystemChanged = fortio::layout<"('  **  CRYSTAL SYSTEM CHANGED from \"',A1,'\" TO \"',A1,'\"')">;
    static constexpr fortio::Format kIdChanged = fortio::layout<"(' ','ID CHANGED from ''',A7,''' TO ''',A7,'''')">;
    DataSet& ds = run.ds;
    const std::string id(card::field(card, 72, 7));
    const char code = card::at(card, 79);
    const char previous = ds.input.prevCrystalSystem;
    if (id == ds.dataSetId && code == previous) return Framing::ok;
    if (isBlank(id) && (code == ' ' || code == previous)) {
        card::put(card, 72, 7, ds.dataSetId);
        card::put(card, 79, previous);
        return Framing::ok;
    }
    if (!isBlank(id) && code == previous) {
        run.files.report.write(kIdChanged, {ds.dataSetId, id});
        return Framing::reject;
    }
    writeBanner(run.files.report, 2);
    run.files.report.write(kSystemChanged, {previous, code});
    ++ds.errorCount;
    return card::at(card, 80) == 'K' ? Framing::changedEndCard : Framing::skip;
}

// 12. A data set without a cell keeps only the measured density of card 3. Returns false when
// the card is dropped.
bool noCellSpaceGroupCard(Run& run, std::string& card, const std::string& asRead) {
    static constexpr fortio::Format kBlanked =
        fortio::layout<"(' ** WARNING ** Space Group, Z, or DX entered for ','Unknonw Crystal System',/,'  Fields have been blanked out - Card Type 3 as Input:',/,' ',A71)">;
    static constexpr fortio::Format kDeleted =
        fortio::layout<"(' ** WARNING ** CARD 3 Deleted;  Crystal System is',' X.  No \"DM\" on the CARD:',/,' ',A)">;
    DataSet& ds = run.ds;
    if (ds.input.prevCrystalSystem != 'X') return true;
    if (!isBlank(card::field(card, 38, 6))) {
        writeBanner(run.files.report, 1);
        run.files.report.write(kBlanked, {asRead});
        ++ds.warningCount;
        card::put(card, 1, 9, "");
        card::put(card, 20, 7, "");
        card::put(card, 38, 7, "");
    }
    if (isBlank(card::field(card, 30, 6))) {
        ds.present('3') = false;
        ds.count('3') = 0;
        writeBanner(run.files.report, 1);
        run.files.report.write(kDeleted, {card});
        ++ds.warningCount;
        return false;
    }
    return true;
}

// 13. The first name card of each kind.
void nameCardIndices(DataSet& ds, int n) {
    const int32_t who = ds.control.IWHO;
    const char flag = ds.nameFlag[n];
    if (flag == 'P' && who == 2 && ds.zamNameCard == 0) ds.zamNameCard = n;
    if (flag == 'M' && ds.mineralNameCard == 0) ds.mineralNameCard = n;
    if ((flag == 'N' || flag == ' ') && who == 1 && ds.qxNameCard == 0) ds.qxNameCard = n;
}

void cardTable(Run& run) {
    static constexpr fortio::Format kTable = fortio::layout<"(' ',5X,'CARD TYPES:',21(2X,A1),/,' ',5X,'CARDS READ:',21(2X,L1))">;
    fortio::Items items;
    for (char type : cardTypeCodes) items.emplace_back(type);
    for (bool present : run.ds.cardPresent) items.emplace_back(present);
    run.files.report.write(kTable, items);
}

bool allPresent(const DataSet& ds, std::string_view types) {
    for (char type : types)
        if (!ds.present(type)) return false;
    return true;
}

// 15. The end card: the cards the run needs, and what the pattern analysis may do.
void endChecks(Run& run) {
    static constexpr fortio::Format kMineral = fortio::layout<"(' MINERAL NAME or MINERAL FILE flag NOT ENTERED')">;
    static constexpr fortio::Format kZamName = fortio::layout<"(' ****    ZAM NAME NOT ENTERED   ****')">;
    static constexpr fortio::Format kZamCards = fortio::layout<"(' CARDS 1,5,6,7,9,F,G,I,K, NEEDED TO BUILD ','ZAM DATA BANK')">;
    static constexpr fortio::Format kQxCards = fortio::layout<"(' CARDS 1,5,7,9,K REQUIRED to build QX DATA BANK')">;
    static constexpr fortio::Format kGeneration = fortio::layout<"(' *FATAL ERROR*  D-SPACING GENERATION REQUIRES CARDS 1,','F,G,K')">;
    static constexpr fortio::Format kReduction = fortio::layout<"(' *FATAL ERROR*  CELL REDUCTION REQUIRES CARDS 1,K')">;
    DataSet& ds = run.ds;
    OutputUnit& report = run.files.report;
    const Control& c = ds.control;
    auto missing = [&](const fortio::Format& message) {
        writeBanner(report, 2);
        report.write(message);
        ++ds.errorCount;
    };

    // 1. Lines beyond the table were counted, not kept.
    if (ds.lines.lineCount > MAXOBS) ds.lines.lineCount = MAXOBS;

    if (c.IJOB == 1) {
        // 2. A data-bank entry: a mineral needs both its name and its file flag.
        if ((ds.mineralNameCard != 0) != (ds.fileSpec[3] == 'M')) missing(kMineral);
        if (c.IWHO >= 2 && ds.zamNameCard == 0) missing(kZamName);
        if (c.IWHO == 2) {
            if (!allPresent(ds, "5679FGIK")) {
                missing(kZamCards);
                cardTable(run);
            }
        } else if (!allPresent(ds, "579K")) {
            missing(kQxCards);
            cardTable(run);
        }
    } else if (c.IJOB == 2) {
        // 3. Card G has a default.
        if (!allPresent(ds, "1FK")) {
            missing(kGeneration);
            ds.deckStatus = 0;
            cardTable(run);
        }
    } else if (!allPresent(ds, "1K")) {
        // 4.
        missing(kReduction);
        ds.deckStatus = 0;
        cardTable(run);
    }

    // 5. The pattern analysis needs card F, a cell and no "X" in card G column 26.
    if (ds.present('F') && ds.crystalSystem != 'X' && ds.IEDG[6] != 'X') {
        ds.patternAnalysisPossible = 1;
        if (ds.gValue < 0.0001f) ds.gValue = 0.075f;
    } else {
        ds.patternAnalysisPossible = 0;
    }
}

// 11. The card, accepted as card n of its type, goes to its slot and its decoder.
After dispatch(Run& run, std::string& card, char type, int n) {
    static constexpr fortio::Format kEmpiricalColumn69 =
        fortio::layout<"('  COLUMN 69 OF CARD TYPE 8 (EMPIRICAL','FORMULA) = \" ',A1,' \" NOT ALLOWED')">;
    static constexpr fortio::Format kTypeAUnreadable =
        fortio::layout<"('  ENCOUNTERED ERROR WHILE READING DATA ','FROM CARD TYPE \"A\"; CARD WAS:',/,' ',A,/,' DATA may be LOST but PROBABLY is OK. CHECK INPUT/OUTPUT')">;
    static constexpr fortio::Format kKindUnknown = fortio::layout<"(' IEDF(3) Col 30 of CARD F UNRECOGNIZED. IEDF(3)= ',A1)">;
    static constexpr fortio::Format kNoCardF = fortio::layout<"(' CARD Types F NOT READ BEFORE TYPE I')">;
    static constexpr fortio::Format kCardL = fortio::layout<"('  cHECKING hAS nOT yET bEEN iMPLEMENTED ! !',/,5X,A70)">;
    DataSet& ds = run.ds;
    OutputUnit& report = run.files.report;

    switch (type) {
        case '1':
            // A second cell card is the refined cell of an earlier run: kept as it stands, not
            // decoded, so that a run that does not refine again writes it back.
            if (n == 2) ds.refinedCellCardText = card;
            break;
        case '2':
            // The same for the standard deviations of the refined cell.
            if (n == 2) {
                ds.refinedEsdCardText = card;
                break;
            }
            ds.esdCardText = card;
            if (!decodeEsdCard(run, card)) illegalCharacter(run, type, card);
            break;
        case '3': {
            const std::string asRead = card;
            ZIpack(run, card);
            if (!noCellSpaceGroupCard(run, card, asRead)) break;
            ds.spaceGroupCardText = card;
            // After a read error the flag columns are still checked, as on card A.
            if (!decodeSpaceGroupCard(run, card)) illegalCharacter(run, type, card);
            flags(run, 1, type);
            break;
        }
        case '4':
            ds.finalSpaceGroupCardText = card;
            break;
        case '5':
            ds.flagCardTexts[n] = card;
            if (n == 1)
                for (int i = 1; i <= 4; ++i) ds.fileSpec[i] = card::at(card, i);
            flags(run, n, type);
            break;
        case '6':
            ds.nameCardTexts[n] = card;
            ds.nameFlag[n] = card::at(card, 69);
            flags(run, n, type);
            nameCardIndices(ds, n);
            break;
        case '7':
            ds.regularFormulaCards[n] = card;
            ds.formulaFlags[n] = {card::at(card, 68), card::at(card, 69)};
            flags(run, n, type);
            break;
        case '8': {
            ds.empiricalFlag = card::at(card, 68);
            ds.empiricalFormulaCard = card;
            const char mark = card::at(card, 69);
            if (mark != 'E' && mark != ' ') {
                writeBanner(report, 2);
                report.write(kEmpiricalColumn69, {mark});
                ++ds.errorCount;
            }
            // Without its "E" the empirical formula is not taken as given. Its count goes with it:
            // the type has one slot, and a later card 8 takes it as the first.
            if (mark == ' ') {
                ds.present('8') = false;
                ds.count('8') = 0;
                break;
            }
            flags(run, 1, type);
            break;
        }
        case '9':
            ds.referenceCardTexts[n] = card;
            ds.referenceStatus[n] = card::blank();
            if (ds.control.INCODN != 0) {
                checkReferenceCard(run, n);
                if (!isBlank(card::field(card, 1, 6))) flags(run, n, type);
            }
            break;
        case 'A':
            ds.typeCardText = card;
            if (!decodeTypeCard(run, card)) {
                writeBanner(report, 1);
                report.write(kTypeAUnreadable, {card});
                ++ds.warningCount;
            }
            flags(run, 1, type);
            // Without its flag in column 10 the Pearson data of columns 1-9 are not kept.
            if (card::at(card, 10) == ' ') {
                card::put(ds.typeCardText, 1, 9, "");
                if (isBlank(card::field(ds.typeCardText, 11, 57))) {
                    ds.present('A') = false;
                    ds.count('A') = 0;
                }
            }
            break;
        case 'B':
            ds.commentCardTexts[n] = card;
            flags(run, n, type);
            if (ds.control.IJOB == 1) PHOPTI(run, n);
            break;
        case 'C':
            ds.matrixCardText = card;
            break;
        case 'D':
            ds.reducedCellCardText = card;
            break;
        case 'E':
            ds.qxCellCardText = card;
            break;
        case 'F':
            ds.experimentCard1Text = card;
            switch (decodeExperimentCards(run, type, card)) {
                case ExperimentRead::ok:
                    flags(run, 1, type);
                    break;
                case ExperimentRead::readError:
                    illegalCharacter(run, type, card);
                    flags(run, 1, type);
                    break;
                case ExperimentRead::unknownKind:
                    report.write(kKindUnknown, {ds.IEDF[3]});
                    return reject(run, &card);
            }
            break;
        case 'G':
            ds.experimentCard2Text = card;
            if (decodeExperimentCards(run, type, card) != ExperimentRead::ok) illegalCharacter(run, type, card);
            flags(run, 1, type);
            break;
        case 'H':
            ds.extinctionCardText = card;
            if (!decodeExtinctionCard(run, card)) illegalCharacter(run, type, card);
            break;
        case 'I':
            // The observed values cannot be converted before the wavelength and input kind are known.
            if (!ds.present('F')) {
                report.write(kNoCardF);
                return reject(run, &card);
            }
            ++ds.input.lineCardCount;
            decodeLineCard(run, card, inputKind(ds), n, ds.input.halfWavelength);
            break;
        case 'J':
            ds.jCardTexts[n] = card;
            break;
        case 'L':
            ds.lCardText = card;
            report.write(kCardL, {std::string(card::field(card, 1, 70))});
            break;
        case 'K':
            ds.endCardText = card;
            endChecks(run);
            return After::finished;
        default:
            break;
    }
    return After::nextCard;
}

// Steps 3 to 17 for one card image of 80 columns.
After processCard(Run& run, std::string card) {
    static constexpr fortio::Format kRemark = fortio::layout<"(' **REMARK** ',/,' ',A79)">;
    static constexpr fortio::Format kInvalidType = fortio::layout<"('  ****  INVALID CARD TYPE CODE(COL 80) on CARD:')">;
    static constexpr fortio::Format kFirstTypeInvalid = fortio::layout<"(' ','Card TYPE CODE INVALID (CHECK COL 80)')">;
    static constexpr fortio::Format kMustBegin = fortio::layout<"(' Problem MUST BEGIN with CARD 1')">;
    static constexpr fortio::Format kNoContinuation =
        fortio::layout<"('  CONTINUATION card EXPECTED but NOT FOUND','for CARD TYPE',A1,'''')">;
    static constexpr fortio::Format kOutOfSequence =
        fortio::layout<"('  CARDS out of SEQUENCE (col 80)',5X,'Previous CARD= \"',A1,'\"',5X,'Current CARD=\"',A1,'\"')">;
    static constexpr fortio::Format kNotNumeric = fortio::layout<"(' ** ILLEGAL CHARACTER on Card TYPE ',A1,2X,'CARD READ WAS:')">;
    static constexpr fortio::Format kBadMark = fortio::layout<"(' ****    ILLEGAL CHARACTER IN COL 69 ON CARD:')">;
    static constexpr fortio::Format kSubSequence = fortio::layout<"('  Sub SEQUENCE Error on CARD Type  ',A1)">;
    static constexpr fortio::Format kMoreThanOne = fortio::layout<"(' **  More than ONE CARD Read for TYPE ',1X,A1)">;
    static constexpr fortio::Format kTooMany = fortio::layout<"('  TOO MANY CARDS of Type ',A1,'  MAX =',I3)">;
    DataSet& ds = run.ds;
    InputState& st = ds.input;
    OutputUnit& report = run.files.report;
    const char type = card::at(card, 80);

    // 4. Cards that are not part of the data set.
    if (type == '+' || type == '*') return After::nextCard;
    if (type == '2' && st.prevCrystalSystem == 'X') return After::nextCard;
    if (type == ' ') {
        report.write(kRemark, {card});
        return After::nextCard;
    }

    // 5. The type code.
    const int t = cardTypeIndex(type);
    if (t == 0) {
        if (ds.expectFirstCard == 0) {
            writeBanner(report, 2);
            report.write(kInvalidType);
            report.write(cardLine(), {card});
            ++ds.errorCount;
            return After::nextCard;
        }
        report.write(kFirstTypeInvalid);
        return st.rejectReported ? listCard(run, card) : reject(run, &card);
    }

    // 6, 7. A rejected data set lists its cards; a data set begins with its cell card.
    if (ds.deckStatus == 0) return listCard(run, card);
    if (ds.expectFirstCard == 1) {
        if (type == '1') {
            decodeCellCard(run, card);
            return After::nextCard;
        }
        report.write(kMustBegin);
        return reject(run, &card);
    }

    // 8, 9. Framing and order; a missing continuation card is reported and the card looked at again.
    for (;;) {
        switch (checkFraming(run, card)) {
            case Framing::ok:
                break;
            case Framing::skip:
                return After::nextCard;
            case Framing::reject:
                return reject(run, &card);
            case Framing::changedEndCard:
                // The end card still ends the deck.
                ds.present('K') = true;
                ds.count('K') = 1;
                return dispatch(run, card, type, 1);
        }
        const int order = checkSequence(run, type, ds.prevCardType, st.continuationMark);
        if (order == 1) break;
        if (order == 2) {
            writeBanner(report, 2);
            report.write(kNoContinuation, {ds.prevCardType});
            ++ds.errorCount;
            st.continuationMark = ' ';
            continue;
        }
        if (order == 3) {
            writeBanner(report, 2);
            report.write(kOutOfSequence, {ds.prevCardType, type});
            ++ds.errorCount;
            return After::nextCard;
        }
        return reject(run, &card);
    }

    // 10. Count.
    const int maximum = maximumCards(type, ds);
    const CountResult count = checkCount(run, t, type, maximum, card);
    if (count.result != 1) {
        writeBanner(report, 2);
        switch (count.result) {
            case 2:
                report.write(kNotNumeric, {type});
                report.write(cardLine(), {card});
                break;
            case 3:
                report.write(kBadMark);
                report.write(cardLine(), {card});
                st.continuationMark = ' ';
                break;
            case 4:
                report.write(kSubSequence, {type});
                break;
            case 5:
                report.write(kMoreThanOne, {type});
                break;
            default:
                report.write(kTooMany, {type, int32_t{maximum}});
                break;
        }
        ++ds.errorCount;
        return After::nextCard;
    }

    // 11.
    return dispatch(run, card, type, count.n);
}

}  // namespace

int maximumCards(char type, const DataSet& ds) {
    switch (type) {
        case '1':
        case '2':
            // The second slot holds the refined card. A QX entry has one cell, unless its cell
            // card says that the cell was refined (column 54 "L"): then the deck carries the
            // refined cell and its standard deviations as the data-bank writer wrote them.
            return ds.control.IWHO == 1 && card::at(ds.cellCardText, 54) != 'L' ? 1 : 2;
        case '5':
        case '6':
        case '7':
        case 'J': return 5;
        case '9': return 10;
        case 'B': return 20;
        case 'I': return 200;
        default: return 1;
    }
}

int checkSequence(Run& run, char current, char previous, char continuationMark) {
    static constexpr fortio::Format kPreviousInvalid = fortio::layout<"('   CDTYP0 =',1X,A1,2X,'is NOT VALID')">;
    static constexpr fortio::Format kCurrentInvalid = fortio::layout<"('   CDTYP =',1X,A1,2X,'is NOT VALID')">;
    static constexpr fortio::Format kFromSequence = fortio::layout<"(10X,' A message from SEQuence Checking')">;
    DataSet& ds = run.ds;
    auto invalid = [&](const fortio::Format& message, char code) {
        writeBanner(run.files.report, 2);
        run.files.report.write(message, {code});
        run.files.report.write(kFromSequence);
        ++ds.errorCount;
        return 4;
    };
    // 1.
    const int p = cardTypeIndex(previous);
    if (p == 0) return invalid(kPreviousInvalid, previous);
    const int c = cardTypeIndex(current);
    if (c == 0) return invalid(kCurrentInvalid, current);
    // 2. A continued card must be followed by one of its type.
    if (continuationMark == 'C') return current == previous ? 1 : 2;
    // 3.
    if (c < p) return 3;
    ds.prevCardType = current;
    return 1;
}

CountResult checkCount(Run& run, int t, char type, int maximum, std::string_view card) {
    static constexpr fortio::Format kSequenceDigit = fortio::layout<"(70X,I1)">;
    static constexpr fortio::Format kLineSequence = fortio::layout<"(69X,I2)">;
    DataSet& ds = run.ds;
    // 1. Single-card types.
    if (!isMultiCardType(type)) {
        if (ds.cardPresent[t]) return {5, 0};
        ds.cardPresent[t] = true;
        ++ds.cardCount[t];
        return {1, ds.cardCount[t]};
    }
    // 2. The sequence number and the continuation mark.
    char mark = ' ';
    int32_t sequence = 0;
    bool numeric;
    if (type == 'I') {
        numeric = kLineSequence.read(card, {&sequence}).ok;
    } else {
        mark = card::at(card, 70);
        numeric = kSequenceDigit.read(card, {&sequence}).ok;
    }
    if (!numeric) return {2, 0};
    // 3.
    if (mark != ' ' && mark != 'C') return {3, 0};
    // 4. Never more cards than the type's slots, numbered or not.
    if (ds.cardCount[t] + 1 > maximum) return {6, 0};
    // 5. A blank sequence number is not checked; references and comments count modulo 10, line
    // cards modulo 100.
    if (sequence != 0) {
        int expected = ds.cardCount[t] + 1;
        if (type == '9' || type == 'B') expected %= 10;
        if (type == 'I') expected %= 100;
        if (sequence != expected) return {4, 0};
    }
    // 6.
    ds.cardPresent[t] = true;
    ++ds.cardCount[t];
    ds.input.continuationMark = mark;
    return {1, ds.cardCount[t]};
}

void readDeck(Run& run) {
    static constexpr fortio::Format kReadFailure = fortio::layout<"(' **ERROR**  on READ - Preceding CARD Col 73-80:',1X,A7,2A1)">;
    DataSet& ds = run.ds;
    // 1.
    resetDataSet(ds);
    ds.expectFirstCard = 1;
    ds.wavelength = DataSet::kDefaultWavelength;
    ds.deckStatus = 1;
    DataUnitAsInput input(ds.unitTable);
    const bool utf8 = isUtf8Text(run.files.data.records());
    if (utf8) {
        static constexpr fortio::Format kUtf8Note =
            fortio::layout<"(/,'  DATA FILE is UTF-8 TEXT: READ in CODE PAGE 437, ONE COLUMN per CHARACTER')">;
        run.console.write(kUtf8Note);
    }

    for (int n = 1;; ++n) {
        // 2. The next card; a record holding a NUL byte is not a card image (a binary file).
        const std::optional<std::string_view> next = run.files.data.next();
        if (!next) {
            ds.deckStatus = 2;
            return;
        }
        std::string converted;
        std::string_view record = *next;
        if (utf8) record = converted = inCodePage437(run, record, n);
        if (record.find('\0') != std::string_view::npos) {
            run.files.report.write(kReadFailure, {ds.dataSetId, ds.input.prevCrystalSystem, ds.prevCardType});
            reject(run, nullptr);
            continue;
        }
        if (processCard(run, card::image(record)) == After::finished) return;
    }
}

void resetDataSet(DataSet& ds) {
    // The control parameters and the counters belong to the run, not to the deck.
    Control control = ds.control;
    int32_t warnings = ds.warningCount, errors = ds.errorCount;
    ds = DataSet{};
    ds.control = control;
    ds.warningCount = warnings;
    ds.errorCount = errors;
}

}  // namespace telworn

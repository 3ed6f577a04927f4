#include "output/form_page.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "run/char_utils.hpp"
#include "dataset/card.hpp"

namespace telworn {

namespace {

constexpr std::string_view kFileName = "P1FORM.OUT";
constexpr int kLeftListColumn = 71;    // first column of the left line-list column
constexpr int kRightListColumn = 102;  // the right one: the left layout shifted by 31 columns
constexpr int kFirstLeftRow = 15;      // rows 9-13 hold the right column only
constexpr int kFirstListRow = 9, kLastListRow = 61;
constexpr int kRightColumnStart = 41;  // the right column begins at the 41st distinct d-spacing
constexpr int kTextWidth = 67;         // columns 3-69 of the left part
constexpr int kReferenceWidth = 250;
constexpr int kCommentLinesFirst = 48, kCommentLinesLast = 63;
constexpr int kPreparationFirst = 41, kPreparationLast = 44;
constexpr int kMaxGroupText = 201;     // three lines of 67
constexpr int kSpecialItems = 15;

// Places `text` into columns first.. of the line (cut at the end of the line).
void place(std::string& line, int first, std::string_view text) {
    const int room = static_cast<int>(line.size()) - first + 1;
    const int width = std::min(static_cast<int>(text.size()), room);
    if (width > 0) card::put(line, first, width, text.substr(0, static_cast<std::size_t>(width)));
}

void place(std::string& line, int column, char c) { card::put(line, column, c); }

// Places `text` so that it ends in column `last`.
void placeEnding(std::string& line, int last, std::string_view text) {
    place(line, last - static_cast<int>(text.size()) + 1, text);
}

// The first record of an internal write.
std::string render(const fortio::Format& layout, std::initializer_list<fortio::Item> items) {
    struct First : fortio::RecordSink {
        std::optional<std::string> text;
        void record(std::string_view record) override {
            if (!text) text.emplace(record);
        }
    };
    First first;
    layout.write(std::span<const fortio::Item>(items.begin(), items.size()), first);
    return std::move(first.text).value_or(std::string());
}

// The text cut to or padded to `width` characters.
std::string fitted(std::string text, int width) {
    text.resize(static_cast<std::size_t>(width), ' ');
    return text;
}

bool blankText(std::string_view text) { return lastNonBlank(text) == 0; }

// The text up to its first blank (all of it when there is none).
std::string firstWord(std::string_view text) {
    const std::size_t end = text.find(' ');
    return std::string(text.substr(0, end));
}

// Cards of a type actually held, within the slots of the type.
int cardsHeld(const DataSet& ds, char type, int slots) { return std::clamp(ds.count(type), 0, slots); }

int linesHeld(const DataSet& ds) { return std::clamp(ds.lines.lineCount, 0, MAXOBS); }

// ---------------------------------------------------------------------------------------------
// Templates of the page lines.

const fortio::Format& lineTemplate(int n) {
    static constexpr fortio::Format kLine1 = fortio::layout<"(132('_'))">;
    static constexpr fortio::Format kLine2 =
        fortio::layout<"(':  ',3(':',6X),'I',6X,': Formula',T101,':',T110,':',T116,':',T132,':')">;
    static constexpr fortio::Format kLine3 =
        fortio::layout<"(': d',3(':',6X),'I',6X,':',T101,':   d A  : I/I0:',5X,'h k l     :')">;
    static constexpr fortio::Format kLine4 = fortio::layout<"(':  ',3(':',6X),'I',6X,':',T101,':',T110,':',T116,':',T132,':')">;
    static constexpr fortio::Format kLine5 = fortio::layout<"(':--',4('+',6('-')),':',T101,':',30('-'),':')">;
    static constexpr fortio::Format kLine6 =
        fortio::layout<"(':I/',3(':',6X),'I',6X,': Name',T101,':',T110,':',T116,':',T132,':')">;
    static constexpr fortio::Format kLine7 = fortio::layout<"(':I1',3(':',6X),'I',6X,':',T101,':',T110,':',T116,':',T132,':')">;
    static constexpr fortio::Format kLine9 = fortio::layout<"(':',30('='),':',68('='),':',T110,':',T116,':',T132,':')">;
    static constexpr fortio::Format kLine10 = fortio::layout<"(':',T9,':',T21,':',T32,':',T47,':',T60,':')">;
    static constexpr fortio::Format kLine11 =
        fortio::layout<"(': Rad.  : Lambda    :Filter  _ : Crystal Sys. :',' Space Group: S.G. #',T74,'d A',T81,'I/I0',T91,'h k l')">;
    static constexpr fortio::Format kLine12 = fortio::layout<"(':',T9,':',T21,':Mono.   _ :',T47,':',T60,':')">;
    static constexpr fortio::Format kLine13 =
        fortio::layout<"(':',T9,':',T21,':Type:',T32,':',T47,':',T60,':',T70,':',30('-'),':',T110,':',T116,':',T132,':')">;
    static constexpr fortio::Format kLine15 = fortio::layout<"(':',30('-'),'+',37('-'))">;
    static constexpr fortio::Format kLine16 = fortio::layout<"(':',T18,':',T32,':')">;
    static constexpr fortio::Format kLine17 = fortio::layout<"(':  Intensities   :  d values   : a',T46,'b',T58,'c')">;
    static constexpr fortio::Format kLine19 = fortio::layout<"(': Diffractom.  _ : Diff.    _  : A',T46,'B',T58,'C')">;
    static constexpr fortio::Format kLine20 = fortio::layout<"(': Densitom.    _ : Guinier  _  :')">;
    static constexpr fortio::Format kLine21 = fortio::layout<"(': Visual',T16,'_ : Debye    _  :',T38,'A',T51,'C')">;
    static constexpr fortio::Format kLine22 = fortio::layout<"(': Calc. ',T16,'_ : Calc.    _  :',T33,37('-'))">;
    static constexpr fortio::Format kLine23 = fortio::layout<"(':',16('-'),'+',13('-'),': I/I cor.  : D calc.',3X,': mp')">;
    static constexpr fortio::Format kLine24 = fortio::layout<"(':',T18,':',T32,':',T44,':',T56,':')">;
    static constexpr fortio::Format kLine25 = fortio::layout<"(':  d value std.  :  Cut off    :',T44,':',T56,':')">;
    static constexpr fortio::Format kLine26 = fortio::layout<"(':',T18,':',T32,':',2(11('-'),'+'),13('-'))">;
    static constexpr fortio::Format kLine28 = fortio::layout<"(': Internal',5X,'_ :',T32,': Z',T44,': D exp.',4X,': DIA.')">;
    static constexpr fortio::Format kLine29 = fortio::layout<"(': External',5X,'_ :',T32,':',T44,':',T56,':')">;
    static constexpr fortio::Format kLine31 = fortio::layout<"(':',68('='))">;
    static constexpr fortio::Format kLine32 = fortio::layout<"(': Reference (Powder Data)')">;
    static constexpr fortio::Format kLine35 = fortio::layout<"(':',68('-'))">;
    static constexpr fortio::Format kLine36 = fortio::layout<"(': Reference (QX)')">;
    static constexpr fortio::Format kLine40 = fortio::layout<"(': Preparation & Chemistry')">;
    static constexpr fortio::Format kLine46 = fortio::layout<"(': Additional Comments')">;
    static constexpr fortio::Format kTextLine = fortio::layout<"(':',131X)">;
    static constexpr fortio::Format kLine64 = fortio::layout<"(132('-'))">;
    switch (n) {
        case 1: return kLine1;
        case 2: return kLine2;
        case 3: return kLine3;
        case 4: case 8: return kLine4;
        case 5: return kLine5;
        case 6: return kLine6;
        case 7: return kLine7;
        case 9: return kLine9;
        case 10: case 14: return kLine10;
        case 11: return kLine11;
        case 12: return kLine12;
        case 13: return kLine13;
        case 15: return kLine15;
        case 16: case 18: return kLine16;
        case 17: return kLine17;
        case 19: return kLine19;
        case 20: return kLine20;
        case 21: return kLine21;
        case 22: return kLine22;
        case 23: return kLine23;
        case 24: case 27: case 30: return kLine24;
        case 25: return kLine25;
        case 26: return kLine26;
        case 28: return kLine28;
        case 29: return kLine29;
        case 31: return kLine31;
        case 32: return kLine32;
        case 35: case 39: case 45: return kLine35;
        case 36: return kLine36;
        case 40: return kLine40;
        case 46: return kLine46;
        case 64: return kLine64;
        default: return kTextLine;  // 33, 34, 37, 38, 41-44, 47-63
    }
}

// Lines whose template leaves the line-list frame to be drawn.
bool hasColumnMarks(int n) { return n >= 10 && n <= 63 && n != 13; }

void putColumnMarks(std::string& line) {
    for (int column : {70, 79, 85, 101, 110, 116, 132}) place(line, column, ':');
}

// Rows of the line list: 9-61 except the separators 14, 20, ..., 56.
bool isListRow(int row) {
    if (row < kFirstListRow || row > kLastListRow) return false;
    return row < 14 || (row - 14) % 6 != 0;
}

// ---------------------------------------------------------------------------------------------
// The line list.

// A layout template with its integer fields set: each "I2" of the template takes the next width.
std::string withWidths(std::string_view layout, const std::vector<int>& widths) {
    std::string out(layout);
    std::size_t at = 0;
    for (int w : widths) {
        at = out.find("I2", at);
        if (at == std::string::npos) break;
        out[at + 1] = static_cast<char>('0' + w);
        at += 2;
    }
    return out;
}

int indexWidth(int32_t v) { return std::abs(v) >= 10 ? 3 : 2; }

// One line's indices and index flag, right-aligned to end in column `last`: each index in two
// columns, three from 10 up or -10 down.
void placeSingleIndices(std::string& line, const ObservedLine& obs, int i, int last) {
    // [h wide][k wide][l wide]
    static constexpr fortio::Format kSingle[2][2][2] = {
        {{fortio::layout<"(I2,I2,I2,A1)">, fortio::layout<"(I2,I2,I3,A1)">},
         {fortio::layout<"(I2,I3,I2,A1)">, fortio::layout<"(I2,I3,I3,A1)">}},
        {{fortio::layout<"(I3,I2,I2,A1)">, fortio::layout<"(I3,I2,I3,A1)">},
         {fortio::layout<"(I3,I3,I2,A1)">, fortio::layout<"(I3,I3,I3,A1)">}},
    };
    auto wide = [](int32_t v) { return indexWidth(v) == 3 ? 1 : 0; };
    const fortio::Format& layout = kSingle[wide(obs.hIndex[i])][wide(obs.kIndex[i])][wide(obs.lIndex[i])];
    placeEnding(line, last, render(layout, {obs.hIndex[i], obs.kIndex[i], obs.lIndex[i], obs.indexFlag[i]}));
}

void placeEntry(FormPage& page, const ObservedLine& obs, int n, int i, int c) {
    std::string& line = page.formLine;
    static constexpr fortio::Format kD1 = fortio::layout<"(F4.1,3X,A1)">;
    static constexpr fortio::Format kD2 = fortio::layout<"(F5.2,2X,A1)">;
    static constexpr fortio::Format kD3 = fortio::layout<"(F6.3,1X,A1)">;
    static constexpr fortio::Format kD4 = fortio::layout<"(F7.4,A1)">;
    static constexpr fortio::Format kDLarge = fortio::layout<"(F5.1, 2X, A1)">;
    static constexpr fortio::Format kIntensity = fortio::layout<"(I3,A1)">;

    // d-spacing and line flag in columns c to c+7, with the decimals its size warrants.
    const float d = obs.dSpacing[i];
    const fortio::Format* dLayout = &kD4;
    if (d > 99.9999f)
        dLayout = &kDLarge;
    else if (d >= page.dDecimalLimits[1])
        dLayout = &kD1;
    else if (d >= page.dDecimalLimits[2])
        dLayout = &kD2;
    else if (d >= page.dDecimalLimits[3])
        dLayout = &kD3;
    place(line, c, fitted(render(*dLayout, {d, obs.lineFlag[i]}), 8));
    place(line, c + 10, fitted(render(kIntensity, {obs.intensity[i], obs.intensityFlag[i]}), 4));

    // Indices.
    const char flag = obs.indexFlag[i];
    if (flag == 'U') return;
    if ((flag == 'M' || flag == '+') && i < n && obs.dSpacing[i + 1] == obs.dSpacing[i]) {
        // A reflection punched as two lines of one d-spacing: both triples in one field of at
        // most 15 columns ending in column c+29.
        static constexpr std::string_view kPair = "(I2,I2,I2,',',I2,I2,I2,A1)";
        const int32_t idx[6] = {obs.hIndex[i],     obs.kIndex[i],     obs.lIndex[i],
                                obs.hIndex[i + 1], obs.kIndex[i + 1], obs.lIndex[i + 1]};
        std::vector<int> widths;
        int W = 14;
        for (int32_t v : idx) {
            widths.push_back(indexWidth(v));
            if (widths.back() == 3) ++W;
        }
        if (W > 15) {
            // A non-negative h gives up its leading (sign) column, first that of line i, then
            // that of line i+1.
            for (int k : {0, 3}) {
                if (idx[k] >= 0) {
                    --widths[static_cast<std::size_t>(k)];
                    --W;
                }
            }
        }
        if (W > 15) {
            place(line, c + 29, '*');
            page.indexOverflow = 1;  // noted in the comment area of the page
            placeSingleIndices(line, obs, i, c + 25);
            return;
        }
        const fortio::RuntimeFormat layout(withWidths(kPair, widths));
        placeEnding(line, c + 29, render(layout, {idx[0], idx[1], idx[2], idx[3], idx[4], idx[5], flag}));
        return;
    }
    placeSingleIndices(line, obs, i, c + 25);
}

// ---------------------------------------------------------------------------------------------
// The left part of the page.

constexpr std::string_view kPowderReference = "  ";
constexpr std::string_view kCrystalReference = "UC";

// The input cell as the axial ratios and the QX-cell comment see it.
struct InputCell {
    float a = 0, b = 0, c = 0;
    bool standard = false;  // the input cell is the cell in the QX setting
};

InputCell inputCell(const DataSet& ds) {
    InputCell cell{ds.AI, ds.BI, ds.CI};
    const char code = card::at(ds.cellCardText, 79);
    if (cell.b == 0 && (code == 'T' || code == 'H' || code == 'R' || code == 'C')) cell.b = cell.a;
    if (cell.c == 0 && (code == 'C' || code == 'R')) cell.c = cell.a;
    // Tolerances: 0.001 angstrom for edges and 0.01 degree for angles, a unit of the last place
    // of the punched cell.
    const TransformedCell& t = ds.cell.transformedCell;
    cell.standard = std::abs(cell.a - t.a) < 0.001f && std::abs(cell.b - t.b) < 0.001f &&
                    std::abs(cell.c - t.c) < 0.001f && std::abs(ds.ALPHI - t.alphaDeg) < 0.01f &&
                    std::abs(ds.BETI - t.betaDeg) < 0.01f && std::abs(ds.GAMI - t.gammaDeg) < 0.01f;
    return cell;
}

class PageWriter {
public:
    PageWriter(const DataSet& ds, FormPage& page) : ds_(ds), page_(page), line_(page.formLine) {
        names_ = cardsHeld(ds, '6', 5);
        formulas_ = cardsHeld(ds, '7', 5);
        comments_ = cardsHeld(ds, 'B', 20);
        for (int n = 1; n <= names_; ++n)
            if (card::at(ds.nameCardTexts[n], 69) == 'M') {
                mineralName_ = n;
                break;
            }
        cell_ = inputCell(ds);
        groupText_ = groupText();
    }

    void fill(int n);
    // True while a comment card that the page would print is left.
    bool commentsLeft() const {
        int prSeen = prSeen_;
        for (int k = commentCursor_; k <= comments_; ++k)
            if (printable(code(ds_.commentCardTexts[k]), prSeen)) return true;
        return false;
    }

private:
    static std::string_view code(const std::string& image) { return card::field(image, 68, 2); }
    // A comment card printed in the comment area: any but "MP" and "CL", and "PR" only from the
    // fifth on (the first four are the preparation lines). Counts the "PR" cards in `prSeen`.
    static bool printable(std::string_view c, int& prSeen) {
        if (c == "PR") return ++prSeen >= 5;
        return c != "MP" && c != "CL";
    }

    void fillTop(int n);
    void fillCell(int n);
    void placeAxialRatios();
    void placeReference(int n, std::string_view code);
    void fillPreparation();
    void fillComment();
    bool specialItem(int item);
    std::string groupText() const;
    const std::string& cardF() const { return ds_.experimentCard1Text; }
    const std::string& cardG() const { return ds_.experimentCard2Text; }
    bool showsStrongest() const {
        const auto& s = ds_.output.strongestLines;
        const int n = linesHeld(ds_);
        auto line = [n](int32_t k) { return k >= 1 && k <= n; };
        return n > 0 && line(s[1]) && line(s[2]) && line(s[3]);
    }
    // Name card of line 7: the first one that is not the mineral name.
    int firstNameCard() const { return mineralName_ == 1 ? 2 : 1; }

    const DataSet& ds_;
    FormPage& page_;
    std::string& line_;
    int names_ = 0, formulas_ = 0, comments_ = 0;
    int mineralName_ = 0;
    InputCell cell_;
    std::string groupText_;
    std::string reference_;
    int32_t split_ = -1;
    int preparationCursor_ = 0;  // last comment card taken for a preparation line
    int commentCursor_ = 1;      // next comment card for the comment area
    int prSeen_ = 0;             // "PR" cards met by the comment area
    int itemCursor_ = 1;         // next special item of the comment area
    int alsoCalledCard_ = 0;     // name card of "Also called:"; its cut column
    int alsoCalledCut_ = 0;
};

void PageWriter::fill(int n) {
    if (n <= 13)
        fillTop(n);
    else if (n <= 30)
        fillCell(n);
    else if (n == 33 || n == 34)
        placeReference(n - 32, kPowderReference);
    else if (n == 37 || n == 38)
        placeReference(n - 36, kCrystalReference);
    else if (n >= kPreparationFirst && n <= kPreparationLast)
        fillPreparation();
    else if (n >= kCommentLinesFirst && n <= kCommentLinesLast)
        fillComment();
}

// Lines 1-13: quality mark, index lines, formula, names, radiation, crystal system.
void PageWriter::fillTop(int n) {
    static constexpr fortio::Format kIntensity = fortio::layout<"(I4)">;
    const ObservedLine& obs = ds_.lines;
    switch (n) {
        case 2: {
            char mark = ds_.present('G') ? card::at(cardG(), 25) : ' ';
            if (mark == ' ')
                mark = 'X';
            else if (mark == 'S')
                mark = '*';
            else if (mark == 'B')
                mark = ' ';
            place(line_, 100, mark);
            break;
        }
        case 3:
            if (showsStrongest()) {
                const auto& s = ds_.output.hanawaltLines;
                place(line_, 6, s[1].substr(0, 4));
                place(line_, 13, s[2].substr(0, 4));
                place(line_, 20, s[3].substr(0, 4));
                place(line_, 27, ds_.output.maxDLines[1].substr(0, 4));
            }
            if (formulas_ >= 1) {
                std::string codes;
                for (char ch : ds_.typeCardCodes) codes += ch;
                place(line_, 34, codes);
                place(line_, 40, std::string(61, ' '));
                int p = 34;
                while (p <= 100 && line_[static_cast<std::size_t>(p - 1)] != ' ') ++p;
                if (p <= 100) place(line_, p, card::field(ds_.regularFormulaCards[1], 1, 101 - p));
            }
            break;
        case 4:
        case 5:
            if (formulas_ >= n - 2) place(line_, 34, card::field(ds_.regularFormulaCards[n - 2], 1, kTextWidth));
            break;
        case 6:
            if (mineralName_ != 0) {
                const std::string_view name = card::field(ds_.nameCardTexts[mineralName_], 1, kTextWidth);
                placeEnding(line_, 100, name.substr(0, static_cast<std::size_t>(lastNonBlank(name))));
            }
            break;
        case 7: {
            if (showsStrongest()) {
                const auto& s = ds_.output.strongestLines;
                place(line_, 6, render(kIntensity, {obs.intensity[s[1]]}));
                place(line_, 13, render(kIntensity, {obs.intensity[s[2]]}));
                place(line_, 20, render(kIntensity, {obs.intensity[s[3]]}));
                place(line_, 27, render(kIntensity, {obs.intensity[1]}));
            }
            const int k = firstNameCard();
            if (k <= names_) place(line_, 34, card::field(ds_.nameCardTexts[k], 1, kTextWidth));
            break;
        }
        case 8: {
            const int k = firstNameCard();
            if (k <= names_ && card::at(ds_.nameCardTexts[k], 70) == 'C') {
                int next = k + 1;
                if (next == mineralName_) ++next;
                if (next <= names_) place(line_, 34, card::field(ds_.nameCardTexts[next], 1, kTextWidth));
            }
            break;
        }
        case 11:
        case 12:
            if (ds_.present('F') && card::at(cardF(), 21) == (n == 11 ? 'F' : 'M')) place(line_, 30, 'X');
            break;
        case 13: {
            static constexpr std::string_view kSystems = "AMOTHRC";
            static constexpr std::string_view kSystemNames[] = {"Triclinic   ", "Monoclinic  ", "Orthorhombic",
                                                                "Tetragonal  ", "Hexagonal   ", "Rhombohedral",
                                                                "Cubic       "};
            static_assert(std::size(kSystemNames) == kSystems.size());
            place(line_, 3, card::field(cardF(), 1, 5));
            place(line_, 11, card::field(cardF(), 7, 9));
            const std::size_t s = kSystems.find(card::at(ds_.cellCardText, 79));
            if (s != std::string_view::npos) place(line_, 34, kSystemNames[s]);
            if (ds_.present('3')) place(line_, 50, card::field(ds_.spaceGroupCardText, 1, 8));
            if (ds_.present('4') && card::at(ds_.finalSpaceGroupCardText, 11) != '*')
                place(line_, 62, card::field(ds_.finalSpaceGroupCardText, 12, 3));
            break;
        }
        default:
            break;
    }
}

// Lines 14-30: filter, cell, esds, intensity and d-value methods, densities, standards.
void PageWriter::fillCell(int n) {
    const std::string& cell = ds_.cellCardText;
    const std::string& esd = ds_.esdCardText;
    const bool F = ds_.present('F');
    const bool G = ds_.present('G');
    // Column 16 marks the intensity method (card G column 1), column 29 the d-value method
    // (card F column 41).
    auto methods = [&](char intensityMethod, char dMethod) {
        if (G && card::at(cardG(), 1) == intensityMethod) place(line_, 16, 'X');
        if (F && card::at(cardF(), 41) == dMethod) place(line_, 29, 'X');
    };
    // An esd field between parentheses, when it is punched.
    auto esdField = [&](int from, int width, int first) {
        const std::string_view v = card::field(esd, from, width);
        if (blankText(v)) return;
        place(line_, first - 1, '(');
        place(line_, first, v);
        place(line_, first + width, ')');
    };
    switch (n) {
        case 14:
            if (F) place(line_, 25, card::field(cardF(), 23, 6));
            break;
        case 17:
            place(line_, 36, card::field(cell, 1, 9));
            place(line_, 48, card::field(cell, 10, 9));
            place(line_, 60, card::field(cell, 19, 9));
            break;
        case 18:
            esdField(1, 9, 36);
            esdField(10, 9, 48);
            esdField(19, 9, 60);
            break;
        case 19:
            methods('D', 'D');
            place(line_, 37, card::field(cell, 28, 8));
            place(line_, 49, card::field(cell, 36, 8));
            place(line_, 61, card::field(cell, 44, 8));
            break;
        case 20:
            methods('F', 'G');
            esdField(28, 8, 37);
            esdField(36, 8, 49);
            esdField(44, 8, 61);
            break;
        case 21:
            methods('V', 'S');
            placeAxialRatios();
            break;
        case 22:
            methods('C', 'C');
            break;
        case 25:
            if (G) place(line_, 35, card::field(cardG(), 5, 6));
            if (ds_.present('3')) {
                if (card::at(ds_.finalSpaceGroupCardText, 44) == 'G')
                    place(line_, 47, card::field(ds_.spaceGroupCardText, 38, 6));
                else
                    place(line_, 47, card::field(ds_.finalSpaceGroupCardText, 38, 6));
            }
            for (int k = 1; k <= comments_; ++k)
                if (code(ds_.commentCardTexts[k]) == "MP") {
                    place(line_, 58, card::field(ds_.commentCardTexts[k], 1, 10));
                    break;
                }
            break;
        case 28:
            if (F && card::at(cardF(), 57) == 'I') place(line_, 16, 'X');
            break;
        case 29:
            if (F) {
                if (card::at(cardF(), 57) == 'E') place(line_, 16, 'X');
                place(line_, 20, card::field(cardF(), 33, 5));
                place(line_, 25, std::string(5, ' '));
                place(line_, 58, card::field(cardF(), 43, 5));
                place(line_, 63, std::string(7, ' '));
            }
            break;
        case 30:
            if (ds_.present('3')) {
                place(line_, 35, card::field(ds_.spaceGroupCardText, 20, 6));
                place(line_, 47, card::field(ds_.spaceGroupCardText, 30, 6));
            }
            break;
        default:
            break;
    }
}

// The axial ratios a/b and c/b of a cell given in the QX setting, with as many decimals as the
// edges were punched with (one more below 1), at most five.
void PageWriter::placeAxialRatios() {
    // [decimals]
    static constexpr fortio::Format kRatio[] = {
        fortio::layout<"(F9.0)">, fortio::layout<"(F9.1)">, fortio::layout<"(F9.2)">,
        fortio::layout<"(F9.3)">, fortio::layout<"(F9.4)">, fortio::layout<"(F9.5)">,
    };
    static constexpr int kMaxDecimals = 5;
    static_assert(std::size(kRatio) == kMaxDecimals + 1);
    if (ds_.AI == 0) return;
    if (!cell_.standard || cell_.a + cell_.b + cell_.c == 0) return;
    const float a = cell_.a, b = cell_.b, c = cell_.c;
    const int32_t D = std::max({countValueDigits(a), countValueDigits(b), countValueDigits(c)});
    auto ratio = [&](float over, int first) {
        const float r = over / cell_.b;
        const int decimals = std::min(D + (r < 1.0f ? 1 : 0), kMaxDecimals);
        place(line_, first, fitted(render(kRatio[std::max(decimals, 0)], {r}), 9));
    };
    // Equal edges give no ratio (tolerance: a unit of the fifth decimal).
    if (std::abs(a - b) >= 0.00001f) ratio(a, 40);
    if (std::abs(c - b) >= 0.00001f) ratio(c, 53);
}

// Lines 33-34 and 37-38: a reference on one or two lines of 67 columns.
void PageWriter::placeReference(int which, std::string_view code) {
    if (which == 1) {
        buildReferenceText(ds_, code, reference_, split_);
        if (split_ == -1) return;
        const int width = split_ == 0 ? kTextWidth : std::min(split_, kTextWidth);
        place(line_, 3, std::string_view(reference_).substr(0, static_cast<std::size_t>(width)));
    } else if (split_ > 0) {
        place(line_, 3, std::string_view(reference_).substr(static_cast<std::size_t>(split_), kTextWidth));
    }
}

// Lines 41-44: the preparation comments ("PR"), in card order.
void PageWriter::fillPreparation() {
    for (int k = preparationCursor_ + 1; k <= comments_; ++k) {
        if (code(ds_.commentCardTexts[k]) == "PR") {
            preparationCursor_ = k;
            place(line_, 3, card::field(ds_.commentCardTexts[k], 1, kTextWidth));
            return;
        }
    }
    preparationCursor_ = comments_;
}

// Lines 48-63: the remaining comments, then the notes the page adds.
void PageWriter::fillComment() {
    while (commentCursor_ <= comments_) {
        const std::string& image = ds_.commentCardTexts[commentCursor_++];
        if (printable(code(image), prSeen_)) {
            place(line_, 3, card::field(image, 1, kTextWidth));
            return;
        }
    }
    while (itemCursor_ <= kSpecialItems)
        if (specialItem(itemCursor_++)) return;
}

// The mineral groups: "Group x, Subgroup y; Group z." from the first words of the names.
std::string PageWriter::groupText() const {
    const NamesState& nm = ds_.names;
    const int count = std::clamp(nm.mineralGroupCount, 0, kMaxMineralGroups);
    std::string text;
    for (int g = 1; g <= count; ++g) {
        if (g > 1) text += "; ";
        text += "Group " + firstWord(nm.mineralGroupNames[g]);
        const std::string sub = firstWord(nm.mineralSubgroupNames[g]);
        if (!sub.empty()) text += ", Subgroup " + sub;
    }
    if (count > 0) text += ".";
    return text;
}

// One special item of the comment area; false when it does not apply (no line is used).
bool PageWriter::specialItem(int item) {
    auto text = [&](std::string_view t) { place(line_, 3, t.substr(0, std::min<std::size_t>(t.size(), kTextWidth))); };
    const std::string& typeCard = ds_.typeCardText;
    const bool groups = ds_.fileSpec[3] == 'M' && ds_.names.mineralGroupCount != 0;
    const auto groupLength = static_cast<int>(groupText_.size());
    const bool qxCell = !cell_.standard && cell_.a + cell_.b + cell_.c != 0 && ds_.present('E');
    const TransformedCell& t = ds_.cell.transformedCell;
    switch (item) {
        case 1:
            if (page_.indexOverflow != 1) return false;
            text("* See TOVI d-gen for additional hkl indexes.");
            return true;
        case 2:
            for (int k = 1; k <= comments_; ++k)
                if (code(ds_.commentCardTexts[k]) == "CL") {
                    text("Color: " + std::string(card::field(ds_.commentCardTexts[k], 1, 60)));
                    return true;
                }
            return false;
        case 3:
            if (!ds_.present('5') || card::at(ds_.flagCardTexts[1], 64) == ' ') return false;
            text("CAS#: " + std::string(card::field(ds_.flagCardTexts[1], 54, 11)));
            return true;
        case 4:
            if (!ds_.present('A') || blankText(card::field(typeCard, 18, 50))) return false;
            text(card::field(typeCard, 18, 50));
            return true;
        case 5:
        case 6:
        case 7: {
            const int first = (item - 5) * kTextWidth;  // 0, 67, 134
            if (!groups || (item > 5 && groupLength <= first)) return false;
            text(std::string_view(groupText_).substr(static_cast<std::size_t>(first),
                                                     static_cast<std::size_t>(std::min(kTextWidth, groupLength - first))));
            if (item == 7 && groupLength > kMaxGroupText) place(line_, 2, '>');
            return true;
        }
        case 8:
            for (int n = 2; n <= names_; ++n) {
                const std::string& name = ds_.nameCardTexts[n];
                if (card::at(name, 69) != 'C') continue;
                alsoCalledCard_ = n;
                if (blankText(card::field(name, 55, 13))) {
                    text("Also called: " + std::string(card::field(name, 1, 54)));
                } else {
                    int s = 54;
                    while (s >= 1 && card::at(name, s) != ' ') --s;
                    if (s < 1) s = 54;
                    alsoCalledCut_ = s;
                    text("Also called: " + std::string(card::field(name, 1, s)));
                }
                return true;
            }
            return false;
        case 9: {
            if (alsoCalledCut_ == 0) return false;
            const int n = alsoCalledCard_, s = alsoCalledCut_;
            std::string rest(card::field(ds_.nameCardTexts[n], s + 1, 67 - s));
            if (card::at(ds_.nameCardTexts[n], 70) == 'C' && n < 5)
                rest += std::string(card::field(ds_.nameCardTexts[n + 1], 1, s));
            text(rest);
            return true;
        }
        case 10: {
            if (!qxCell) return false;
            static constexpr fortio::Format kQxCell =
                fortio::layout<"('Q.X. cell: a=',F8.3,',b=',F8.3,',c=',F8.3,',A=',F7.2,',B=',F7.2,',')">;
            text(fitted(render(kQxCell, {t.a, t.b, t.c, t.alphaDeg, t.betaDeg}), kTextWidth));
            return true;
        }
        case 11: {
            if (!qxCell || t.b == 0) return false;
            static constexpr fortio::Format kQxGroup = fortio::layout<"(T12,'C=',F7.2,',S.G.=',A,',A=',F8.3,',C=',F8.3)">;
            const float ab = t.a / t.b;
            const float cb = t.c / t.b;
            text(fitted(render(kQxGroup, {t.gammaDeg, std::string(card::field(ds_.finalSpaceGroupCardText, 1, 8)), ab, cb}),
                        kTextWidth));
            return true;
        }
        case 12: {
            const PatternState& p = ds_.pattern;
            if (!(p.fomF > 0)) return false;
            static constexpr fortio::Format kFom = fortio::layout<"('F(',I2,')=',F5.1,'(',F6.4,',',I3,')')">;
            text(fitted(render(kFom, {p.fomFN, p.fomF, p.fomFDelta, p.fomFPossible}), kTextWidth));
            return true;
        }
        case 13: {
            const char standard = card::at(cardF(), 57);
            if (!ds_.present('F') || standard == ' ') return false;
            text(std::string(card::field(cardF(), 50, 6)) +
                 (standard == 'I' ? "used as internal standard." : "used as external standard."));
            return true;
        }
        case 14:
            if (card::at(ds_.cellCardText, 67) != 'S') return false;
            text("Single crystal data used.");
            return true;
        case 15: {
            if (!ds_.present('A') || blankText(card::field(typeCard, 1, 9)) || card::at(typeCard, 2) == '?')
                return false;
            const char flag = card::at(typeCard, 10);
            if (flag == ' ')
                text("PSC: " + std::string(card::field(typeCard, 1, 9)));
            else if (flag == 'E')
                text("PSC: \\" + std::string(card::field(typeCard, 1, 8)));
            return true;  // any other flag leaves the line empty
        }
        default:
            return false;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

int32_t countValueDigits(float x) {
    const float v = std::abs(x);
    const float i = std::floor(v);
    int32_t digits = 0;
    if (i >= 999999.0f)
        digits = 6;
    else if (i > 0.0f)
        digits = static_cast<int32_t>(std::log10(i) + 1.0f);
    // The decimals of the value as punched, up to six: those of the shortest decimal text that
    // reads back as the stored value. Taking the fraction of the binary value times a million
    // instead counts six decimals for half of all punched values (5.43 is held as 5.4299998).
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, std::abs(x), std::chars_format::fixed);
    std::string value(text, written.ptr);
    std::size_t point = value.find('.');
    if (point != std::string::npos && value.size() - point - 1 > 6) {
        std::snprintf(text, sizeof text, "%.6f", v);
        value = text;
        point = value.find('.');
    }
    if (point == std::string::npos) return digits;
    const std::size_t last = value.find_last_not_of('0');
    if (last > point) digits += static_cast<int32_t>(last - point);
    return digits;
}

void buildReferenceText(const DataSet& ds, std::string_view code, std::string& text, int32_t& split) {
    // Columns of the text, 1-based as the card columns are.
    auto put = [&](int first, std::string_view v) { card::put(text, first, static_cast<int>(v.size()), v); };
    auto at = [&](int column) { return card::at(text, column); };
    text.assign(kReferenceWidth, ' ');
    split = -1;
    if (!ds.present('9')) return;

    // 1, 2. The first reference card of the code.
    const int cards = cardsHeld(ds, '9', 10);
    int n = 0;
    for (int k = 1; k <= cards; ++k)
        if (card::field(ds.referenceCardTexts[k], 68, 2) == code) {
            n = k;
            break;
        }
    if (n == 0) return;
    const std::string& ref = ds.referenceCardTexts[n];
    const std::string& status = ds.referenceStatus[n];
    if (blankText(card::field(ref, 1, 6))) return;

    // 3. A journal the reference-code file marks as misspelled: the card text as punched.
    if (card::field(status, 8, 13) == "***misspelled") {
        put(1, card::field(ref, 1, 67));
        split = 0;
        if (card::at(ref, 70) != ' ' && n + 1 <= cards) {
            put(68, card::field(ds.referenceCardTexts[n + 1], 22, 46));
            split = 67;
        }
        return;
    }

    // 4. The text of the card and of its continuation card.
    put(1, card::field(ref, 22, 46));
    if (card::at(ref, 70) == 'C' && n < 10) {
        const int t = lastNonBlank(text);
        put(t + 1, card::field(ds.referenceCardTexts[n + 1], 22, 46));
    }
    // 5, 6. A comma and the journal text from the reference-code check.
    int P = lastNonBlank(std::string_view(text).substr(0, 92)) + 1;
    if (P != 1 && at(P - 1) != ',') {
        put(P, ",");
        ++P;
    }
    put(P, card::field(status, 8, 72));
    // 7.
    P = lastNonBlank(std::string_view(text).substr(0, 140)) + 1;
    if (P > 1 && at(P - 1) == ',') {
        --P;
        put(P, " ");
    }
    // 8. Volume and page, each after a comma and a blank, their blanks removed.
    auto squeezed = [&](int first) {
        std::string s;
        for (char ch : card::field(ref, first, 4))
            if (ch != ' ') s += ch;
        return s;
    };
    for (int first : {7, 12}) {
        const std::string group = squeezed(first);
        if (group.empty()) continue;
        put(P + 2, group);
        put(P, ",");
        P += static_cast<int>(group.size()) + 2;
    }
    // 9.
    if (P > 1 && at(P - 1) == ',') {
        --P;
        put(P, " ");
    }
    // 10. The year in parentheses after a blank.
    const std::string year = squeezed(17);
    if (!year.empty()) {
        put(P + 2, year);
        put(P + 1, "(");
        P += static_cast<int>(year.size()) + 2;
        put(P, ")");
    }
    // 11. Where the reference is divided between its two lines.
    split = 0;
    if (P > 67) split = year.size() < 2 ? 67 : lastNonBlank(std::string_view(text).substr(0, 67));
}

void startFormPage(const DataSet& ds, FormPage& page) {
    page = FormPage{};
    const ObservedLine& obs = ds.lines;
    const int n = linesHeld(ds);

    // Decimal limits: the d-spacings below which a mean error in theta makes an error of 0.05,
    // 0.005 and 0.0005 angstrom in d.
    if (n > 0) {
        auto& L = page.dDecimalLimits;
        if (ds.crystalSystem == 'X') {
            if (card::at(ds.experimentCard1Text, 41) == 'S') {
                L[1] = 10.0f, L[2] = 3.0f, L[3] = 0.0f;
            } else {
                L[1] = 10.0f, L[2] = 4.5f, L[3] = 1.8f;
            }
        } else {
            const float lambda = ds.wavelength;
            const float A = 8.0f / (lambda * lambda);
            // Mean error in theta, radians: half the mean 2-theta difference, or 0.1 degree
            // 2-theta when none is known.
            const float E = ds.pattern.fomFDelta == 0 ? 0.0008726f : ds.pattern.fomFDelta / 114.6f;
            const float p[3] = {0.05f, 0.005f, 0.0005f};
            for (int k = 1; k <= 3; ++k) {
                const float R = p[k - 1] / E;
                L[k] = std::sqrt((std::sqrt(2.0f * A * R * R + 1.0f) + 1.0f) / A);
            }
            if (L[1] < 10.0f) L[1] = 10.0f;
        }
    }

    // The right list column starts with the 41st distinct d-spacing.
    page.listNextLine[1] = 1;
    page.listNextLine[2] = 0;
    int distinct = 0;
    for (int i = 1; i <= n; ++i) {
        if (i == 1 || obs.dSpacing[i] != obs.dSpacing[i - 1]) ++distinct;
        if (distinct == kRightColumnStart) {
            page.listNextLine[2] = i;
            break;
        }
    }
}

void fillFormLineList(const DataSet& ds, FormPage& page) {
    const ObservedLine& obs = ds.lines;
    const int n = linesHeld(ds);
    const int row = page.formLineNumber;
    if (n <= 0 || !isListRow(row)) return;
    for (int column = 1; column <= 2; ++column) {
        if (column == 1 && row < kFirstLeftRow) continue;
        int i = page.listNextLine[column];
        if (i == 0 || i > n) return;
        placeEntry(page, obs, n, i, column == 1 ? kLeftListColumn : kRightListColumn);
        // Lines of the same d-spacing as the line before take no row of their own.
        ++i;
        while (i <= n && obs.dSpacing[i] == obs.dSpacing[i - 1]) ++i;
        if (i > n) {
            page.listNextLine[column] = n + 1;
            return;
        }
        page.listNextLine[column] = i;
    }
}

void nextFormLine(const DataSet& ds, FormPage& page) {
    const int n = ++page.formLineNumber;
    if (n < 1 || n > kFormLines) return;
    page.formLine = fitted(render(lineTemplate(n), {}), kFormColumns);
    if (n == kFormLines) return;
    if (hasColumnMarks(n)) putColumnMarks(page.formLine);
    fillFormLineList(ds, page);
}

void printFormPage(Run& run) {
    const DataSet& ds = run.ds;
    static constexpr fortio::Format kRecord = fortio::layout<"(' ',A)">;
    OutputUnit unit;
    if (!run.files.openOutput(unit, kFileName)) {
        static constexpr fortio::Format kNotOpened =
            fortio::layout<"(' FORM PAGE FILE P1FORM.OUT (UNIT',I3,') could not be OPENED - no FORM PAGE printed')">;
        run.console.write(kNotOpened, {ds.unitTable.formPage});
        return;
    }
    FormPage page;
    startFormPage(ds, page);
    // The data set's number (columns 73-78 of the cell card) heads the page.
    unit.write(kRecord, {std::string(card::field(ds.cellCardText, 73, 6))});

    PageWriter writer(ds, page);
    for (int n = 1; n < kFormLines; ++n) {
        nextFormLine(ds, page);
        writer.fill(n);
        unit.write(kRecord, {page.formLine});
    }
    if (!writer.commentsLeft()) {
        nextFormLine(ds, page);
        unit.write(kRecord, {page.formLine});
    } else {
        static constexpr fortio::Format kCommentsLeft =
            fortio::layout<"(' *WARNING*  ADDITIONAL COMMENT(S) FOUND IN exTOVI ','PRINTOUT ABOVE.')">;
        unit.write(kCommentsLeft);
    }
    unit.close();
}

}  // namespace telworn

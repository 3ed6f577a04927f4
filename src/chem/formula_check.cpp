#include "chem/formula_check.hpp"

#include <algorithm>

#include "chem/formula_symbols.hpp"
#include "run/char_utils.hpp"
#include "run/diagnostics.hpp"
#include "dataset/card.hpp"

namespace telworn {

namespace {

inline constexpr int kFormulaColumns = 67;  // the formula is in columns 1-67 of its card
inline constexpr int kPastField = kFormulaColumns + 1;

enum class FormulaKind { Regular, Empirical };

// Columns 1-67 of the formula being checked, 1-based; columns outside read as blanks.
class FormulaColumns {
public:
    explicit FormulaColumns(std::string_view card) : text_(card::field(card, 1, kFormulaColumns)) {
        text_.resize(kFormulaColumns, ' ');
    }
    char at(int j) const { return j >= 1 ? card::at(text_, j) : ' '; }
    // Passes column j through the classifier with `mode` (a letter may change case in place);
    // a column outside reads as a blank.
    int classify(int j, int mode) {
        if (j < 1 || j > kFormulaColumns) return kBlank;
        return classifyChar(text_[static_cast<std::size_t>(j - 1)], mode);
    }
    bool blankFrom(int j) const {
        for (int k = j; k <= kFormulaColumns; ++k)
            if (at(k) != ' ') return false;
        return true;
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

bool oneOf(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// One formula under check: every finding is an error with the formula shown below it.
struct FormulaScan {
    Run& run;
    FormulaColumns f;
    FormulaKind kind;
    bool inError = false;  // a message other than "FORMULA BEGINS with a BLANK" was reported

    void report(const fortio::Format& layout, fortio::Items items, bool setsError = true) {
        ++run.ds.errorCount;
        writeBanner(run.files.report, 2);
        for (char c : f.text()) items.emplace_back(c);
        run.files.report.write(layout, items);
        if (setsError) inError = true;
    }

    void scan();
    void balance();
};

// Steps of the scan: token start (4), element symbol (5), inside a token (6), blank (8).
void FormulaScan::scan() {
    static constexpr fortio::Format kLowerCase =
        fortio::layout<"('  LOWER CASE CHARACTER follows a BLANK (COL=',I3,' ) on FORMULA RECORD',/,' ',67A1)">;
    static constexpr fortio::Format kIllegalAfterBlank =
        fortio::layout<"('  ILLEGAL CHARACTER follows a BLANK (COL=',I3,' ) on FORMULA RECORD',/,' ',67A1)">;
    static constexpr fortio::Format kIllegalElement =
        fortio::layout<"('  ILLEGAL ELEMENT \"',A2,'\" on FORMULA RECORD:',/,' ',67A1)">;
    static constexpr fortio::Format kBlankMustFollow =
        fortio::layout<"('   A BLANK MUST FOLLOW ( \\ , OR * (COL=',I2,') ON FORMULA CARD',/,' ',67A1)">;
    static constexpr fortio::Format kIllegalInToken =
        fortio::layout<"('  ILLEGAL CHARACTER in COLUMN ',I2,' ON FORMULA RECORD',/,' ',70A1)">;
    static constexpr fortio::Format kImbeddedBlanks =
        fortio::layout<"('  FORMULA CONTAINS 2 or more IMBEDDED BLANKS',/,' ',67A1)">;

    // J only moves forward (step 5 steps back at most to the column it started from, and
    // step 6 advances before it looks), so the scan ends by column 68.
    int J = 1;
    while (J < kPastField) {
        // Step 4: token start at column J.
        const char c = f.at(J);
        if (c >= 'A' && c <= 'Z') {
            // Step 5: element symbol.
            std::string symbol{c, ' '};
            ++J;
            if (J == kPastField) {
                J = kFormulaColumns;
            } else if (c == 'T' && f.at(J) == 'R') {
                symbol[1] = 'R';
            } else {
                const int cls = f.classify(J, kToLower);
                const char second = f.at(J);
                const bool notPart = second == 'z' || (second == 'x' && kind == FormulaKind::Regular);
                if (!notPart && cls == kLetter)
                    symbol[1] = second;
                else
                    --J;
            }
            if (!isFormulaSymbol(symbol)) report(kIllegalElement, {symbol});
        } else if (c >= 'a' && c <= 'z') {
            report(kLowerCase, {static_cast<int32_t>(J)});
            return;
        } else if (!oneOf(c, "()\\!,|+-*") && !(J == 1 && c >= '0' && c <= '9')) {
            report(kIllegalAfterBlank, {static_cast<int32_t>(J)});
            return;
        }

        // Step 6: inside a token, from the token's last checked column J.
        while (f.at(J) != ' ') {
            ++J;
            if (J == kPastField) return;
            const int cls = f.classify(J, kToLower);
            const char ch = f.at(J);
            if (cls == kBlank) break;
            const char before = f.at(J - 1);
            if (oneOf(before, "(\\,*")) {
                report(kBlankMustFollow, {static_cast<int32_t>(J)});
                return;
            }
            if (cls == kDigit || ch == 'x' || ch == 'z' || ch == '.') continue;
            if (ch == 'n') {
                const bool nextBlank = J + 1 <= kFormulaColumns && f.at(J + 1) == ' ';
                const bool afterClose = oneOf(before, ")!|");
                const bool afterNumber =
                    classifyChar(before) == kDigit &&
                    (J == 2 || oneOf(f.at(J - 2), ")!|.") || classifyChar(f.at(J - 2)) == kDigit);
                if (nextBlank && (afterClose || afterNumber)) continue;
            } else if (ch == '+' || ch == '-') {
                if (classifyChar(before) == kDigit || before == '+' || before == '-') continue;
            }
            report(kIllegalInToken, {static_cast<int32_t>(J)});
        }

        // Step 8: blank at column J.
        ++J;
        if (J == kPastField) return;
        if (f.at(J) == ' ') {
            if (!f.blankFrom(J)) report(kImbeddedBlanks, {});
            return;
        }
    }
}

// Step 9: parentheses and brackets must balance in count (their order is not checked).
void FormulaScan::balance() {
    static constexpr fortio::Format kUnbalanced =
        fortio::layout<"('  UNBALANCED PARENTHESES or BRACKETS on ','FORMULA RECORD',/,' ',67A1)">;
    int parentheses = 0, brackets = 0;
    for (char c : f.text()) {
        if (c == '(') ++parentheses;
        if (c == ')') --parentheses;
        if (c == '\\') ++brackets;
        if (c == '!') --brackets;
    }
    if (parentheses != 0 || brackets != 0) report(kUnbalanced, {});
}

// Checks one formula card (steps 3 to 10). Returns false when a regular formula card flagged
// absent ends the regular formula cards.
bool checkOneFormula(Run& run, std::string& card, FormulaKind kind, int32_t& inError) {
    static constexpr fortio::Format kAbsentNonBlank = fortio::layout<"('  ABSENT FLAGGED FORMULA is NON BLANK',/,' ',67A1)">;
    static constexpr fortio::Format kBeginsBlank = fortio::layout<"('  FORMULA BEGINS with a BLANK',/,' ',67A1)">;

    FormulaScan s{run, FormulaColumns(card), kind};
    // Step 3: leading blank.
    if (s.f.at(1) == ' ') {
        if (kind == FormulaKind::Regular && card::at(card, 69) == 'A') {
            if (!s.f.blankFrom(1)) s.report(kAbsentNonBlank, {});
            return false;
        }
        s.report(kBeginsBlank, {}, false);
    }
    s.scan();
    if (kind == FormulaKind::Regular && card::at(card, 71) == ' ') s.balance();
    // Step 10.
    if (s.inError) inError = 1;
    card::put(card, 1, kFormulaColumns, s.f.text());
    return true;
}

}  // namespace

void checkFormulas(Run& run) {
    static constexpr fortio::Format kNoRegular =
        fortio::layout<"(' ** WARNING **   REGULAR FORMULA was not ENTERED',12X,'** WARNING **')">;
    DataSet& ds = run.ds;

    if (!ds.present('7')) {
        if (ds.control.IJOB == 1) {
            run.files.report.write(kNoRegular);
            ++ds.warningCount;
        }
    } else {
        ds.chem.regularFormulaInError = 0;
        const int cards = std::min(ds.count('7'), ds.regularFormulaCards.size());
        for (int n = 1; n <= cards; ++n)
            if (!checkOneFormula(run, ds.regularFormulaCards[n], FormulaKind::Regular,
                                 ds.chem.regularFormulaInError))
                break;
    }

    if (ds.present('8')) {
        ds.chem.empiricalFormulaInError = 0;
        checkOneFormula(run, ds.empiricalFormulaCard, FormulaKind::Empirical, ds.chem.empiricalFormulaInError);
    }
}

}  // namespace telworn

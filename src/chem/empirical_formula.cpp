#include "chem/empirical_formula.hpp"

#include <array>
#include <string>
#include <vector>

#include "chem/formula_symbols.hpp"
#include "chem/molecular_mass.hpp"
#include "run/char_utils.hpp"
#include "run/diagnostics.hpp"
#include "dataset/card.hpp"

namespace telworn {

namespace {

inline constexpr std::string_view kRoutine = "Empir";
inline constexpr int kCardColumns = 67;        // formula columns of one regular formula card
inline constexpr int kTextLength = 160;        // the formula text: two cards and room after them
inline constexpr float kDroppedCount = 0.01f;  // an element with less than this is dropped

// The formula text, positions 1..160, blank beyond what the cards fill.
class FormulaText {
public:
    FormulaText() : text_(kTextLength, ' ') {}
    // Position 0 (before the text) and positions past it read as blanks.
    char at(int p) const { return p >= 1 ? card::at(text_, p) : ' '; }
    void set(int p, char c) { card::put(text_, p, c); }
    void copyCard(std::string_view card, int first) {
        card::put(text_, first, kCardColumns, card::field(card, 1, kCardColumns));
    }
    // The text that POSTML reads: the columns of the cards copied in.
    std::string_view cards(int length) const { return std::string_view(text_).substr(0, static_cast<std::size_t>(length)); }

private:
    std::string text_;
};

// The symbols in the order of the empirical formula: C, H, D, T first for an organic substance,
// otherwise alphabetical.
std::array<std::string_view, kFormulaSymbolCount> orderList(bool organic) {
    std::array<std::string_view, kFormulaSymbolCount> order{};
    std::size_t n = 0;
    if (organic)
        for (std::string_view s : {"C ", "H ", "D ", "T "}) order[n++] = s;
    for (std::string_view s : formulaSymbolList)
        if (!organic || (s != "C " && s != "H " && s != "D " && s != "T ")) order[n++] = s;
    return order;
}

// One group of the result written by "(20(A2,F6.2))", then trimmed: a whole count loses its
// decimals and a zero count its digits. With `shortest`, a last decimal 0 goes too (0.5 for
// 0.50), which keeps the value.
std::string trimmedGroup(std::string group, bool shortest) {
    // group = symbol (2) + number field; the field ends in ".dd".
    const std::size_t n = group.size();
    auto zeroOrBlank = [](char c) { return c == '0' || c == ' '; };
    if (zeroOrBlank(group[n - 1]) && zeroOrBlank(group[n - 2])) {
        group[n - 1] = group[n - 2] = group[n - 3] = ' ';
        bool allZero = true;
        for (std::size_t i = 2; i < n - 3; ++i) allZero = allZero && zeroOrBlank(group[i]);
        if (allZero)
            for (std::size_t i = 2; i < n - 3; ++i) group[i] = ' ';
    } else if (shortest && group[n - 1] == '0') {
        group[n - 1] = ' ';
    }
    return group;
}

// Step 11: the text of the empirical formula from the ordered symbols and counts.
std::string formulaText(const std::vector<std::string>& symbols, const std::vector<float>& counts, bool shortest) {
    static constexpr fortio::Format kGroups = fortio::layout<"(20(A2,F6.2))">;
    // A count of 1000 or more does not fit F6.2; its group is written wider, so that the card
    // holds the number instead of asterisks.
    static constexpr fortio::Format kWideGroup = fortio::layout<"(A2,F12.2)">;
    constexpr int kGroupWidth = 8;

    fortio::Items items;
    for (int g = 0; g < kEmpiricalEntries; ++g) {
        const bool used = g < static_cast<int>(symbols.size());
        items.emplace_back(used ? symbols[static_cast<std::size_t>(g)] : std::string(2, ' '));
        items.emplace_back(used ? counts[static_cast<std::size_t>(g)] : 0.0f);
    }
    const std::string record = kGroups.write(items).records.at(0);

    std::string joined;
    for (int g = 0; g < kEmpiricalEntries; ++g) {
        std::string group = record.substr(static_cast<std::size_t>(g * kGroupWidth), kGroupWidth);
        if (group.find('*') != std::string::npos && g < static_cast<int>(symbols.size()))
            group = kWideGroup.write({symbols[static_cast<std::size_t>(g)], counts[static_cast<std::size_t>(g)]})
                        .records.at(0);
        for (char c : trimmedGroup(group, shortest))
            if (c != ' ') joined += c;
    }
    // One blank between a digit and a following letter.
    std::string spaced;
    for (std::size_t i = 0; i < joined.size(); ++i) {
        if (i > 0 && classifyChar(joined[i - 1]) == kDigit && classifyChar(joined[i]) == kLetter) spaced += ' ';
        spaced += joined[i];
    }
    // A count of one is not written: drop a "1" that ends a group and follows no digit (nor the
    // point of a shortened count such as 0.1).
    std::string text;
    for (std::size_t i = 0; i < spaced.size(); ++i) {
        const bool endsGroup = i + 1 == spaced.size() || spaced[i + 1] == ' ';
        const bool inNumber = i > 0 && (classifyChar(spaced[i - 1]) == kDigit || spaced[i - 1] == '.');
        if (spaced[i] == '1' && endsGroup && !inNumber) continue;
        text += spaced[i];
    }
    return text;
}

// The position of the closing character that matches the opening one at j, counting both from
// j + 1 up to `end`; 0 when there is none.
int matchingClose(const FormulaText& text, int j, int end, char open, char close) {
    int depth = 1;
    for (int k = j + 1; k <= end; ++k) {
        if (text.at(k) == open) ++depth;
        if (text.at(k) == close && --depth == 0) return k;
    }
    return 0;
}

}  // namespace

void scaleCounts(int lo, int hi, float factor, FormulaEntries& entries) {
    for (int i = 1; i <= kEmpiricalEntries; ++i) {
        const int p = entries.position[i];
        if (p >= lo && p <= hi) entries.count[i] = entries.count[i] * factor;
    }
}

void Empir(Run& run) {
    DataSet& ds = run.ds;
    FormulaText text;
    FormulaEntries entries;
    bool approximate = false;

    // Step 1: the formula text from card 1, and card 2 when card 1 is continued.
    const bool twoCards = card::at(ds.regularFormulaCards[1], 70) == 'C';
    text.copyCard(ds.regularFormulaCards[1], 1);
    if (twoCards) {
        text.copyCard(ds.regularFormulaCards[2], kCardColumns + 1);
        if (card::at(ds.regularFormulaCards[2], 70) == 'C') run.error(21, kRoutine);
    }
    const int cardsLength = twoCards ? 2 * kCardColumns : kCardColumns;
    const std::string_view cards = text.cards(cardsLength);
    int E = cardsLength;
    for (int p = twoCards ? kCardColumns + 1 : 1; p < cardsLength; ++p)
        if (text.at(p) == ' ' && text.at(p + 1) == ' ') {
            E = p - 1;
            break;
        }

    // Step 2: alternatives after a comma, x and z, the polymer designator n.
    for (int p = 1; p <= E; ++p) {
        const char c = text.at(p);
        if (c == ',') {
            approximate = true;
            int depth = 0, close = 0;
            for (int k = p + 1; k <= E && close == 0; ++k) {
                const char d = text.at(k);
                if (d == '(' || d == '\\') ++depth;
                if (d == ')' || d == '!') --depth;
                if (depth == -1) close = k;
            }
            if (close == 0) {
                run.error(22, kRoutine);
                return;
            }
            for (int k = p + 1; k < close; ++k) text.set(k, ' ');
        } else if (c == 'x' || c == 'z') {
            run.warning(13, kRoutine);
            return;
        } else if (c == 'n' && classifyChar(text.at(p - 1)) != kLetter) {
            text.set(p, ' ');
            run.warning(14, kRoutine);
        }
    }

    // Step 3: asterisks, signs and dashes.
    for (int p = 1; p <= E; ++p) {
        const char c = text.at(p);
        if (c == '*') {
            text.set(p, ' ');
            continue;
        }
        if (c != '+' && c != '-') continue;
        const bool blankAfter = text.at(p + 1) == ' ';
        if (ds.control.IWHO == 2 && (c == '-' || blankAfter)) {
            if (c == '-' && !blankAfter) continue;
            if (c == '+') {
                run.error(23, kRoutine);
                return;
            }
            // A dash that ends a token: the formula is not one exact composition.
            if (approximate) continue;
            run.warning(15, kRoutine);
            approximate = true;
            if (ds.IEDG[4] != 'O' && ds.IEDG[4] != 'E') {
                run.warning(16, kRoutine);
                ds.IEDG[4] = 'O';
                // The mark stands on card G itself, where the later steps and the data bank read it.
                card::put(ds.experimentCard2Text, 24, 'O');
            }
            continue;
        }
        if (text.at(p - 1) == ' ') continue;
        text.set(p, ' ');
        approximate = true;
        run.warning(17, kRoutine);
    }

    // Step 4: element symbols and their numbers.
    for (int p = 1; p <= E; ++p) {
        if (classifyChar(text.at(p)) != kLetter) continue;
        const char after = text.at(p + 1);
        const bool oneLetter = classifyChar(after) == kDigit || after == ' ' || after == '.';
        if (entries.used == kEmpiricalEntries) {
            run.error(24, kRoutine);
            return;
        }
        const int e = ++entries.used;
        entries.symbol[e] = std::string{text.at(p), oneLetter ? ' ' : after};
        entries.position[e] = p;
        int next = 0;
        POSTML(run, cards, oneLetter ? p : p + 1, next, entries.count[e]);
        p = next;
    }

    // Steps 5 and 6: parentheses and brackets multiply what they enclose.
    struct Pair {
        char open, close;
        int error;
    };
    for (const Pair& pair : {Pair{'(', ')', 25}, Pair{'\\', '!', 26}}) {
        for (int j = 1; j <= E - 1; ++j) {
            if (text.at(j) != pair.open) continue;
            const int k = matchingClose(text, j, E, pair.open, pair.close);
            if (k == 0) {
                run.error(pair.error, kRoutine);
                return;
            }
            int next = 0;
            float multiplier = 1;
            POSTML(run, cards, k, next, multiplier);
            scaleCounts(j, k, multiplier, entries);
        }
    }

    // Step 7: a leading multiplier applies up to the first part separator.
    int firstBar = 0;
    for (int p = 1; p <= E && firstBar == 0; ++p)
        if (text.at(p) == '|') firstBar = p;
    if (classifyChar(text.at(1)) == kDigit) {
        int next = 0;
        float multiplier = 1;
        POSTML(run, cards, 0, next, multiplier);
        scaleCounts(1, firstBar != 0 ? firstBar - 1 : kTextLength, multiplier, entries);
    }

    // Step 8: each part "|n" multiplies its part.
    for (int m = 1; m <= E; ++m) {
        if (text.at(m) != '|') continue;
        int following = 0;
        for (int p = m + 1; p <= E && following == 0; ++p)
            if (text.at(p) == '|') following = p;
        int next = 0;
        float multiplier = 1;
        POSTML(run, cards, m, next, multiplier);
        scaleCounts(m, following != 0 ? following - 1 : kTextLength, multiplier, entries);
    }

    // Step 9: drop an entry below 0.01; merge the entries of one symbol. The entry that moves up
    // into a dropped one's place is tested in its turn (a formula with several trace elements
    // in a row), and so is the last place: an untested trace would print as a bare symbol.
    auto drop = [&entries](int i) {
        for (int k = i; k < kEmpiricalEntries; ++k) {
            entries.symbol[k] = entries.symbol[k + 1];
            entries.position[k] = entries.position[k + 1];
            entries.count[k] = entries.count[k + 1];
        }
        entries.symbol[kEmpiricalEntries] = "  ";
        entries.position[kEmpiricalEntries] = 0;
        entries.count[kEmpiricalEntries] = 0;
    };
    for (int i = 1; i <= kEmpiricalEntries; ++i) {
        // Each drop moves the places after i up by one: no more drops than places from i on.
        for (int moved = i; moved <= kEmpiricalEntries && entries.count[i] < kDroppedCount; ++moved) drop(i);
        for (int k = i + 1; k <= kEmpiricalEntries; ++k) {
            if (entries.symbol[k] != entries.symbol[i]) continue;
            entries.count[i] = entries.count[i] + entries.count[k];
            entries.symbol[k] = "  ";
            entries.count[k] = 0;
        }
    }

    // Step 10: the elements in the order of the formula.
    std::vector<std::string> symbols;
    std::vector<float> counts;
    for (std::string_view s : orderList(ds.fileSpec[2] == 'O'))
        for (int i = 1; i <= kEmpiricalEntries; ++i)
            if (entries.symbol[i] == s) {
                symbols.emplace_back(s);
                counts.push_back(entries.count[i]);
                break;
            }

    // Steps 11 and 12: card 8. A formula that does not fit in the card's 67 columns is written
    // with the shortest counts that keep their values; one that still does not fit is not
    // written at all (reading the deck again generates it again from card 7). The later steps
    // read the whole formula in either case.
    std::string formula = formulaText(symbols, counts, false);
    if (static_cast<int>(formula.size()) > kCardColumns) formula = formulaText(symbols, counts, true);
    ds.chem.generatedFormula = formula;
    ds.empiricalFlag = ' ';
    // formulaFlags[n] holds columns 68 and 69 of formula card n.
    if (approximate) {
        ds.formulaFlags[1][0] = 'G';
        card::put(ds.regularFormulaCards[1], 68, 'G');
    }
    if (ds.formulaFlags[1][0] != ' ') ds.empiricalFlag = ds.formulaFlags[1][0];
    if (static_cast<int>(formula.size()) > kCardColumns) {
        static constexpr fortio::Format kTooLong =
            fortio::layout<"('  EMPIRICAL FORMULA EXCEEDS 67 CHARACTERS,',' RECORD 8 NOT WRITTEN',T70,A8)">;
        std::string routine(kRoutine);
        routine.resize(8, ' ');
        writeBanner(run.files.report, 1);
        run.files.report.write(kTooLong, {routine});
        ++ds.warningCount;
        return;
    }
    std::string image = card::blank();
    card::put(image, 1, kCardColumns, formula);
    card::put(image, 68, ds.empiricalFlag);
    card::put(image, 72, 7, ds.dataSetId);
    card::put(image, 79, ds.crystalSystem);
    card::put(image, 80, '8');
    ds.empiricalFormulaCard = image;
    ds.mark('8');
}

}  // namespace telworn

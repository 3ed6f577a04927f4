#include "names/chemical_names.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "run/char_utils.hpp"
#include "run/diagnostics.hpp"
#include "dataset/card.hpp"
#include "names/standard_name_file.hpp"

namespace telworn {

namespace {

constexpr int kMaxNameWords = 10;
constexpr std::string_view kNameRoutine = "NAME    ";
constexpr std::string_view kQxRoutine = "QXname  ";

// `n` single characters of `text` (blank beyond its end), for the 20A1 items of the layouts.
void addChars(fortio::Items& items, std::string_view text, int n) {
    for (int k = 1; k <= n; ++k)
        items.emplace_back(k <= static_cast<int>(text.size()) ? text[static_cast<std::size_t>(k - 1)] : ' ');
}

NameText loadName(std::string_view cardText) {
    NameText t;
    for (int i = 1; i <= kNameColumns; ++i) t[i] = card::at(cardText, i);
    return t;
}

// Characters first..last of the name (clamped to the name) as a text.
std::string nameColumns(const NameText& t, int first, int last) {
    std::string s;
    for (int i = std::max(first, 1); i <= std::min(last, kNameColumns); ++i) s += t[i];
    return s;
}

bool oneOf(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// The words of the name, at most ten, each 20 characters blank padded.
struct NameWords {
    std::vector<std::string> words;
    bool tooMany = false;  // an eleventh word started
    int blankRun = 0;      // the blank-run (or word-length) count when the scan ended
};

// Step 6: insertion sort in byte order; a word equal to the one before it stays where it is.
void sortWords(Run& run, std::vector<std::string>& words, std::string_view kind) {
    static constexpr fortio::Format kTwice = fortio::layout<"('  ',A3,' NAME has the WORD ',20A1,' TWICE')">;
    for (std::size_t k = 1; k < words.size(); ++k) {
        std::string x = words[k];
        std::size_t j = k;
        while (j > 0 && words[j - 1] > x) {
            words[j] = words[j - 1];
            --j;
        }
        words[j] = x;
        if (j > 0 && words[j - 1] == x && run.ds.control.IWHO != 1) {
            writeBanner(run.files.report, 1);
            fortio::Items items{std::string(kind)};
            addChars(items, x, kNameWordLength);
            run.files.report.write(kTwice, items);
            ++run.ds.warningCount;
        }
    }
}

// A word found in the standard-name file: rarity, relaxation, its symbols, the alloy rule.
void takeMatch(Run& run, const StandardNameRecord& rec, const std::string& word, std::string_view kind) {
    static constexpr fortio::Format kRarely = fortio::layout<"(' \" ',20A1,' \" is RARELY used ','in ',A3,' NOMENCLATURE')">;
    static constexpr fortio::Format kNotAlloy = fortio::layout<"('  NAME contains \" ',20A1,' \" not allowed for ALLOY NAME')">;
    DataSet& ds = run.ds;
    NamesState& nm = ds.names;

    if (rec.rarity == '?') {
        // Reported, but not counted: a rare word is no fault of the entry.
        writeBanner(run.files.report, 1);
        fortio::Items items;
        addChars(items, word, kNameWordLength);
        items.emplace_back(std::string(kind));
        run.files.report.write(kRarely, items);
    }
    if (rec.rarity == '~') nm.relaxedElementCheck = 1;

    for (const std::string& symbol : rec.symbols) {
        if (symbol == "  ") break;
        int stored = std::min(nm.nameElementCount, kMaxNameElements);
        bool known = false;
        for (int e = 1; e <= stored; ++e)
            if (nm.nameElements[e] == symbol) known = true;
        if (known) continue;
        ++nm.nameElementCount;
        if (nm.nameElementCount <= kMaxNameElements) {
            nm.nameElements[nm.nameElementCount] = symbol;
        } else if (nm.nameElementCount == kMaxNameElements + 1) {
            // Reported once, when the count passes 15; later symbols are only counted.
            run.warning(21, kNameRoutine);
            ds.elementCheckBlocked = 1;
            break;
        }
    }

    if (ds.fileSpec[4] == 'A' && rec.alloy != '*' && ds.control.IWHO != 1) {
        writeBanner(run.files.report, 2);
        fortio::Items items;
        addChars(items, word, kNameWordLength);
        run.files.report.write(kNotAlloy, items);
        ++ds.errorCount;
    }
}

// Step 7: the sorted words and the sorted file are walked together.
void lookUpWords(Run& run, const std::vector<std::string>& words, std::string_view kind) {
    static constexpr fortio::Format kNotInFile =
        fortio::layout<"(' \" ',20A1,' \" of the ',A3,' NAME ','not in the STANDARD FILE')">;
    DataSet& ds = run.ds;
    ds.names.nameElementCount = 0;
    ds.names.relaxedElementCheck = 0;
    InputUnit& file = run.files.standardNames;

    auto notInFile = [&](const std::string& word) {
        fortio::Items items;
        addChars(items, word, kNameWordLength);
        items.emplace_back(std::string(kind));
        run.files.report.write(kNotInFile, items);
        ++ds.errorCount;
    };

    std::optional<StandardNameRecord> rec = readStandardNameRecord(file);
    std::size_t k = 0;
    while (k < words.size()) {
        if (!rec) {
            // Past the last record: the remaining words are listed without a banner.
            for (; k < words.size(); ++k) notInFile(words[k]);
            break;
        }
        const std::string& word = words[k];
        if (word > rec->word) {
            skipStandardNamesBefore(file, word);
            rec = readStandardNameRecord(file);
        } else if (word < rec->word) {
            writeBanner(run.files.report, 2);
            notInFile(word);
            ++k;
        } else {
            takeMatch(run, *rec, word, kind);
            ++k;
        }
    }
    file.rewind();
}

}  // namespace

void capitaliseZamName(Run& run, NameText& t, int cardNumber) {
    for (int i = 1; i <= kNameColumns; ++i) classifyChar(t[i], (i == 1 || t[i - 1] == ' ') ? kToUpper : kToLower);
    card::put(run.ds.nameCardTexts[cardNumber], 1, kNameColumns, nameColumns(t, 1, kNameColumns));
}

void QXname(Run& run, NameText& t) {
    // Step 1: the first character.
    char& first = t[1];
    if (classifyChar(first, kKeepCase) != kLetter)
        run.error(1, kQxRoutine);
    else if (first >= 'a' && first <= 'z')
        run.warning(1, kQxRoutine);
    else
        classifyChar(first, kToLower);

    // Step 2: the parentheses of the number field, in columns 1-67.
    constexpr int kLast = kNameColumns - 1;
    int opens = 0, closes = 0;
    int openCol = 0, closeCol = kNameColumns;
    for (int i = 1; i <= kLast; ++i) {
        if (t[i] == '(') {
            ++opens;
            openCol = i;
        }
        if (t[i] == ')') {
            ++closes;
            closeCol = i;
        }
    }
    bool numberField = opens == 1 && closes == 1;
    bool balanced = numberField || (opens == 0 && closes == 0);
    int plusSigns = 0;
    if (opens == 0 && closes == 0) {
        run.warning(2, kQxRoutine);
        openCol = kNameColumns;
    } else if (!numberField) {
        run.error(2, kQxRoutine);
    }

    if (balanced) {
        // Step 3: a "|" between blanks before the number field is taken out with its blank.
        for (int i = 1; i <= kLast; ++i) {
            if (t[i] != '|') continue;
            bool blankBefore = i == 1 || t[i - 1] == ' ';
            bool blankAfter = t[i + 1] == ' ';
            if (i >= openCol) {
                run.error(4, kQxRoutine);
            } else if (!blankBefore || !blankAfter) {
                run.error(3, kQxRoutine);
            } else {
                for (int j = i; j <= kNameColumns - 2; ++j) t[j] = t[j + 2];
                openCol -= 2;
                closeCol -= 2;
            }
        }

        // Step 4: only a number field is checked. Step 5: one number per blank-ended name, and as
        // many commas in the names as in the numbers.
        if (numberField) {
            int blanks = 0, separators = 0;
            for (int i = 1; i <= openCol; ++i) {
                if (t[i] == ' ') ++blanks;
                if (t[i] == ',' || t[i] == '*') ++separators;
            }
            int numbers = 1;
            for (int i = openCol; i <= closeCol; ++i) {
                if (t[i] == '^') ++numbers;
                if (t[i] == ',') --separators;
                if (t[i] == '+') ++plusSigns;
            }
            if (numbers != blanks) run.error(5, kQxRoutine);
            if (separators != 0) run.error(6, kQxRoutine);
            for (int i = openCol + 1; i <= closeCol - 1; ++i)
                if (classifyChar(t[i]) != kDigit && !oneOf(t[i], "^,+.xz")) run.error(7, kQxRoutine);
        }
    }

    // Step 6: the number field is blanked (also an unbalanced one, from its last "(" to its
    // last ")"; a missing "(" counts from column 1). A charge sign leaves the word "oxo".
    if (!balanced || numberField) {
        for (int i = std::max(openCol, 1); i <= std::min(closeCol, kNameColumns); ++i) t[i] = ' ';
        if (plusSigns > 0)
            for (int k = 0; k < 3 && openCol + k <= kNameColumns; ++k) t[openCol + k] = "oxo"[k];
    }

    // Step 7: separators in the names become blanks.
    for (int i = 1; i <= std::min(openCol - 1, kNameColumns); ++i)
        if (oneOf(t[i], "/*-,")) t[i] = ' ';
}

void checkNames(Run& run) {
    static constexpr fortio::Format kNotLeftJustified = fortio::layout<"(' ',A3,' NAME is not LEFT JUSTIFIED on RECORD 6')">;
    static constexpr fortio::Format kTooLong =
        fortio::layout<"('  NAME PART starting \" ',20A1,' \" is > 20 LETTERS, only first 20 CHECKED')">;
    static constexpr fortio::Format kBlanks =
        fortio::layout<"(' ',A3,' NAME has ',I2,' BLANKS (COL ',I2,'-',I2,') in NAME, only ONE ALLOWED')">;
    static constexpr fortio::Format kLeftBlank = fortio::layout<"(' ',A3,' NAME was LEFT BLANK')">;

    DataSet& ds = run.ds;
    const int32_t who = ds.control.IWHO;
    ds.elementCheckBlocked = 0;

    // Step 1: the name card.
    int n = who == 1 ? ds.qxNameCard : ds.zamNameCard;
    const std::string kind = who == 1 ? "QX " : "ZAM";
    if (n < 1 || n > ds.nameCardTexts.size()) return;
    ds.names.nameElements.fill("  ");

    NameWords w;
    int& c = w.blankRun;
    bool inWord = false;
    int wordStart = 0;
    for (;;) {
        // Step 2: load the card.
        NameText t = loadName(ds.nameCardTexts[n]);
        const char continued = card::at(ds.nameCardTexts[n], 70);
        if (who == 1)
            QXname(run, t);
        else if (who == 2)
            capitaliseZamName(run, t, n);

        // Step 3.
        if (t[1] == ' ') {
            writeBanner(run.files.report, 2);
            run.files.report.write(kNotLeftJustified, {kind});
            ++ds.errorCount;
        }

        // Step 4: words and the blanks between them; a word still open at column 68 is lost.
        for (int i = 1; i <= kNameColumns && !w.tooMany; ++i) {
            if (t[i] == ' ') {
                if (!inWord) {
                    ++c;
                    continue;
                }
                if (c > kNameWordLength) {
                    writeBanner(run.files.report, 1);
                    fortio::Items items;
                    addChars(items, nameColumns(t, wordStart, wordStart + kNameWordLength - 1), kNameWordLength);
                    run.files.report.write(kTooLong, items);
                    ++ds.warningCount;
                    c = kNameWordLength;
                }
                std::string word = nameColumns(t, wordStart, wordStart + c - 1);
                word.resize(kNameWordLength, ' ');
                w.words.push_back(word);
                c = 1;
                inWord = false;
            } else if (!inWord) {
                if (c >= 2) {
                    writeBanner(run.files.report, 2);
                    run.files.report.write(kBlanks, {kind, int32_t{c}, int32_t{i - c}, int32_t{i - 1}});
                    ++ds.errorCount;
                }
                if (static_cast<int>(w.words.size()) == kMaxNameWords) {
                    run.warning(20, kNameRoutine);
                    ds.elementCheckBlocked = 1;
                    w.tooMany = true;
                    break;
                }
                c = 1;
                inWord = true;
                wordStart = i;
            } else {
                ++c;
            }
        }
        if (w.tooMany) break;

        // Step 5: a ZAM name may go on on the next name card.
        if (who == 2 && continued == 'C' && n < std::min(ds.count('6'), ds.nameCardTexts.size())) {
            ++n;
            c = 0;
            inWord = false;
            continue;
        }
        break;
    }
    if (w.words.empty()) {
        if (c >= kNameColumns - 1) {
            writeBanner(run.files.report, 2);
            run.files.report.write(kLeftBlank, {kind});
            ++ds.errorCount;
            ds.elementCheckBlocked = 1;
        }
        return;
    }

    sortWords(run, w.words, kind);  // step 6
    lookUpWords(run, w.words, kind);  // steps 7 and 8
}

}  // namespace telworn

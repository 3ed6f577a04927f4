#include "input/optical_card.hpp"

#include <algorithm>
#include <iterator>

#include "run/char_utils.hpp"
#include "run/diagnostics.hpp"
#include "dataset/card.hpp"
#include "input/text_tokens.hpp"

namespace telworn {

namespace {

// The five tagged fields, in the only order in which they are accepted.
struct OpticalField {
    char tagLetter;    // first character of the tag
    int longestValue;  // characters of the value kept
    int firstColumn;   // of the value in the optical record
};
constexpr OpticalField kFields[] = {
    /* 1 A=    */ {'A', 10, 1},
    /* 2 B=    */ {'B', 10, 11},
    /* 3 Q=    */ {'Q', 10, 21},
    /* 4 SIGN= */ {'S', 3, 31},
    /* 5 2V=   */ {'2', 12, 34},
};
constexpr int kFieldCount = 5;
static_assert(std::size(kFields) == kFieldCount);

constexpr int kTokenWidth = 20;     // characters of a field kept for examination
constexpr int kRecordColumns = 80;  // the optical record is a card buffer

// Where the parser's messages go: the report for the deck reader ("TOVI"), else the console.
class MessageUnit {
public:
    MessageUnit(Run& run, std::string_view callerTag) : run_(run), report_(callerTag == "TOVI") {}
    void write(const fortio::Format& layout, const fortio::Items& items = {}) {
        if (report_)
            run_.files.report.write(layout, items);
        else
            run_.console.write(layout, items);
    }

private:
    Run& run_;
    bool report_;
};

std::string shown(const std::string& token, int32_t n) {
    return token.substr(0, static_cast<std::size_t>(std::clamp<int32_t>(n, 0, kTokenWidth)));
}

}  // namespace

void PHOPTI(Run& run, std::string_view text, std::string_view callerTag, int32_t& result, std::string& record) {
    static constexpr fortio::Format kShort = fortio::layout<"(' PHOPTI-E-SHORT Length of output string is',I3,' chars')">;
    static constexpr fortio::Format kSegment = fortio::layout<"(' **  Optical Data card segment ''',A,''' in error')">;
    static constexpr fortio::Format kTooLong =
        fortio::layout<"(' ** Field on Optical Data card longer than the ','maximum of ',I2,' chars.',/,9X,'Field including tag: \" ',A,' \"')">;
    static constexpr fortio::Format kLong = fortio::layout<"(' PHOPTI-W-LONG Length of optical data field is >9 chars')">;

    // 1. The message unit.
    MessageUnit unit(run, callerTag.substr(0, 4));

    // 2. The record must hold a whole card.
    if (record.size() < kRecordColumns) {
        unit.write(kShort, {static_cast<int32_t>(record.size())});
        result = 1;
        return;
    }

    // 3. Fields separated by commas, up to the last non-blank character.
    TokenState tokens;
    startTokens(tokens, text.substr(0, static_cast<std::size_t>(lastNonBlank(text))), ",");

    // 4. Nothing accepted yet.
    result = 0;
    std::fill(record.begin(), record.end(), ' ');
    int k = 0;

    std::string token(kTokenWidth, ' ');
    int32_t n = 0;
    auto segmentError = [&] {
        unit.write(kSegment, {shown(token, n)});
        result = 1;
    };
    auto tooLongError = [&](int f) {
        unit.write(kTooLong, {static_cast<int32_t>(kFields[f - 1].longestValue), shown(token, n)});
        result = 1;
    };
    // Characters first..last of the token (1-based) into the value columns of field f.
    auto store = [&](int f, int first, int last) {
        const OpticalField& field = kFields[f - 1];
        std::string_view value;
        if (last >= first)
            value = std::string_view(token).substr(static_cast<std::size_t>(first - 1),
                                                   static_cast<std::size_t>(last - first + 1));
        card::put(record, field.firstColumn, field.longestValue, value);
    };
    auto chars = [&](int first, int count) { return card::field(token, first, count); };

    // 5. Field by field.
    for (;;) {
        nextToken(tokens, token, n);
        if (n == -1) return;  // 5.1
        if (n < 3) {          // 5.2
            segmentError();
            continue;
        }
        classifyChar(token[0], kToUpper);  // 5.3
        if (k == kFieldCount) return;      // 5.4: nothing after a 2V field is examined

        // 5.5: the first of the fields that may still come whose tag letter matches.
        int f = 0;
        for (int candidate = k + 1; candidate <= kFieldCount; ++candidate) {
            if (token[0] == kFields[candidate - 1].tagLetter) {
                f = candidate;
                break;
            }
        }
        if (f == 0) {
            k = 0;
            segmentError();
            continue;
        }

        if (f <= 3) {
            // 6. A, B or Q: a refractive index.
            n = removeBlanks(token);
            k = f;
            if (card::at(token, 2) != '=') {
                segmentError();
            } else if (n > 12) {
                tooLongError(f);
            } else {
                store(f, 3, n);
                if (n > 11) {
                    unit.write(kLong);
                    result = 2;
                }
            }
        } else if (f == 4) {
            // 7. SIGN: the optic sign.
            n = removeBlanks(token);
            toUpperCase(std::span<char>(token).subspan(1, 3));
            k = 4;
            if (n < 6 || chars(1, 5) != "SIGN=") {
                segmentError();
            } else if (n > 8) {
                tooLongError(f);
            } else {
                store(f, 6, n);
                if (card::field(record, 31, 3) == "-  ") card::put(record, 31, 3, "$MI");
            }
        } else {
            // 8. 2V: the optic axial angle; its blanks are kept.
            classifyChar(token[1], kToUpper);
            k = 5;
            // A field longer than the characters kept has more than blanks beyond column 15.
            const bool moreThanBlanks = n > kTokenWidth || lastNonBlank(chars(16, kTokenWidth - 15)) != 0;
            if (n < 4 || chars(1, 3) != "2V=") {
                segmentError();
            } else if (n > 15 && moreThanBlanks) {
                tooLongError(f);
            } else {
                store(f, 4, std::min<int32_t>(n, kTokenWidth));
                return;
            }
        }
    }
}

void PHOPTI(Run& run, int cardNumber) {
    static constexpr fortio::Format kSecondCard = fortio::layout<"('  More than one optical data card found;','  only one is allowed.')">;
    DataSet& ds = run.ds;
    const std::string& card = ds.commentCardTexts[cardNumber];

    // 1. Only an "OP" card of a data-bank run is an optical data card.
    if (ds.control.IJOB != 1 || card::field(card, 68, 2) != "OP") return;
    ++ds.input.opticalCardCount;

    // 2. One per data set.
    if (ds.input.opticalCardCount > 1) {
        writeBanner(run.files.report, 1);
        run.files.report.write(kSecondCard);
        ++ds.warningCount;
        return;
    }

    // 3. Parse into a scratch card buffer: the optical record is not kept, and the stored comment
    // card stays as punched.
    std::string buffer = card;
    buffer.resize(card::kColumns, ' ');
    int32_t result = 0;
    PHOPTI(run, card::field(card, 1, 67), "TOVI", result, buffer);
    if (result != 0) ++ds.warningCount;
}

}  // namespace telworn

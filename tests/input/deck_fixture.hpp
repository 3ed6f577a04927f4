// Decks for the tests of the card reader: card images punched field by field, and a reader run.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/card.hpp"
#include "input/deck_reader.hpp"
#include "support/test_support.hpp"

namespace telworn::testing {

struct Punch {
    int column;
    std::string_view text;
};

// The first character of an ID is itself an editorial flag: "S" is one of the allowed ones.
inline constexpr std::string_view kTestId = "STEST01";

// A card of type `type` with the fields punched and the framing columns 72-79 given.
inline std::string punchFramed(char type, std::initializer_list<Punch> fields, std::string_view id, char system) {
    std::string c = card::blank();
    for (const Punch& p : fields) card::put(c, p.column, static_cast<int>(p.text.size()), p.text);
    card::put(c, 72, 7, id);
    card::put(c, 79, system);
    card::put(c, 80, type);
    return c;
}

// A card of the cubic test data set "STEST01".
inline std::string punch(char type, std::initializer_list<Punch> fields = {}) {
    return punchFramed(type, fields, kTestId, 'C');
}

// A card that leaves columns 72-79 blank (it inherits the data set's frame).
inline std::string punchBare(char type, std::initializer_list<Punch> fields = {}) {
    return punchFramed(type, fields, "       ", ' ');
}

// The cell card of the cubic test data set: a = 5.6402 (halite).
inline std::string cubicCell() { return punch('1', {{1, "  5.64020"}, {69, "N"}}); }

inline Control numericalRun() { return Control{}; }
inline Control zamDataBankRun() {
    Control c;
    c.IJOB = 1;
    c.IWHO = 2;
    return c;
}
inline Control qxDataBankRun() {
    Control c;
    c.IJOB = 1;
    c.IWHO = 1;
    return c;
}

// Reads `cards` as the deck of the run.
inline void readCards(TestRun& t, const std::vector<std::string>& cards, const Control& control = numericalRun()) {
    t.ds.control = control;
    t.run.files.data.openRecords(cards);
    readDeck(t.run);
}

// The report after the data set heading (the three records the cell card starts the data set with).
inline std::vector<std::string> afterHeading(const TestRun& t) {
    const auto& r = t.report();
    bool heading = r.size() >= 3 && r[1].rfind(std::string(15, ' ') + "***", 0) == 0;
    return std::vector<std::string>(r.begin() + (heading ? 3 : 0), r.end());
}

}  // namespace telworn::testing

// Formula cards as the card reader leaves them, the findings of the report, and the
// independent values of chem_oracle.py.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dataset/card.hpp"
#include "support/test_support.hpp"

namespace telworn::testing {

// A card image with `text` from column 1 and single characters at given columns.
inline std::string formulaCard(const std::string& text, std::map<int, char> columns = {}) {
    std::string image = card::blank();
    card::put(image, 1, static_cast<int>(text.size()), text);
    for (auto [column, c] : columns) card::put(image, column, c);
    return image;
}

// Regular formula cards 1..n, each with its column-68 and column-69 flags.
inline void punchRegular(DataSet& ds, const std::vector<std::string>& cards) {
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        ds.regularFormulaCards[n] = cards[i];
        ds.formulaFlags[n] = {card::at(cards[i], 68), card::at(cards[i], 69)};
    }
    ds.present('7') = true;
    ds.count('7') = static_cast<int32_t>(cards.size());
}

// An entered empirical formula: card 8 with "E" in column 69.
inline void punchEmpirical(DataSet& ds, const std::string& text, char flag = ' ') {
    ds.empiricalFormulaCard = formulaCard(text, {{68, flag}, {69, 'E'}});
    ds.empiricalFlag = flag;
    ds.mark('8');
}

// The first line of every finding: the record after each banner line.
inline std::vector<std::string> findings(const std::vector<std::string>& report) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i + 1 < report.size(); ++i)
        if (report[i] == " ** ERROR  >==>" || report[i] == " ** WARNING ==>") lines.push_back(report[i + 1]);
    return lines;
}

// The records of the report without the trailing blanks of each.
inline std::vector<std::string> trimmed(const std::vector<std::string>& report) {
    std::vector<std::string> lines;
    for (std::string r : report) {
        while (!r.empty() && r.back() == ' ') r.pop_back();
        lines.push_back(r);
    }
    return lines;
}

// Output lines of chem_oracle.py with the given arguments (each quoted for the shell). A
// missing python, periodictable or gemmi fails the calling test.
inline std::vector<std::string> oracle(const std::vector<std::string>& arguments) {
    std::string command = "/usr/bin/python3 " TELWORN_SOURCE_DIR "/tests/chem/chem_oracle.py";
    for (const std::string& a : arguments) command += " '" + a + "'";
    const CommandResult r = runCommand(command + " 2>&1");
    EXPECT_EQ(r.status, 0) << command << "\n" << r.out;
    if (r.status != 0) return {};
    return splitRecords(r.out);
}

// One line of the oracle's "formula" output: the mass and the count of each symbol.
struct OracleFormula {
    double mass = 0;
    std::map<std::string, double> counts;
};

inline OracleFormula parseOracleFormula(const std::string& line) {
    OracleFormula f;
    std::istringstream in(line);
    in >> f.mass;
    std::string pair;
    while (in >> pair) {
        const std::size_t eq = pair.find('=');
        f.counts[pair.substr(0, eq)] = std::stod(pair.substr(eq + 1));
    }
    return f;
}

}  // namespace telworn::testing

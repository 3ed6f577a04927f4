// A data set with a punched cell card, as the card reader leaves it, for the cell steps.
#pragma once

#include <cstdlib>
#include <string>

#include "dataset/card.hpp"
#include "support/test_support.hpp"

namespace telworn::testing {

// The six parameter fields of the cell card, each the text as punched ("" for blank).
struct PunchedCell {
    std::string a = "", b = "", c = "", alpha = "", beta = "", gamma = "";
};

// Punches the cell card (and the space-group symbol) and decodes it the way the card reader does:
// each field right-justified in its columns, its value read from the text.
inline void punchCell(DataSet& ds, char system, const PunchedCell& cell, const std::string& symbol = "") {
    static const int kFirst[6] = {1, 10, 19, 28, 36, 44}, kWidth[6] = {9, 9, 9, 8, 8, 8};
    const std::string* texts[6] = {&cell.a, &cell.b, &cell.c, &cell.alpha, &cell.beta, &cell.gamma};
    float* values[6] = {&ds.AI, &ds.BI, &ds.CI, &ds.ALPHI, &ds.BETI, &ds.GAMI};
    ds.crystalSystem = system;
    ds.dataSetId = "TST0001";
    card::put(ds.cellCardText, 72, 7, ds.dataSetId);
    card::put(ds.cellCardText, 79, system);
    card::put(ds.cellCardText, 80, '1');
    for (int i = 0; i < 6; ++i) {
        const std::string& t = *texts[i];
        *values[i] = t.empty() ? 0.0f : std::strtof(t.c_str(), nullptr);
        if (!t.empty()) card::put(ds.cellCardText, kFirst[i] + kWidth[i] - static_cast<int>(t.size()),
                                  static_cast<int>(t.size()), t);
    }
    ds.spaceGroupSymbol = symbol;
    ds.spaceGroupSymbol.resize(8, ' ');
}

// Punches one esd (1..6) on card 2 in the columns of its parameter.
inline void punchEsd(DataSet& ds, int i, const std::string& text) {
    static const int kFirst[7] = {0, 1, 10, 19, 28, 36, 44}, kWidth[7] = {0, 9, 9, 9, 8, 8, 8};
    card::put(ds.esdCardText, kFirst[i] + kWidth[i] - static_cast<int>(text.size()), static_cast<int>(text.size()),
              text);
    ds.cellEsd[i] = std::strtof(text.c_str(), nullptr);
}

}  // namespace telworn::testing

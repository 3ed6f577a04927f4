// A written CIF read back by gemmi's reader, as plain values: the export tests' view of it. Only
// this file of the tests includes gemmi's CIF headers (compiled as C++17 under clang 14).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace telworn::testing {

struct CifBlockRead {
    std::string name;
    // Each data name's values as written (quotes kept): one for a pair, a column for a loop.
    std::map<std::string, std::vector<std::string>> values;

    // The first value of a data name; null when the block lacks it.
    const std::string* find(const std::string& tag) const;
    // The first value of a data name without its quotes; empty when the block lacks it.
    std::string text(const std::string& tag) const;
};

// The blocks of a CIF's text, in order; throws when gemmi cannot read it.
std::vector<CifBlockRead> readCifBack(const std::string& cif);

}  // namespace telworn::testing

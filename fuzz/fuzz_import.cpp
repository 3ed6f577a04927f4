// The CIF import's fuzzing entry: any bytes as a CIF; a deck it writes must be printable card
// text that the whole run then evaluates to a normal end.
#include <exception>
#include <string>
#include <string_view>

#include "fuzz/fuzz_entries.hpp"
#include "import/cif_import.hpp"

namespace telworn::fuzz {

std::string cifImport(std::string_view bytes) {
    import::ImportResult r;
    try {
        r = import::importCif(bytes, "fuzz.cif", import::ImportOptions{});
    } catch (const std::exception& e) {
        return std::string("the import threw: ") + e.what();
    }
    if (r.status != 0 && r.status != 1) return "import status " + std::to_string(r.status);
    if (r.status == 1) return r.deck.empty() ? "" : "a deck written with status 1";
    for (const char c : r.deck)
        if (c != '\n' && (c < ' ' || c > '~')) return "a deck with a byte that is not printable";
    return wholeRunOnDeck(r.deck);
}

}  // namespace telworn::fuzz

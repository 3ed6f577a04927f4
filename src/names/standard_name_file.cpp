#include "names/standard_name_file.hpp"

#include <vector>

#include "fortio/format.hpp"

namespace telworn {

std::optional<StandardNameRecord> readStandardNameRecord(InputUnit& file) {
    static constexpr fortio::Format kRecord = fortio::layout<"(20A1,1X,A1,1X,A1,2X,A2,1X,A2,1X,A2,1X,A2)">;
    std::optional<std::string_view> line = file.next();
    if (!line) return std::nullopt;

    StandardNameRecord r;
    std::array<char, kNameWordLength> word{};
    std::vector<fortio::Target> targets;
    targets.reserve(kNameWordLength + 6);
    for (char& c : word) targets.push_back(&c);
    targets.push_back(&r.rarity);
    targets.push_back(&r.alloy);
    for (std::string& s : r.symbols) {
        s.assign(2, ' ');
        targets.push_back(&s);
    }
    // Character fields cannot fail to read; a short record reads as blanks.
    kRecord.read(*line, targets);
    r.word.assign(word.begin(), word.end());
    return r;
}

void skipStandardNamesBefore(InputUnit& file, std::string_view word) {
    while (std::optional<std::string_view> line = file.peek()) {
        // Most records differ from the word in their first character.
        if (!word.empty()) {
            const auto first = static_cast<unsigned char>(line->empty() ? ' ' : line->front());
            const auto wanted = static_cast<unsigned char>(word.front());
            if (first > wanted) return;
            if (first < wanted) {
                file.skip();
                continue;
            }
        }
        // The word as the layout reads it: 20 characters, blanks past the end of a short record.
        std::array<char, kNameWordLength> recordWord;
        recordWord.fill(' ');
        line->copy(recordWord.data(), kNameWordLength);
        if (!(word > std::string_view(recordWord.data(), recordWord.size()))) return;
        file.skip();
    }
}

}  // namespace telworn

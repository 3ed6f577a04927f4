#include "input/text_tokens.hpp"

#include <algorithm>

#include "run/char_utils.hpp"

namespace telworn {

void startTokens(TokenState& state, std::string_view text, std::string_view separators) {
    state.position = 1;
    state.separators.assign(separators.substr(0, TokenState::kMaxSeparators));
    state.text.assign(text);
}

void nextToken(TokenState& state, std::string& token, int32_t& length) {
    const std::string_view text = state.text;
    const int32_t end = static_cast<int32_t>(text.size());
    auto at = [&](int32_t i) { return text[static_cast<std::size_t>(i - 1)]; };
    auto isSeparator = [&](char c) { return state.separators.find(c) != std::string::npos; };
    // The field goes into the caller's fixed-length text: cut, or padded with blanks.
    auto assign = [&](int32_t first, int32_t count) {
        const std::size_t width = token.size();
        std::fill(token.begin(), token.end(), ' ');
        if (count > 0)
            text.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(count))
                .substr(0, width)
                .copy(token.data(), width);
    };

    int32_t i = std::max<int32_t>(state.position, 1);
    while (i <= end && at(i) == ' ') ++i;
    if (i > end) {
        state.position = end;
        length = -1;
        assign(1, 0);
        return;
    }
    const int32_t start = i;
    for (int32_t p = start; p <= end; ++p) {
        if (isSeparator(at(p))) {
            state.position = p + 1;
            length = p - start;
            assign(start, length);
            return;
        }
    }
    state.position = end + 1;
    length = end - start + 1;
    assign(start, length);
}

int32_t removeBlanks(std::span<char> text) {
    int32_t count = 0;
    for (char c : text)
        if (c != ' ') text[static_cast<std::size_t>(count++)] = c;
    std::fill(text.begin() + count, text.end(), ' ');
    return count;
}

void toUpperCase(std::span<char> text) {
    for (char& c : text) classifyChar(c, kToUpper);
}

}  // namespace telworn

#include "import/card_texts.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <utility>
#include <vector>

namespace telworn::import {

namespace {

// Words of a journal title, letters only, in lower case, without the short words that
// abbreviated titles leave out ("Journal of Applied Crystallography": "J. Appl. Crystallogr.").
std::vector<std::string> titleWords(std::string_view s) {
    static constexpr std::string_view kLeftOut[] = {"of", "the", "and", "fur", "fuer", "de", "la", "et", "fr"};
    std::vector<std::string> words;
    std::string w;
    auto flush = [&]() {
        if (!w.empty() && std::find(std::begin(kLeftOut), std::end(kLeftOut), w) == std::end(kLeftOut))
            words.push_back(w);
        w.clear();
    };
    for (char c : s) {
        if (std::isalpha(static_cast<unsigned char>(c))) w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else flush();
        if (c == ':') break;  // the subtitle of an abbreviated section name is not compared
    }
    flush();
    return words;
}

}  // namespace

bool sameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string nameText(const std::string& name, bool everyWord, Messages& messages, const char* tag) {
    std::string out;
    bool wordStart = true;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        char t = c;
        if (std::isalpha(u)) {
            if (wordStart && (everyWord || out.empty())) t = static_cast<char>(std::toupper(u));
            else if (everyWord) t = static_cast<char>(std::tolower(u));
        }
        out += t;
        wordStart = c == ' ' || c == '-' || c == '(';
    }
    if (out.size() > kTextColumns) {
        std::size_t cut = out.rfind(' ', kTextColumns);
        out = out.substr(0, cut == std::string::npos ? kTextColumns : cut);
        messages.add(tag, "longer than " + std::to_string(kTextColumns) + " columns, cut to \"" + out + "\"");
    }
    return out;
}

// Element symbols with their counts and parentheses are tokens of their own; a count of 1 is left
// out, trailing zeros of a decimal count dropped.
std::string formulaText(const std::string& formula, Messages& messages, const char* tag) {
    std::vector<std::string> tokens;
    auto tidyCount = [](std::string& t, std::size_t from) {
        std::string count = t.substr(from);
        if (count.find('.') != std::string::npos) {
            while (!count.empty() && count.back() == '0') count.pop_back();
            if (!count.empty() && count.back() == '.') count.pop_back();
        }
        if (count == "1") count.clear();
        t = t.substr(0, from) + count;
    };
    bool ok = true;
    for (std::size_t i = 0; i < formula.size() && ok;) {
        const unsigned char c = static_cast<unsigned char>(formula[i]);
        if (c == ' ') {
            ++i;
        } else if (c == '(') {
            tokens.emplace_back("(");
            ++i;
        } else if (std::isupper(c) || c == ')') {
            std::string t(1, formula[i++]);
            if (c != ')' && i < formula.size() && std::islower(static_cast<unsigned char>(formula[i]))) t += formula[i++];
            const std::size_t from = t.size();
            while (i < formula.size() && (std::isdigit(static_cast<unsigned char>(formula[i])) || formula[i] == '.'))
                t += formula[i++];
            tidyCount(t, from);
            tokens.push_back(t);
        } else {
            ok = false;
        }
    }
    std::string out;
    for (const std::string& t : tokens) out += (out.empty() ? "" : " ") + t;
    if (!ok || out.empty()) {
        messages.add(tag, "\"" + formula + "\" is not a formula of element symbols and counts");
        return {};
    }
    if (out.size() > kTextColumns) {
        messages.add(tag, "longer than " + std::to_string(kTextColumns) + " columns, left out");
        return {};
    }
    return out;
}

std::string journalCode(const Citation& c, std::string_view file) {
    std::vector<std::pair<std::string, std::string>> records;
    std::size_t start = 0;
    while (start < file.size()) {
        std::size_t end = file.find('\n', start);
        if (end == std::string_view::npos) end = file.size();
        std::string_view line = file.substr(start, end - start);
        if (line.size() >= 6) records.emplace_back(std::string(line.substr(0, 6)), std::string(line.substr(6)));
        start = end + 1;
    }
    // the codes the reference check knows without the file: the original reference on the ZAM
    // card, one still to be assigned, a book
    for (std::string_view special : {"000ZAM", "XXXXXX", "99BOOK"})
        if (sameLetters(special, c.coden)) return std::string(special);
    for (const auto& [code, title] : records)
        if (!c.coden.empty() && sameLetters(code, c.coden)) return code;
    const std::vector<std::string> journal = titleWords(c.journal);
    if (journal.empty()) return {};
    for (const auto& [code, title] : records) {
        const std::vector<std::string> abbreviated = titleWords(title);
        if (abbreviated.size() != journal.size()) continue;
        bool match = true;
        for (std::size_t i = 0; i < journal.size() && match; ++i)
            match = journal[i].compare(0, abbreviated[i].size(), abbreviated[i]) == 0;
        if (match) return code;
    }
    return {};
}

}  // namespace telworn::import

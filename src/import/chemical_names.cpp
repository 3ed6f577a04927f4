#include "import/chemical_names.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>

namespace telworn::import {

namespace {

// Element names by atomic number, the American spellings of the standard-name files.
constexpr std::string_view kElementNames[] = {
    /*  1*/ "Hydrogen", "Helium", "Lithium", "Beryllium", "Boron", "Carbon",
    /*  7*/ "Nitrogen", "Oxygen", "Fluorine", "Neon", "Sodium", "Magnesium",
    /* 13*/ "Aluminum", "Silicon", "Phosphorus", "Sulfur", "Chlorine", "Argon",
    /* 19*/ "Potassium", "Calcium", "Scandium", "Titanium", "Vanadium", "Chromium",
    /* 25*/ "Manganese", "Iron", "Cobalt", "Nickel", "Copper", "Zinc",
    /* 31*/ "Gallium", "Germanium", "Arsenic", "Selenium", "Bromine", "Krypton",
    /* 37*/ "Rubidium", "Strontium", "Yttrium", "Zirconium", "Niobium", "Molybdenum",
    /* 43*/ "Technetium", "Ruthenium", "Rhodium", "Palladium", "Silver", "Cadmium",
    /* 49*/ "Indium", "Tin", "Antimony", "Tellurium", "Iodine", "Xenon",
    /* 55*/ "Cesium", "Barium", "Lanthanum", "Cerium", "Praseodymium", "Neodymium",
    /* 61*/ "Promethium", "Samarium", "Europium", "Gadolinium", "Terbium", "Dysprosium",
    /* 67*/ "Holmium", "Erbium", "Thulium", "Ytterbium", "Lutetium", "Hafnium",
    /* 73*/ "Tantalum", "Tungsten", "Rhenium", "Osmium", "Iridium", "Platinum",
    /* 79*/ "Gold", "Mercury", "Thallium", "Lead", "Bismuth", "Polonium",
    /* 85*/ "Astatine", "Radon", "Francium", "Radium", "Actinium", "Thorium",
    /* 91*/ "Protactinium", "Uranium", "Neptunium", "Plutonium", "Americium", "Curium",
    /* 97*/ "Berkelium", "Californium", "Einsteinium", "Fermium", "Mendelevium", "Nobelium",
    /*103*/ "Lawrencium",
};
static_assert(std::size(kElementNames) == 103, "hydrogen to lawrencium");

bool isUpper(char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; }
bool isLower(char c) { return std::islower(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Greek letters of CIF markup: "\a" alpha ... "\w" omega.
constexpr std::pair<char, std::string_view> kGreek[] = {
    {'a', "alpha"}, {'b', "beta"},  {'g', "gamma"}, {'d', "delta"},   {'e', "epsilon"}, {'z', "zeta"},
    {'h', "eta"},   {'q', "theta"}, {'i', "iota"},  {'k', "kappa"},   {'l', "lambda"},  {'m', "mu"},
    {'n', "nu"},    {'x', "xi"},    {'o', "omicron"}, {'p', "pi"},    {'r', "rho"},     {'s', "sigma"},
    {'t', "tau"},   {'u', "upsilon"}, {'f', "phi"}, {'c', "chi"},     {'y', "psi"},     {'w', "omega"},
};

// The element symbols of the periodic table up to lawrencium, by atomic number.
constexpr std::string_view kSymbols[] = {
    "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",  "S",  "Cl", "Ar",
    "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr",
    "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe",
    "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf",
    "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",
    "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr",
};
static_assert(std::size(kSymbols) == 103, "hydrogen to lawrencium");

int atomicNumber(std::string_view symbol) {
    for (std::size_t i = 0; i < std::size(kSymbols); ++i)
        if (kSymbols[i] == symbol) return static_cast<int>(i) + 1;
    if (symbol == "D" || symbol == "T") return 1;  // deuterium, tritium
    return 0;
}

// The ZAM spelling of a word: a capital, then small letters (as the evaluation rewrites the card).
std::string zamWord(std::string_view w) {
    std::string out;
    for (char c : w)
        out += static_cast<char>(out.empty() ? std::toupper(static_cast<unsigned char>(c)) : std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

double countOf(const Composition& c, std::string_view symbol) {
    for (const auto& [s, n] : c)
        if (s == symbol) return n;
    return 0;
}

std::string_view elementName(int z) { return z >= 1 && z <= 103 ? kElementNames[z - 1] : std::string_view(); }

Composition compositionOf(std::string_view f) {
    // A stack of groups: "(" opens one, ")" with its count multiplies it into the one below.
    std::vector<Composition> stack(1);
    auto add = [](Composition& c, const std::string& s, double n) {
        for (auto& [t, m] : c)
            if (t == s) {
                m += n;
                return;
            }
        c.emplace_back(s, n);
    };
    auto count = [&](std::size_t& i) {
        std::size_t j = i;
        while (j < f.size() && (isDigit(f[j]) || f[j] == '.')) ++j;
        double n = 1;
        if (j > i) {
            auto [end, ec] = std::from_chars(f.data() + i, f.data() + j, n);
            if (ec != std::errc() || end != f.data() + j) n = -1;
        }
        i = j;
        return n;
    };
    for (std::size_t i = 0; i < f.size();) {
        const char c = f[i];
        if (c == ' ') {
            ++i;
        } else if (c == '(' || c == '[') {
            stack.emplace_back();
            ++i;
        } else if ((c == ')' || c == ']') && stack.size() > 1) {
            ++i;
            const double n = count(i);
            if (!(n >= 0)) return {};
            Composition inner = std::move(stack.back());
            stack.pop_back();
            for (const auto& [s, m] : inner) add(stack.back(), s, m * n);
        } else if (isUpper(c)) {
            std::string s(1, c);
            if (++i < f.size() && isLower(f[i])) s += f[i++];
            if (!atomicNumber(s)) return {};
            const double n = count(i);
            if (!(n >= 0)) return {};
            add(stack.back(), s, n);
        } else {
            return {};
        }
    }
    if (stack.size() != 1) return {};
    return stack.front();
}

std::string withoutMarkup(std::string_view in) {
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '<') {  // a tag: <i>, </sup>, <br/>
            const std::size_t end = in.find('>', i);
            if (end != std::string_view::npos && end - i <= 8) {
                i = end;
                continue;
            }
        }
        if (c == '^' || c == '~') continue;  // super- and subscript marks
        if (c == '\\' && i + 1 < in.size()) {
            const char n = in[i + 1];
            const auto greek = std::find_if(std::begin(kGreek), std::end(kGreek), [&](const auto& g) { return g.first == n; });
            if (greek != std::end(kGreek)) {
                out += greek->second;
                ++i;
                continue;
            }
            if (std::strchr("'\"`^~,;:=.%&<>", n)) {  // an accent or sign: the letter that follows is kept
                ++i;
                continue;
            }
        }
        out += c;
    }
    std::string single;
    for (char c : out)
        if (!(c == ' ' && (single.empty() || single.back() == ' '))) single += c;
    while (!single.empty() && single.back() == ' ') single.pop_back();
    return single;
}

StandardNames::StandardNames(std::string_view file) {
    std::size_t start = 0;
    while (start < file.size()) {
        std::size_t end = file.find('\n', start);
        if (end == std::string_view::npos) end = file.size();
        std::string line(file.substr(start, end - start));
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line.resize(37, ' ');
        std::string word = line.substr(0, 20);
        while (!word.empty() && word.back() == ' ') word.pop_back();
        if (word.empty()) continue;
        Word w{line[21], {}};
        for (int column : {27, 30, 33, 36}) {
            std::string s = line.substr(static_cast<std::size_t>(column - 1), 2);
            while (!s.empty() && s.back() == ' ') s.pop_back();
            if (s.empty()) break;
            w.symbols.push_back(s);
        }
        words_.emplace(word, std::move(w));
    }
}

std::string StandardNames::problem(const std::string& name, const Composition& composition) const {
    std::vector<std::string> words;
    std::string w;
    for (char c : name + " ") {
        if (c != ' ') {
            w += c;
        } else if (!w.empty()) {
            words.push_back(zamWord(w.substr(0, 20)));
            w.clear();
        }
    }
    if (words.empty()) return "no word";
    if (words.size() > 10) return "more than 10 words";
    std::vector<std::string> elements;
    bool relaxed = false;
    for (const std::string& word : words) {
        const auto it = words_.find(word);
        if (it == words_.end()) return "\"" + word + "\" is not a word of the standard-name file";
        relaxed = relaxed || it->second.rarity == '~';
        for (const std::string& s : it->second.symbols)
            if (std::find(elements.begin(), elements.end(), s) == elements.end()) elements.push_back(s);
    }
    if (!relaxed)
        for (const std::string& e : elements)
            if (countOf(composition, e) <= 0) return "the name implies " + e + ", which the formula lacks";
    for (const auto& [s, n] : composition)
        if (n >= 0.5 && std::find(elements.begin(), elements.end(), s) == elements.end())
            return "the formula's " + s + " is not in the name";
    return {};
}

std::string nameFromComposition(const Composition& composition, bool hydrate) {
    std::set<std::string> left;
    for (const auto& [s, n] : composition)
        if (n > 0) left.insert(s);
    if (left.empty()) return {};
    auto has = [&](const char* s) { return left.count(s) > 0; };
    static const std::set<std::string> kNonMetals = {"H", "He", "B", "C", "N", "O", "F", "Ne", "Si", "P", "S", "Cl", "Ar",
                                                     "As", "Se", "Br", "Kr", "Te", "I", "Xe", "Rn"};
    // the elements that form an oxoanion with oxygen, in the order in which, without any metal,
    // the first is the cation (boron phosphate)
    static constexpr std::pair<const char*, const char*> kOxoanions[] = {
        {"B", "Borate"},      {"Si", "Silicate"},  {"Ge", "Germanate"}, {"As", "Arsenate"}, {"P", "Phosphate"},
        {"C", "Carbonate"},   {"Se", "Selenate"},  {"Te", "Tellurate"}, {"S", "Sulfate"},   {"N", "Nitrate"},
        {"V", "Vanadate"},    {"Cr", "Chromate"},  {"Mo", "Molybdate"}, {"W", "Tungstate"},
    };
    std::vector<std::string> anions;
    const bool oxygen = has("O");
    bool ammonium = false;
    if (has("N") && has("H") && countOf(composition, "H") >= 3 * countOf(composition, "N")) {
        ammonium = true;
        anions.emplace_back("Ammonium");
    }
    auto metalOtherThan = [&](const std::string& former) {
        for (const std::string& s : left)
            if (s != former && !kNonMetals.count(s) &&
                std::none_of(std::begin(kOxoanions), std::end(kOxoanions), [&](const auto& o) { return s == o.first; }))
                return true;
        return ammonium;
    };
    std::vector<std::string> oxo;
    bool oxygenUsed = false;
    if (oxygen) {
        bool cationFound = metalOtherThan("");
        for (const auto& [s, word] : kOxoanions) {
            if (!has(s)) continue;
            if (!cationFound && !metalOtherThan(s)) {
                cationFound = true;  // the first former is the cation of the others
                continue;
            }
            if (std::string(s) == "N" && ammonium) continue;  // the nitrogen of the ammonium
            oxo.emplace_back(word);
            left.erase(s);
            oxygenUsed = true;
        }
    }
    std::vector<std::string> words = oxo;
    if (has("H") && !ammonium) {
        words.emplace_back(oxygen ? (hydrate ? "Hydrate" : "Hydroxide") : "Hydride");
        oxygenUsed = oxygenUsed || oxygen;
        left.erase("H");
    }
    if (ammonium) {
        left.erase("N");
        left.erase("H");
    }
    if (oxygen && !oxygenUsed) words.emplace_back("Oxide");
    left.erase("O");
    static constexpr std::pair<const char*, const char*> kHalides[] = {
        {"F", "Fluoride"}, {"Cl", "Chloride"}, {"Br", "Bromide"}, {"I", "Iodide"},
        {"S", "Sulfide"},  {"Se", "Selenide"}, {"Te", "Telluride"},
    };
    bool otherAnion = oxygen;
    for (const auto& [s, word] : kHalides)
        if (has(s) && (left.size() > 1 || !anions.empty() || !words.empty())) {
            words.emplace_back(word);
            left.erase(s);
            otherAnion = true;
        }
    // the -ide of the pnictogens, carbon, boron and silicon, in a compound with a metal and no other anion
    static constexpr std::pair<const char*, const char*> kIdes[] = {
        {"N", "Nitride"}, {"P", "Phosphide"}, {"As", "Arsenide"}, {"Sb", "Antimonide"},
        {"C", "Carbide"}, {"B", "Boride"},    {"Si", "Silicide"},
    };
    if (!otherAnion)
        for (const auto& [s, word] : kIdes)
            if (has(s) && metalOtherThan(s) && left.size() > 1) {
                words.emplace_back(word);
                left.erase(s);
            }
    std::vector<std::string> cations;
    for (const std::string& s : left) cations.emplace_back(elementName(atomicNumber(s)));
    std::sort(cations.begin(), cations.end());
    std::string name;
    for (const auto* list : {&anions, &cations, &words})
        for (const std::string& w : *list) name += (name.empty() ? "" : " ") + w;
    return name;
}

std::string mineralGroupFields(const std::string& mineral, std::string_view file) {
    std::string species;
    for (char c : mineral) {
        if (!std::isalpha(static_cast<unsigned char>(c)) && c != '-') break;
        species += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (species.empty()) return {};
    auto key = [](std::string name) {
        for (const char* tail : {" series", " group"})
            if (name.size() > std::strlen(tail) && name.compare(name.size() - std::strlen(tail), std::string::npos, tail) == 0)
                name.resize(name.size() - std::strlen(tail));
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name;
    };
    // records: group "(A3,3X,A20,1X,I2)", then its subgroups "(3X,A3,3X,A20)"
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < file.size();) {
        std::size_t end = file.find('\n', start);
        if (end == std::string_view::npos) end = file.size();
        std::string line(file.substr(start, end - start));
        line.resize(29, ' ');
        lines.push_back(line);
        start = end + 1;
    }
    auto trimmed = [](std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& g = lines[i];
        if (g[0] == ' ') continue;
        const std::string mnemonic = g.substr(0, 3), name = trimmed(g.substr(6, 20));
        int n = 0;
        const std::size_t digits = g.find_first_not_of(' ', 27);
        if (digits < 29) std::from_chars(g.data() + digits, g.data() + 29, n);
        if (n < 0 || i + static_cast<std::size_t>(n) >= lines.size()) n = 0;
        for (int k = 1; k <= n; ++k) {
            const std::string& s = lines[i + static_cast<std::size_t>(k)];
            if (key(trimmed(s.substr(9, 20))) == species) return "m" + mnemonic + "s" + s.substr(3, 3);
        }
        // the group's own name, or a part of a double name ("Corundum-hematite")
        std::vector<std::string> parts{key(name)};
        std::string part;
        for (char c : parts[0] + "-") {
            if (c != '-') {
                part += c;
            } else if (!part.empty()) {
                parts.push_back(part);
                part.clear();
            }
        }
        const bool named = std::find(parts.begin(), parts.end(), species) != parts.end();
        const bool undivided = n == 0 || (n == 1 && lines[i + 1].substr(3, 3) == "RST");
        if (named && undivided) return "m" + mnemonic;
        i += static_cast<std::size_t>(n);
    }
    return {};
}

}  // namespace telworn::import

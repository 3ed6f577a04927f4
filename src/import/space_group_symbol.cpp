#include "import/space_group_symbol.hpp"

#include <cctype>
#include <cstring>
#include <string_view>

#include "spacegroup/space_group_table.hpp"

namespace telworn::import {

namespace {

char systemOfNumber(int n) {
    if (n <= 2) return 'A';
    if (n <= 15) return 'M';
    if (n <= 74) return 'O';
    if (n <= 142) return 'T';
    if (n <= 194)
        return (n == 146 || n == 148 || n == 155 || n == 160 || n == 161 || n == 166 || n == 167) ? 'R' : 'H';
    return 'C';
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// A row's symbol spelled so that gemmi's name lookup reads it: monoclinic rows carry the unique
// axis in their segment, not in the symbol; cubic rows write the bar of -3 only after a -4.
std::string gemmiSpelling(const std::string& row, char system, bool cUnique) {
    if (system == 'M') {
        const std::string rest = row.substr(1);
        return row.substr(0, 1) + (cUnique ? " 1 1 " + rest : " 1 " + rest + " 1");
    }
    if (system != 'C') return row;
    std::string s;
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i > 0 && row[i] == '3' && std::isalpha(static_cast<unsigned char>(row[i - 1]))) s += '-';
        s += row[i];
    }
    return s;
}

// The first main row of the segments whose group is `group` in the same setting (the origin
// choice, which no table symbol shows, aside).
bool findRow(const gemmi::SpaceGroup& group, char system, bool cUnique, TableSymbol& out) {
    const SpaceGroupSegments segments = spaceGroupSegments(system, cUnique);
    const double alpha = group.ext == 'R' ? 60.0 : 90.0, gamma = group.ext == 'R' ? 60.0 : 120.0;
    for (int r = segments.main.first; r <= segments.main.last; ++r) {
        const SpaceGroupRow& row = spaceGroupTable.main[static_cast<std::size_t>(r - 1)];
        if (row.symbol == "XXXXXXXX") continue;
        const std::string symbol = trimmed(row.symbol);
        const gemmi::SpaceGroup* g = gemmi::find_spacegroup_by_name(gemmiSpelling(symbol, system, cUnique), alpha, gamma);
        if (g && g->number == group.number && std::strcmp(g->hm, group.hm) == 0) {
            out.symbol = symbol;
            out.cUnique = cUnique;
            return true;
        }
    }
    return false;
}

bool findRow(const gemmi::SpaceGroup& group, TableSymbol& out) {
    out.system = systemOfNumber(group.number);
    out.rhombohedralAxes = group.ext == 'R';
    if (findRow(group, out.system, false, out)) return true;
    return out.system == 'M' && findRow(group, out.system, true, out);
}

// "Pm3m" as "Pm-3m": the bar of a cubic 3 that follows a mirror or glide letter (older files and
// tables left it out; no trigonal symbol has a 3 after such a letter).
std::string cubicBar(const std::string& s) {
    std::string out;
    char previous = 0;
    for (char c : s) {
        if (c == '3' && previous && std::strchr("mnabcdeMNABCDE", previous) && (out.empty() || out.back() != '-')) out += '-';
        out += c;
        if (c != ' ') previous = c;
    }
    return out;
}

const gemmi::SpaceGroup* lookUp(const std::string& s, double alpha, double gamma) {
    if (const gemmi::SpaceGroup* g = gemmi::find_spacegroup_by_name(s, alpha, gamma)) return g;
    const std::string barred = cubicBar(s);
    return barred == s ? nullptr : gemmi::find_spacegroup_by_name(barred, alpha, gamma);
}

}  // namespace

const gemmi::SpaceGroup* groupOfSymbol(const std::string& symbol, double alpha, double gamma, std::string& note) {
    note.clear();
    // single blanks, none at either end; "_" marks a subscript ("P 2_1/n")
    std::string s;
    for (char c : symbol) {
        if (c == '_') continue;
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!s.empty() && s.back() != ' ') s += ' ';
        } else {
            s += c;
        }
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (s.empty()) return nullptr;
    // The suffix: after a colon, or a last letter H, R, S or Z (no symbol of a group ends with one).
    std::string base = s, suffix;
    if (const std::size_t colon = s.find(':'); colon != std::string::npos) {
        base = s.substr(0, colon);
        for (char c : s.substr(colon + 1))
            if (c != ' ') suffix += c;
    } else if (s.size() > 2 && std::strchr("HRSZhrsz", s.back())) {
        suffix = s.substr(s.size() - 1);
        base = s.substr(0, s.size() - 1);
    }
    while (!base.empty() && base.back() == ' ') base.pop_back();
    if (suffix.empty()) return lookUp(s, alpha, gamma);
    char ext = 0;
    switch (std::toupper(static_cast<unsigned char>(suffix[0]))) {
    case 'H': ext = 'H'; break;
    case 'R': ext = 'R'; break;
    case 'S':
    case '1': ext = '1'; break;
    case 'Z':
    case '2': ext = '2'; break;
    default: break;
    }
    if (ext && suffix.size() == 1)
        if (const gemmi::SpaceGroup* g = lookUp(base + ":" + ext, alpha, gamma)) return g;
    const gemmi::SpaceGroup* g = lookUp(base, alpha, gamma);
    if (g) note = "the suffix \"" + suffix + "\" names no setting of " + g->xhm() + ", taken as " + g->xhm();
    return g;
}

TableSymbol tableSymbol(const gemmi::GroupOps& ops, const gemmi::SpaceGroup* group) {
    TableSymbol out;
    if (group && findRow(*group, out)) return out;
    // Not a setting of the table: a centred cell of a primitive group (C-1 of the feldspars) is
    // written as the primitive group's row with the centring letter.
    const char centring = ops.find_centering();
    if (centring == 0 || std::strchr("ABCIF", centring) == nullptr) return out;
    gemmi::GroupOps primitive = ops;
    primitive.cen_ops = {{0, 0, 0}};
    const gemmi::SpaceGroup* p = gemmi::find_spacegroup_by_ops(primitive);
    TableSymbol centred;
    if (!p || !findRow(*p, centred)) return out;
    centred.symbol[0] = centring;
    return centred;
}

}  // namespace telworn::import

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
    std::string s = row;
    if (system == 'C')
        for (std::size_t i = 1; i < s.size(); ++i)
            if (s[i] == '3' && std::isalpha(static_cast<unsigned char>(s[i - 1]))) s.insert(i++, "-");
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

}  // namespace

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

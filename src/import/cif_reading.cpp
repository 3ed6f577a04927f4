#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>

#include <gemmi/cif.hpp>
#include <gemmi/cifdoc.hpp>
#include <gemmi/it92.hpp>
#include <gemmi/smcif.hpp>

#include "import/import_data.hpp"

namespace telworn::import {

namespace cif = gemmi::cif;

namespace {

// DDLm (CIF 2.0) names carry a dot between category and attribute ("_cell.length_a"); the
// reading below uses the CIF 1.1 spelling, to which every dotted name is rewritten first.
void undotNames(cif::Block& block) {
    auto undot = [](std::string& tag) { std::replace(tag.begin(), tag.end(), '.', '_'); };
    for (cif::Item& item : block.items) {
        if (item.type == cif::ItemType::Pair) undot(item.pair[0]);
        else if (item.type == cif::ItemType::Loop)
            for (std::string& tag : item.loop.tags) undot(tag);
    }
}

// The first value of a name, whether it stands alone or in a loop; null when absent.
const std::string* firstValue(cif::Block& block, const std::string& tag) {
    if (const std::string* v = block.find_value(tag)) return v;
    cif::Column c = block.find_values(tag);
    if (c && c.length() > 0) return &c[0];
    return nullptr;
}

const std::string* firstOf(cif::Block& block, std::initializer_list<const char*> tags, std::string& which) {
    for (const char* t : tags)
        if (const std::string* v = firstValue(block, t)) {
            which = t;
            return v;
        }
    which = *tags.begin();
    return nullptr;
}

// A text value on one line, single blanks, in the printable ASCII that cards hold (other bytes,
// a UTF-8 letter of a CIF 2.0 name among them, are left out).
std::string text(const std::string* raw) {
    if (!raw || cif::is_null(*raw)) return {};
    std::string out;
    for (char c : cif::as_string(*raw)) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x7F || (u < 0x20 && c != '\n' && c != '\r' && c != '\t')) continue;
        if (u < 0x20) c = ' ';
        if (!(c == ' ' && (out.empty() || out.back() == ' '))) out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// A number named `tag`: absent is silent, malformed is reported.
Measured number(cif::Block& block, std::initializer_list<const char*> tags, Messages& messages) {
    std::string tag;
    Measured m;
    const std::string* raw = firstOf(block, tags, tag);
    if (!raw || cif::is_null(*raw)) return m;
    if (!parseMeasured(cif::as_string(*raw), m)) messages.add(tag, "\"" + cif::as_string(*raw) + "\" is not a number");
    return m;
}

void readCell(cif::Block& block, ImportData& data, Messages& messages) {
    static const char* const kEdges[3] = {"_cell_length_a", "_cell_length_b", "_cell_length_c"};
    static const char* const kAngles[3] = {"_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
    bool ok = true;
    for (int i = 0; i < 6; ++i) {
        const char* tag = i < 3 ? kEdges[i] : kAngles[i - 3];
        const std::string* raw = firstValue(block, tag);
        Measured& m = data.cell[static_cast<std::size_t>(i)];
        if (!raw || cif::is_null(*raw)) {
            if (i < 3) {
                messages.add(tag, "missing");
                ok = false;
            } else {
                messages.add(tag, "missing, taken as 90");
                m = {90.0, 0.0, true};
            }
            continue;
        }
        bool sane = parseMeasured(cif::as_string(*raw), m) &&
                    (i < 3 ? m.value > 0 && m.value < 1000 : m.value > 0 && m.value < 180);
        if (!sane) {
            messages.add(tag, "\"" + cif::as_string(*raw) + "\" is not a cell " + (i < 3 ? "edge" : "angle"));
            ok = false;
            m = {};
        }
    }
    data.hasCell = ok;
}

// One operation of a symmetry list, refused unless it is a crystallographic one: rotation entries
// that are whole numbers of at most 2, a determinant of +1 or -1, and no number so long that
// combining operations would overflow.
gemmi::Op checkedOperation(const std::string& triplet) {
    int digits = 0;
    for (char c : triplet) {
        digits = std::isdigit(static_cast<unsigned char>(c)) ? digits + 1 : 0;
        if (digits > 4) throw std::runtime_error("a number too long in \"" + triplet + "\"");
    }
    gemmi::Op op = gemmi::parse_triplet(triplet);
    constexpr int den = gemmi::Op::DEN;
    for (const auto& row : op.rot)
        for (int v : row)
            if (v % den != 0 || v > 2 * den || v < -2 * den)
                throw std::runtime_error("\"" + triplet + "\" is not a crystallographic operation");
    if (std::abs(op.det_rot()) != den * den * den)
        throw std::runtime_error("\"" + triplet + "\" is not a crystallographic operation");
    return op.wrap();
}

// A Hall symbol for comparison: single blanks, upper case.
std::string hallKey(const std::string& symbol) {
    std::string key;
    for (const char c : symbol) {
        if (c == ' ' || c == '_') {
            if (!key.empty() && key.back() != ' ') key += ' ';
        } else {
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    while (!key.empty() && key.back() == ' ') key.pop_back();
    return key;
}

// The space group from what the CIF gives, in this order: the list of operations, the Hall
// symbol, the Hermann-Mauguin symbol, the number.
void readSpaceGroup(cif::Block& block, ImportData& data, Messages& messages) {
    const double alpha = data.cell[3].value, gamma = data.cell[5].value;
    std::string tag;
    for (const char* t : {"_space_group_symop_operation_xyz", "_symmetry_equiv_pos_as_xyz"}) {
        cif::Column c = block.find_values(t);
        if (!c || c.length() == 0) continue;
        std::vector<gemmi::Op> ops;
        try {
            if (c.length() > 192) throw std::runtime_error("more operations than a space group has");
            for (const std::string& v : c) ops.push_back(checkedOperation(cif::as_string(v)));
            if (std::find(ops.begin(), ops.end(), gemmi::Op::identity()) == ops.end())
                throw std::runtime_error("no identity x,y,z");
            // the identity first, as the group's operations begin
            std::iter_swap(ops.begin(), std::find(ops.begin(), ops.end(), gemmi::Op::identity()));
            data.ops = gemmi::split_centering_vectors(ops);
            data.ops.add_missing_elements();
            if (data.ops.order() > 192) throw std::runtime_error("more operations than a space group has");
            data.group = gemmi::find_spacegroup_by_ops(data.ops);
            data.hasGroup = true;
            return;
        } catch (const std::exception& e) {
            messages.add(t, std::string("operations not understood (") + e.what() + ")");
        }
    }
    const std::string* raw = firstOf(block, {"_space_group_name_Hall", "_symmetry_space_group_name_Hall"}, tag);
    if (raw && !cif::is_null(*raw)) {
        // gemmi's Hall parser indexes out of bounds on some malformed symbols, so the symbol is
        // looked up among the Hall symbols of gemmi's table (blanks and letter case aside).
        const std::string hall = hallKey(cif::as_string(*raw));
        for (const gemmi::SpaceGroup& sg : gemmi::spacegroup_tables::main)
            if (hallKey(sg.hall) == hall) {
                data.group = &sg;
                data.ops = sg.operations();
                data.hasGroup = true;
                return;
            }
        messages.add(tag, "Hall symbol \"" + cif::as_string(*raw) + "\" not understood");
    }
    raw = firstOf(block, {"_space_group_name_H-M_alt", "_symmetry_space_group_name_H-M", "_space_group_name_H-M_ref"}, tag);
    if (raw && !cif::is_null(*raw)) {
        if (const gemmi::SpaceGroup* sg = gemmi::find_spacegroup_by_name(cif::as_string(*raw), alpha, gamma)) {
            data.group = sg;
            data.ops = sg->operations();
            data.hasGroup = true;
            return;
        }
        messages.add(tag, "unknown space group \"" + cif::as_string(*raw) + "\"");
    }
    raw = firstOf(block, {"_space_group_IT_number", "_symmetry_Int_Tables_number"}, tag);
    if (raw && !cif::is_null(*raw)) {
        Measured n;
        if (parseMeasured(cif::as_string(*raw), n) && n.value >= 1 && n.value <= 230 && n.value == std::floor(n.value)) {
            const gemmi::SpaceGroup* sg = gemmi::find_spacegroup_by_number(static_cast<int>(n.value));
            // The rhombohedral groups come on hexagonal axes first, on rhombohedral axes next.
            if (sg && sg->ext == 'H' && gamma < 1.125 * alpha) ++sg;
            if (sg) {
                data.group = sg;
                data.ops = sg->operations();
                data.hasGroup = true;
                return;
            }
        }
        messages.add(tag, "\"" + cif::as_string(*raw) + "\" is not a space-group number");
    }
    if (!data.hasGroup) messages.add("_space_group_name_H-M_alt", "no space group given");
}

void readSites(cif::Block& block, ImportData& data, Messages& messages) {
    if (!block.find_values("_atom_site_label")) return;
    // The disorder group is read as an int without a check of its length (an overflow); this
    // import does not use it, so a value that is not a short integer is made unknown first.
    for (const char* tag : {"_atom_site_disorder_group", "_atom_site.disorder_group"}) {
        cif::Column column = block.find_values(tag);
        for (std::string& v : column) {
            std::size_t digits = 0;
            for (char c : v) digits += c >= '0' && c <= '9';
            if (digits > 6) v = ".";
        }
    }
    gemmi::SmallStructure small;
    try {
        small = gemmi::make_small_structure_from_block(block);
    } catch (const std::exception& e) {
        messages.add("_atom_site_label", std::string("atom sites not read (") + e.what() + ")");
        return;
    }
    for (gemmi::SmallStructure::Site& s : small.sites) {
        if (!std::isfinite(s.fract.x) || !std::isfinite(s.fract.y) || !std::isfinite(s.fract.z)) {
            messages.add("_atom_site_fract_x", "site " + s.label + " has no position, left out");
            continue;
        }
        if (s.element == gemmi::El::X || !gemmi::IT92<double>::has(s.element.elem)) {
            messages.add("_atom_site_type_symbol", "site " + s.label + " is of no element with an X-ray form factor, left out");
            continue;
        }
        if (!std::isfinite(s.occ) || s.occ < 0) {
            messages.add("_atom_site_occupancy", "site " + s.label + ": occupancy taken as 1");
            s.occ = 1.0;
        }
        if (!std::isfinite(s.u_iso) || s.u_iso < 0) {
            messages.add("_atom_site_U_iso_or_equiv", "site " + s.label + ": displacement taken as 0");
            s.u_iso = 0.0;
        }
        data.sites.push_back(s);
    }
    if (data.sites.empty()) messages.add("_atom_site_label", "no usable atom site");
}

void readPeaks(cif::Block& block, ImportData& data, Messages& messages) {
    std::string positionTag;
    bool isD = false;
    for (const char* t : {"_pd_peak_d_spacing", "_pd_peak_2theta_centroid", "_pd_peak_2theta"})
        if (block.find_values(t)) {
            positionTag = t;
            isD = std::strcmp(t, "_pd_peak_d_spacing") == 0;
            break;
        }
    if (positionTag.empty()) return;
    cif::Table peaks = block.find({positionTag, "?_pd_peak_intensity", "?_pd_peak_pk_height", "?_pd_peak_id"});
    if (!peaks.ok() || peaks.length() == 0) {
        messages.add(positionTag, "peak list is empty");
        return;
    }
    // Indices come from the reflection list that names the peak of each reflection.
    std::map<std::string, std::array<int, 3>> indicesOfPeak;
    cif::Table refl = block.find({"_refln_peak_id", "_refln_index_h", "_refln_index_k", "_refln_index_l"});
    if (refl.ok())
        for (auto row : refl) {
            Measured h, k, l;
            if (parseMeasured(row.str(1), h) && parseMeasured(row.str(2), k) && parseMeasured(row.str(3), l) &&
                !indicesOfPeak.count(row.str(0)))
                indicesOfPeak[row.str(0)] = {static_cast<int>(std::lround(h.value)), static_cast<int>(std::lround(k.value)),
                                             static_cast<int>(std::lround(l.value))};
        }
    if (!isD && data.wavelength <= 0)
        messages.add("_diffrn_radiation_wavelength", "missing; peaks in 2-theta converted with the chosen radiation");
    for (auto row : peaks) {
        Measured pos, intensity;
        if (!parseMeasured(row.str(0), pos) || pos.value <= 0) {
            messages.add(positionTag, "\"" + row.str(0) + "\" is not a peak position, peak left out");
            continue;
        }
        int column = row.has2(1) ? 1 : row.has2(2) ? 2 : -1;
        if (column < 0 || !parseMeasured(row.str(column), intensity)) {
            messages.add("_pd_peak_intensity", "peak at " + row.str(0) + " has no intensity, left out");
            continue;
        }
        PeakLine p;
        if (isD) p.d = pos.value;
        else p.twoTheta = pos.value;
        p.intensity = intensity.value;
        if (row.has2(3)) {
            auto it = indicesOfPeak.find(row.str(3));
            if (it != indicesOfPeak.end()) {
                p.h = it->second[0];
                p.k = it->second[1];
                p.l = it->second[2];
            }
        }
        data.peaks.push_back(p);
    }
}

void readCitation(cif::Block& block, ImportData& data) {
    Citation& c = data.citation;
    std::string tag;
    c.coden = text(firstOf(block, {"_journal_coden_ASTM"}, tag));
    c.journal = text(firstOf(block, {"_journal_name_full", "_journal_name_abbrev"}, tag));
    c.volume = text(firstOf(block, {"_journal_volume"}, tag));
    c.firstPage = text(firstOf(block, {"_journal_page_first", "_journal_article_reference"}, tag));
    c.year = text(firstOf(block, {"_journal_year"}, tag));
    for (const char* t : {"_publ_author_name", "_citation_author_name"}) {
        cif::Column names = block.find_values(t);
        if (!names) continue;
        for (const std::string& v : names)
            if (!cif::is_null(v)) c.authors.push_back(text(&v));
        break;
    }
}

}  // namespace

bool parseMeasured(std::string_view s, Measured& m) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (s.empty() || s == "?" || s == ".") return false;
    std::string_view mantissa = s, uncertainty;
    if (std::size_t open = s.find('('); open != std::string_view::npos) {
        if (s.back() != ')' || open + 2 > s.size() - 1) return false;
        mantissa = s.substr(0, open);
        uncertainty = s.substr(open + 1, s.size() - open - 2);
    }
    if (!mantissa.empty() && mantissa.front() == '+') mantissa.remove_prefix(1);
    double value = 0;
    auto [end, ec] = std::from_chars(mantissa.data(), mantissa.data() + mantissa.size(), value);
    if (ec != std::errc() || end != mantissa.data() + mantissa.size() || !std::isfinite(value)) return false;
    double esd = 0;
    if (!uncertainty.empty()) {
        long long digits = 0;
        auto [e2, ec2] = std::from_chars(uncertainty.data(), uncertainty.data() + uncertainty.size(), digits);
        if (ec2 != std::errc() || e2 != uncertainty.data() + uncertainty.size() || digits < 0) return false;
        // The uncertainty counts units of the last decimal of the mantissa (its exponent included).
        int decimals = 0, exponent = 0;
        std::size_t point = mantissa.find('.');
        std::size_t e = mantissa.find_first_of("eE");
        if (point != std::string_view::npos)
            decimals = static_cast<int>((e == std::string_view::npos ? mantissa.size() : e) - point - 1);
        if (e != std::string_view::npos) std::from_chars(mantissa.data() + e + 1 + (mantissa[e + 1] == '+'), mantissa.data() + mantissa.size(), exponent);
        esd = static_cast<double>(digits) * std::pow(10.0, exponent - decimals);
    }
    m = {value, esd, true};
    return true;
}

bool readCif(std::string_view cifText, ImportData& data, Messages& messages) {
    cif::Document doc;
    try {
        doc = cif::read_memory(cifText.data(), cifText.size(), "CIF");
    } catch (const std::exception& e) {
        std::string what = e.what();
        messages.add("(file)", "not a CIF: " + what.substr(0, 200));
        return false;
    }
    if (doc.blocks.empty()) {
        messages.add("(file)", "no data block");
        return false;
    }
    for (cif::Block& b : doc.blocks) undotNames(b);
    // The structure is the first block with a cell or a peak list; a "global" block before it
    // often holds the names and the citation, which are looked for there as well.
    cif::Block* found = &doc.blocks.front();
    for (cif::Block& b : doc.blocks)
        if (firstValue(b, "_cell_length_a") || b.find_values("_pd_peak_d_spacing") ||
            b.find_values("_pd_peak_2theta_centroid") || b.find_values("_pd_peak_2theta")) {
            found = &b;
            break;
        }
    cif::Block& block = *found;
    data.blockName = block.name;
    Measured w = number(block, {"_diffrn_radiation_wavelength", "_pd_proc_wavelength"}, messages);
    if (w.present && w.value > 0) data.wavelength = w.value;
    readCell(block, data, messages);
    readSpaceGroup(block, data, messages);
    readSites(block, data, messages);
    readPeaks(block, data, messages);
    data.z = number(block, {"_cell_formula_units_Z"}, messages);
    data.measuredDensity = number(block, {"_exptl_crystal_density_meas"}, messages);
    data.diffrnDensity = number(block, {"_exptl_crystal_density_diffrn"}, messages);
    std::string tag;
    auto anyBlock = [&](const char* name) {
        std::string v = text(firstOf(block, {name}, tag));
        for (cif::Block& b : doc.blocks)
            if (v.empty()) v = text(firstOf(b, {name}, tag));
        return v;
    };
    data.systematicName = anyBlock("_chemical_name_systematic");
    data.mineralName = anyBlock("_chemical_name_mineral");
    data.formula = anyBlock("_chemical_formula_sum");
    data.structuralFormula = anyBlock("_chemical_formula_structural");
    readCitation(block, data);
    for (cif::Block& b : doc.blocks)
        if (data.citation.journal.empty() && data.citation.authors.empty()) readCitation(b, data);
    return true;
}

}  // namespace telworn::import

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>
#include <set>

#include <gemmi/cif.hpp>
#include <gemmi/cifdoc.hpp>
#include <gemmi/it92.hpp>
#include <gemmi/smcif.hpp>

#include "import/import_data.hpp"
#include "import/space_group_symbol.hpp"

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
    // "?" (unknown) and "." (inapplicable), quoted or in a text field too, are no text
    if (out == "?" || out == ".") return {};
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
gemmi::Op checkedOperation(const std::string& written) {
    // Decimal translations ("0.5-x", "x+0.3333") as the fractions they round (in 24ths, the
    // denominator of gemmi's operations).
    std::string triplet;
    for (std::size_t i = 0; i < written.size();) {
        if (std::isdigit(static_cast<unsigned char>(written[i])) || written[i] == '.') {
            std::size_t j = i;
            while (j < written.size() && (std::isdigit(static_cast<unsigned char>(written[j])) || written[j] == '.')) ++j;
            const std::string number = written.substr(i, j - i);
            if (number.find('.') != std::string::npos && number.size() <= 8) {
                const double v = std::atof(number.c_str()) * 24;
                if (std::abs(v - std::round(v)) < 0.05) {  // 0.3333 is 8/24, 0.33 is no fraction
                    triplet += std::to_string(static_cast<int>(std::round(v))) + "/24";
                    i = j;
                    continue;
                }
            }
            triplet += number;
            i = j;
            continue;
        }
        triplet += written[i++];
    }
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
        data.groupGiven = true;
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
        data.groupGiven = true;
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
    if (raw && !text(raw).empty()) {
        data.groupGiven = true;
        std::string note;
        if (const gemmi::SpaceGroup* sg = groupOfSymbol(text(raw), alpha, gamma, note)) {
            if (!note.empty()) messages.add(tag, note);
            data.group = sg;
            data.ops = sg->operations();
            data.hasGroup = true;
            return;
        }
        messages.add(tag, "unknown space group \"" + text(raw) + "\"");
    }
    raw = firstOf(block, {"_space_group_IT_number", "_symmetry_Int_Tables_number"}, tag);
    if (raw && !cif::is_null(*raw)) {
        data.groupGiven = true;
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

// The heavy atom of a pseudo-atom that a label or type symbol names (hydroxyl "OH", water "Wat",
// "HOH", "H2O"), when it names one.
const char* pseudoAtom(const std::string& symbol) {
    std::string letters;
    for (char c : symbol) {
        if (!std::isalpha(static_cast<unsigned char>(c)) && !(letters == "H" && c == '2')) break;
        letters += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    for (const char* p : {"OH", "WAT", "HOH", "H2O"})
        if (letters == p) return "O";
    return nullptr;
}

// The element of a label: its first two letters when they are an element's symbol, else its first.
gemmi::Element elementOfLabel(const std::string& label) {
    if (label.empty() || !std::isalpha(static_cast<unsigned char>(label[0]))) return gemmi::Element(gemmi::El::X);
    if (label.size() > 1 && std::isalpha(static_cast<unsigned char>(label[1]))) {
        const char two[3] = {static_cast<char>(std::toupper(static_cast<unsigned char>(label[0]))),
                             static_cast<char>(std::tolower(static_cast<unsigned char>(label[1]))), 0};
        const gemmi::El el = gemmi::find_element(two);
        if (el != gemmi::El::X) return gemmi::Element(el);
    }
    const char one[2] = {static_cast<char>(std::toupper(static_cast<unsigned char>(label[0]))), 0};
    return gemmi::Element(gemmi::find_element(one));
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
    // Without type symbols the label names the element (the CIF convention: "Oa1oo" O, "Si3" Si,
    // "Ca2b" Ca), as it does for a site whose type symbol is unknown.
    cif::Column types = block.find_values("_atom_site_type_symbol");
    data.typeSymbols = static_cast<bool>(types);
    if (!data.typeSymbols) messages.add("_atom_site_type_symbol", "missing: each site's element taken from its label");
    for (gemmi::SmallStructure::Site& s : small.sites) {
        const bool typed = data.typeSymbols && !cif::is_null(s.type_symbol) && !s.type_symbol.empty();
        const std::string& symbol = typed ? s.type_symbol : s.label;
        if (const char* heavy = pseudoAtom(symbol)) {
            messages.add(typed ? "_atom_site_type_symbol" : "_atom_site_label",
                         "site " + s.label + ": pseudo-atom \"" + symbol + "\" taken as " + heavy + ", its hydrogen left out");
            s.element = gemmi::Element(heavy);
        } else if (!typed || s.element == gemmi::El::X) {
            s.element = elementOfLabel(symbol);
        }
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
    const char* peakOfReflection = block.find_values("_refln_peak_id") ? "_refln_peak_id" : "_pd_refln_peak_id";
    cif::Table refl = block.find({peakOfReflection, "_refln_index_h", "_refln_index_k", "_refln_index_l"});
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
    // the journal items, else the first row of the citation loop (the primary one, as a rule)
    c.coden = text(firstOf(block, {"_journal_coden_ASTM", "_citation_journal_id_ASTM", "_citation_journal_coden_ASTM"}, tag));
    c.journal = text(firstOf(block, {"_journal_name_full", "_journal_name_abbrev", "_citation_journal_full",
                                     "_citation_journal_abbrev"}, tag));
    c.volume = text(firstOf(block, {"_journal_volume", "_citation_journal_volume"}, tag));
    c.firstPage = text(firstOf(block, {"_journal_page_first", "_journal_article_reference", "_citation_page_first"}, tag));
    c.year = text(firstOf(block, {"_journal_year", "_citation_year"}, tag));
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

namespace {

// Faults that every CIF reader passes over, mended before the text is parsed, each reported:
// control characters (a form feed, a NUL) read as blanks, the lists and tables of CIF 2.0 read
// as one text value each (this reader needs no list), a missing final newline.
std::string mended(std::string_view in, Messages& messages) {
    std::string out(in);
    std::size_t controls = 0, line = 1, firstLine = 0;
    for (char& c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\n') ++line;
        if ((u < 0x20 && c != '\t' && c != '\n' && c != '\r') || u == 0x7F) {
            c = ' ';
            if (!controls++) firstLine = line;
        }
    }
    if (controls)
        messages.add("(file)", std::to_string(controls) + " control character(s) (a form feed, a NUL), the first on line " +
                                   std::to_string(firstLine) + ", read as blanks");
    if (!out.empty() && out.back() != '\n' && out.back() != '\r') {
        messages.add("(file)", "no newline at the end of the last line");
        out += '\n';
    }
    if (out.rfind("#\\#CIF_2.0", 0) != 0) return out;
    // CIF 2.0: a value "[...]" or "{...}" (nested, over several lines) becomes one quoted value.
    std::string result;
    std::size_t lists = 0;
    bool lineStart = true;
    for (std::size_t i = 0; i < out.size();) {
        const char c = out[i];
        if (lineStart && c == ';') {  // a text field, to the line that starts with ";"
            std::size_t end = out.find("\n;", i + 1);
            end = end == std::string::npos ? out.size() : end + 2;
            result.append(out, i, end - i);
            i = end;
            lineStart = false;
            continue;
        }
        lineStart = c == '\n';
        if (c == '#') {  // a comment, to the end of the line
            std::size_t end = out.find('\n', i);
            if (end == std::string::npos) end = out.size();
            result.append(out, i, end - i);
            i = end;
            continue;
        }
        if ((c == '\'' || c == '"') && (i == 0 || std::isspace(static_cast<unsigned char>(out[i - 1])))) {
            std::size_t end = out.find(c, i + 1);
            while (end != std::string::npos && end + 1 < out.size() && !std::isspace(static_cast<unsigned char>(out[end + 1])))
                end = out.find(c, end + 1);
            end = end == std::string::npos ? out.size() : end + 1;
            result.append(out, i, end - i);
            i = end;
            continue;
        }
        if ((c == '[' || c == '{') && (i == 0 || std::isspace(static_cast<unsigned char>(out[i - 1])))) {
            constexpr std::size_t kLongestList = 1000;  // characters; no list this reader meets is longer
            int depth = 0;
            std::size_t j = i;
            char quote = 0;
            for (; j < out.size() && j - i < kLongestList; ++j) {
                const char d = out[j];
                if (quote) {
                    if (d == quote) quote = 0;
                } else if (d == '\'' || d == '"') {
                    quote = d;
                } else if (d == '[' || d == '{') {
                    ++depth;
                } else if ((d == ']' || d == '}') && --depth == 0) {
                    break;
                }
            }
            if (j < out.size() && j - i < kLongestList) {
                std::string value = out.substr(i, j + 1 - i);
                for (char& v : value)
                    if (v == '\n' || v == '\r' || v == '"') v = v == '"' ? '\'' : ' ';
                result += '"' + value + '"';
                i = j + 1;
                ++lists;
                continue;
            }
        }
        result += c;
        ++i;
    }
    if (lists) messages.add("(file)", std::to_string(lists) + " CIF 2.0 list or table value(s) read as text");
    return result;
}

// Duplicated block names and data names, which the parser leaves to its caller: the first of a
// name is kept, the later ones are left out, each reported.
void dropDuplicates(cif::Document& doc, Messages& messages) {
    std::set<std::string> blockNames;
    for (std::size_t b = 0; b < doc.blocks.size();) {
        const std::string name = gemmi::to_lower(doc.blocks[b].name);
        if (!name.empty() && !blockNames.insert(name).second) {
            messages.add("data_" + doc.blocks[b].name, "a second block of this name, left out");
            doc.blocks.erase(doc.blocks.begin() + static_cast<std::ptrdiff_t>(b));
            continue;
        }
        ++b;
    }
    for (cif::Block& block : doc.blocks) {
        std::set<std::string> tags;
        auto seen = [&](const std::string& tag) { return !tags.insert(gemmi::to_lower(tag)).second; };
        for (std::size_t i = 0; i < block.items.size();) {
            cif::Item& item = block.items[i];
            bool drop = false;
            if (item.type == cif::ItemType::Pair) {
                drop = seen(item.pair[0]);
                if (drop) messages.add(item.pair[0], "given twice; the first value \"" + *block.find_value(item.pair[0]) +
                                                         "\" kept, \"" + item.pair[1] + "\" left out");
                else if (item.pair[1].empty()) {
                    messages.add(item.pair[0], "has no value, left out");
                    drop = true;
                }
            } else if (item.type == cif::ItemType::Loop) {
                for (const std::string& t : item.loop.tags)
                    if (seen(t)) {
                        messages.add(t, "given twice; the loop of its second use left out");
                        drop = true;
                        break;
                    }
            }
            if (drop) block.items.erase(block.items.begin() + static_cast<std::ptrdiff_t>(i));
            else ++i;
        }
    }
}

cif::Document parsed(const std::string& text) {
    cif::Document doc;
    cif::pegtl::memory_input<> in(text.data(), text.size(), "CIF");
    cif::parse_input(doc, in);
    return doc;
}

bool hasPeaks(cif::Block& b) {
    return b.find_values("_pd_peak_d_spacing") || b.find_values("_pd_peak_2theta_centroid") || b.find_values("_pd_peak_2theta");
}

// One phase read from its block; the names and the citation may stand in a block of the file that
// is no phase (a "global" block, a pattern block), where they are looked for too.
// The one phase a pattern block names in `_pd_phase_block_id`, when it names one only.
const std::string* linkedPhase(cif::Block& pattern) {
    cif::Column links = pattern.find_values("_pd_phase_block_id");
    return links && links.length() == 1 && !cif::is_null(links[0]) ? &links[0] : nullptr;
}

void readPhase(cif::Block& block, cif::Block* pattern, std::vector<cif::Block*> others, ImportData& data,
               Messages& messages) {
    data.blockName = block.name;
    Measured w = number(block, {"_diffrn_radiation_wavelength", "_diffrn_radiation_wavelength_value", "_pd_proc_wavelength"},
                        messages);
    for (cif::Block* b : others)
        if (!w.present) w = number(*b, {"_diffrn_radiation_wavelength", "_diffrn_radiation_wavelength_value"}, messages);
    if (w.present && w.value > 0) data.wavelength = w.value;
    readCell(block, data, messages);
    readSpaceGroup(block, data, messages);
    readSites(block, data, messages);
    readPeaks(hasPeaks(block) || !pattern ? block : *pattern, data, messages);
    data.z = number(block, {"_cell_formula_units_Z"}, messages);
    data.measuredDensity = number(block, {"_exptl_crystal_density_meas"}, messages);
    data.diffrnDensity = number(block, {"_exptl_crystal_density_diffrn"}, messages);
    std::string tag;
    auto anyBlock = [&](const char* name) {
        std::string v = text(firstOf(block, {name}, tag));
        for (cif::Block* b : others)
            if (v.empty()) v = text(firstOf(*b, {name}, tag));
        return v;
    };
    data.systematicName = anyBlock("_chemical_name_systematic");
    data.commonName = anyBlock("_chemical_name_common");
    data.mineralName = anyBlock("_chemical_name_mineral");
    data.formula = anyBlock("_chemical_formula_sum");
    data.structuralFormula = anyBlock("_chemical_formula_structural");
    readCitation(block, data);
    for (cif::Block* b : others)
        if (data.citation.journal.empty() && data.citation.authors.empty()) readCitation(*b, data);
    // The quality mark has no data name: a CIF that telworn wrote states it in its processing
    // details ("Quality mark: S"), from which the deck takes it as the preliminary mark.
    std::string details = anyBlock("_pd_proc_info_special_details");
    const std::string said = "Quality mark: ";
    const std::size_t at = details.find(said);
    if (at != std::string::npos && at + said.size() < details.size() && std::strchr("SCIBO", details[at + said.size()]))
        data.qualityMark = details[at + said.size()];
}

}  // namespace

bool readCif(std::string_view cifText, const BlockChoice& choice, std::vector<ImportData>& phases, Messages& messages) {
    cif::Document doc;
    std::string text = mended(cifText, messages);
    try {
        try {
            doc = parsed(text);
        } catch (const std::exception& e) {
            // names before the first block header: a header is put in front
            if (std::string(e.what()).find("expected block header") == std::string::npos) throw;
            messages.add("(file)", "no data block header before the first data name; one named \"cif\" assumed");
            text = "data_cif\n" + text;
            doc = parsed(text);
        }
    } catch (const std::exception& e) {
        std::string what = e.what();
        messages.add("(file)", "not a CIF: " + what.substr(0, 200));
        return false;
    }
    if (doc.blocks.empty()) {
        messages.add("(file)", "no data block");
        return false;
    }
    dropDuplicates(doc, messages);
    for (cif::Block& b : doc.blocks) undotNames(b);
    // The phases: blocks with a cell or a peak list. The others (a "global" block of names and
    // citation, a diffractogram block) are where a phase's names are looked for next.
    // A pattern block whose peaks belong to one phase block (its `_pd_phase_block_id` is the
    // phase's `_pd_block_id`) gives that phase its lines and is no phase of its own; the phase
    // block is one then even without a cell (a pattern that no cell indexes).
    std::map<cif::Block*, cif::Block*> patternOf;
    for (cif::Block& b : doc.blocks)
        if (!firstValue(b, "_cell_length_a") && hasPeaks(b))
            if (const std::string* link = linkedPhase(b))
                for (cif::Block& p : doc.blocks)
                    if (const std::string* id = firstValue(p, "_pd_block_id");
                        &p != &b && id && cif::as_string(*id) == cif::as_string(*link))
                        patternOf[&p] = &b;
    auto isPattern = [&](cif::Block* b) {
        return std::any_of(patternOf.begin(), patternOf.end(), [&](const auto& link) { return link.second == b; });
    };
    std::vector<cif::Block*> found, others;
    for (cif::Block& b : doc.blocks) {
        const bool phase = patternOf.count(&b) || (!isPattern(&b) && (firstValue(b, "_cell_length_a") || hasPeaks(b)));
        (phase ? found : others).push_back(&b);
    }
    if (found.empty()) found.push_back(&doc.blocks.front());
    std::vector<cif::Block*> chosen;
    if (!choice.block.empty()) {
        for (cif::Block& b : doc.blocks)
            if (gemmi::iequal(b.name, gemmi::to_lower(choice.block))) chosen.push_back(&b);
        if (chosen.empty()) {
            std::string names;
            for (const cif::Block& b : doc.blocks) names += (names.empty() ? "" : ", ") + ("data_" + b.name);
            messages.add("--block", "no block \"" + choice.block + "\" in the file (its blocks: " + names + ")");
            return false;
        }
    } else if (choice.all) {
        chosen = found;
    } else {
        chosen.push_back(found.front());
        if (found.size() > 1) {
            std::string names;
            for (std::size_t i = 1; i < found.size(); ++i) names += (i > 1 ? ", " : "") + ("data_" + found[i]->name);
            messages.add("data_" + found.front()->name, std::to_string(found.size()) +
                                                            " phases in the file; this first one imported, not " + names +
                                                            " (--block NAME chooses one, --all-blocks takes every one)");
        }
    }
    const bool several = found.size() > 1 || chosen.size() > 1;
    for (cif::Block* b : chosen) {
        if (several) messages.setBlock(b->name);
        phases.emplace_back();
        std::vector<cif::Block*> rest = others;
        // the phase's own pattern block first: the one whose phase link names it
        if (const std::string* id = firstValue(*b, "_pd_block_id"))
            std::stable_partition(rest.begin(), rest.end(), [&](cif::Block* o) {
                const std::string* link = firstValue(*o, "_pd_phase_block_id");
                return link && cif::as_string(*link) == cif::as_string(*id);
            });
        readPhase(*b, patternOf.count(b) ? patternOf[b] : nullptr, rest, phases.back(), messages);
    }
    messages.setBlock("");
    return true;
}

}  // namespace telworn::import

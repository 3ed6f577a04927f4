#include "export/cif_writer.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <gemmi/cifdoc.hpp>
#include <gemmi/symmetry.hpp>
#include <gemmi/to_cif.hpp>

#include "fortio/code_page.hpp"
#include "export/json_writer.hpp"
#include "export/text.hpp"

namespace telworn {

namespace cif = gemmi::cif;

namespace {

constexpr double kRadian = 3.14159265358979323846 / 180.0;
constexpr int kMaxTwoThetaDecimals = 6;  // beyond the single-precision value's own digits
constexpr int kLineCardDecimals = 4;     // a line card's d-spacing field, F7.4

// CIF 1.1 writes a letter outside ASCII as the ASCII letter with a mark ("\'o" for o acute), a few
// letters and the Greek alphabet by codes of their own ("\%a", "\&s", "\a").
struct CifSpelling {
    char32_t code;
    const char* text;
};
constexpr CifSpelling kCifSpellings[] = {
    {0x00C0, "\\`A"},  {0x00C1, "\\'A"},  {0x00C2, "\\^A"},  {0x00C3, "\\~A"},  {0x00C4, "\\\"A"}, {0x00C5, "\\%A"},
    {0x00C6, "AE"},    {0x00C7, "\\,C"},  {0x00C8, "\\`E"},  {0x00C9, "\\'E"},  {0x00CA, "\\^E"},  {0x00CB, "\\\"E"},
    {0x00CC, "\\`I"},  {0x00CD, "\\'I"},  {0x00CE, "\\^I"},  {0x00CF, "\\\"I"}, {0x00D1, "\\~N"},  {0x00D2, "\\`O"},
    {0x00D3, "\\'O"},  {0x00D4, "\\^O"},  {0x00D5, "\\~O"},  {0x00D6, "\\\"O"}, {0x00D7, "\\times"}, {0x00D8, "\\/O"},
    {0x00D9, "\\`U"},  {0x00DA, "\\'U"},  {0x00DB, "\\^U"},  {0x00DC, "\\\"U"}, {0x00DD, "\\'Y"},  {0x00DF, "\\&s"},
    {0x00E0, "\\`a"},  {0x00E1, "\\'a"},  {0x00E2, "\\^a"},  {0x00E3, "\\~a"},  {0x00E4, "\\\"a"}, {0x00E5, "\\%a"},
    {0x00E6, "ae"},    {0x00E7, "\\,c"},  {0x00E8, "\\`e"},  {0x00E9, "\\'e"},  {0x00EA, "\\^e"},  {0x00EB, "\\\"e"},
    {0x00EC, "\\`i"},  {0x00ED, "\\'i"},  {0x00EE, "\\^i"},  {0x00EF, "\\\"i"}, {0x00F1, "\\~n"},  {0x00F2, "\\`o"},
    {0x00F3, "\\'o"},  {0x00F4, "\\^o"},  {0x00F5, "\\~o"},  {0x00F6, "\\\"o"}, {0x00F8, "\\/o"},  {0x00F9, "\\`u"},
    {0x00FA, "\\'u"},  {0x00FB, "\\^u"},  {0x00FC, "\\\"u"}, {0x00FD, "\\'y"},  {0x00FF, "\\\"y"}, {0x00B1, "+-"},
    {0x00B5, "\\m"},   {0x0393, "\\G"},   {0x0398, "\\Q"},   {0x03A3, "\\S"},   {0x03A6, "\\F"},   {0x03A9, "\\W"},
    {0x03B1, "\\a"},   {0x03B4, "\\d"},   {0x03B5, "\\e"},   {0x03C0, "\\p"},   {0x03C3, "\\s"},   {0x03C4, "\\t"},
    {0x03C6, "\\f"},   {0x00D0, "\\/D"},  {0x0141, "\\/L"},  {0x0142, "\\/l"},  {0x0131, "\\?i"},  {0x010C, "\\<C"},
    {0x010D, "\\<c"},  {0x0160, "\\<S"},  {0x0161, "\\<s"},  {0x017D, "\\<Z"},  {0x017E, "\\<z"},  {0x0158, "\\<R"},
    {0x0159, "\\<r"},  {0x011B, "\\<e"},  {0x0150, "\\>O"},  {0x0151, "\\>o"},  {0x0170, "\\>U"},  {0x0171, "\\>u"},
};

// The next code point of UTF-8 text (utf8Text's output is well formed).
char32_t nextCodePoint(std::string_view t, std::size_t& i) {
    const unsigned char b = static_cast<unsigned char>(t[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    const auto [c, n] = fortio::decodeUtf8(t, i);
    i += n > 0 ? n : 1;
    return c;
}

// A card's text as a CIF 1.1 value on one line: printable ASCII as it stands, a letter of code
// page 437 or of UTF-8 in CIF's notation, a control character as a blank, and a character CIF
// has no notation for as its code point ("<U+2591>"), so that nothing is lost.
std::string cifText(std::string_view text) {
    const std::string utf8 = fortio::utf8Text(text);
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = nextCodePoint(utf8, i);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            continue;
        }
        if (c < 0x80 || c == 0xA0) {
            out += ' ';
            continue;
        }
        const CifSpelling* found = nullptr;
        for (const CifSpelling& s : kCifSpellings)
            if (s.code == c) found = &s;
        if (found) {
            out += found->text;
        } else {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "<U+%04X>", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out;
}

std::string quoted(std::string_view text) {
    const std::string t = cifText(text);
    return trimmed(t).empty() ? "?" : cif::quote(t);
}

// Siegbahn notation as the core dictionary writes it: "CuKa1" is "Cu K\a~1~".
std::string radiationType(const std::string& punched) {
    if (punched.size() < 3) return punched;
    const std::string element = punched.substr(0, 2);
    const std::string line = punched.substr(2);
    if (line.size() >= 2 && line[0] == 'K' && (line[1] == 'a' || line[1] == 'b')) {
        std::string out = trimmed(element) + " K\\" + line[1];
        if (line.size() > 2) out += "~" + line.substr(2) + "~";
        return out;
    }
    return punched;
}

std::string integer(int32_t n) { return std::to_string(n); }

// A d-spacing with the decimals it was given: those of its shortest form, at least the line
// card's four (trailing zeros are not kept when it is read), at most the data-bank deck's 7 columns
// allow (".964082", "3.48000").
std::string dSpacingText(float d) {
    if (!std::isfinite(d) || !(d > 0)) return "?";
    const int most = d < 1 ? 6 : d < 10 ? 5 : d < 100 ? 4 : d < 1000 ? 3 : 0;
    const std::string shortest = jsonNumber(d);
    const std::size_t point = shortest.find('.');
    int decimals = point == std::string::npos ? 0 : static_cast<int>(shortest.size() - point - 1);
    if (shortest.find('e') != std::string::npos) decimals = most;
    decimals = std::min(std::max(decimals, kLineCardDecimals), most);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(d));
    return buffer;
}

// 2-theta to the decimals its d-spacing carries: half a unit of d's last decimal, carried into
// 2-theta (d(2θ) = 2 tanθ dd/d in radians), is at least half a unit of 2-theta's last decimal.
std::string twoThetaText(float twoTheta, const std::string& dText) {
    if (!std::isfinite(twoTheta) || !(twoTheta > 0) || !(twoTheta < 180)) return "?";
    const std::size_t point = dText.find('.');
    const int dDecimals = point == std::string::npos ? 0 : static_cast<int>(dText.size() - point - 1);
    const double d = std::strtod(dText.c_str(), nullptr);
    const double halfUnit = 0.5 * std::pow(10.0, -dDecimals);
    const double theta = twoTheta / 2.0 * kRadian;
    const double spread = 2.0 * std::tan(theta) * halfUnit / d / kRadian;  // degrees of 2-theta
    int decimals = 0;
    while (decimals < kMaxTwoThetaDecimals && 0.5 * std::pow(10.0, -decimals) > spread) ++decimals;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(twoTheta));
    return buffer;
}

// The evaluation's own results, which the dictionaries have no names for.
std::string evaluationText(const Entry& e) {
    char buffer[160];
    std::string text = "Evaluated by telworn " TELWORN_VERSION ".";
    text += e.refinedCell ? "\nCell: refined by least squares from the observed lines."
                          : e.inputCell ? "\nCell: as given on the entry." : "";
    if (!e.inputCell && !e.refinedCell && !e.spaceGroupSymbol.empty())
        text += "\nSpace group as punched, without a cell: " + cifText(e.spaceGroupSymbol) + ".";
    text += "\nQuality mark: ";
    text += e.qualityMark == ' ' ? std::string("none") : std::string(1, e.qualityMark);
    if (e.figuresOfMerit) {
        std::snprintf(buffer, sizeof buffer, "\nM(%d) = %.1f\nF(%d) = %.1f (mean |Delta 2-theta| = %.4f deg, %d lines possible)",
                      static_cast<int>(e.fomMN), static_cast<double>(e.fomM), static_cast<int>(e.fomFN),
                      static_cast<double>(e.fomF), static_cast<double>(e.fomFDelta), static_cast<int>(e.fomFPossible));
        text += buffer;
    }
    std::snprintf(buffer, sizeof buffer, "\nWarnings: %d\nErrors: %d", static_cast<int>(e.warningCount),
                  static_cast<int>(e.errorCount));
    return text + buffer;
}

// Observed and calculated 2-theta of each indexed peak in the figures of merit: the dictionaries
// name no calculated position of a peak, so they are a table of the peak list's own details.
std::string peakDetails(const Entry& e, const std::vector<std::string>& twoThetaTexts) {
    std::string text = "Indexed peaks in the figures of merit, 2-theta in degrees:\n"
                       "  id    h   k   l  2theta(obs) 2theta(calc)    Delta";
    char buffer[160];
    int shown = 0;
    for (std::size_t i = 0; i < e.lines.size(); ++i) {
        const ExportLine& l = e.lines[i];
        if (!l.indexed || !l.delta2Theta || !std::isfinite(*l.delta2Theta) || !std::isfinite(l.twoTheta)) continue;
        std::snprintf(buffer, sizeof buffer, "\n%4d %4d%4d%4d %12s %12.4f %8.4f", static_cast<int>(i + 1),
                      static_cast<int>(l.cellHkl[0]), static_cast<int>(l.cellHkl[1]), static_cast<int>(l.cellHkl[2]),
                      twoThetaTexts[i].c_str(), static_cast<double>(l.twoTheta + *l.delta2Theta),
                      static_cast<double>(*l.delta2Theta));
        text += buffer;
        ++shown;
    }
    return shown == 0 ? std::string() : text;
}

std::string blockName(const std::string& identifier) {
    std::string name = cifText(identifier);
    for (char& c : name)
        if (c == ' ' || c == '?' || c == '\\' || c == '\'' || c == '"') c = '_';
    return name.empty() ? "telworn" : name;
}

// A block's identifier as the powder dictionary forms it, "<date-time>|<block name>|<creator>|
// <instrument>", of the characters it allows.
std::string blockId(const Entry& e, const std::string& block) {
    std::string id = e.created + "|" + block + "|telworn-" TELWORN_VERSION "|.";
    for (char& c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && std::string_view("#&*.:,-_+/()\\[]|").find(c) == std::string_view::npos)
            c = '_';
    return id;
}

void setCell(cif::Block& b, const ExportCell& c, float Z) {
    static constexpr const char* kTags[6] = {"_cell_length_a", "_cell_length_b", "_cell_length_c",
                                             "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
    for (std::size_t i = 0; i < 6; ++i) b.set_pair(kTags[i], cifNumber(c.value[i], c.fixed[i] ? 0 : c.esd[i]));
    b.set_pair("_cell_volume", cifNumber(c.volume, c.volumeEsd));
    if (Z > 0) b.set_pair("_cell_formula_units_Z", cifNumber(Z));
}

// The space group in the setting of the cell: without an accepted cell it has none, and readers
// refuse a group without a cell (its symbol is then the evaluation's text).
void setSymmetry(cif::Block& b, const Entry& e) {
    if (!e.inputCell && !e.refinedCell) return;
    if (!e.crystalSystem.empty()) b.set_pair("_space_group_crystal_system", e.crystalSystem);
    const SpaceGroupSetting sg =
        spaceGroupSetting(e.spaceGroupSymbol, e.uniqueAxis, e.rhombohedralAxes && !(e.refinedCell && e.hexagonalRefinement));
    // The number the evaluation's table gave; for a symbol that table lacks (such as the centred
    // triclinic C-1 of the feldspars) the number of the symbol itself.
    const int32_t number = e.spaceGroupNumber != 0 ? e.spaceGroupNumber : sg.number;
    if (!sg.hm.empty()) {
        b.set_pair("_space_group_name_H-M_alt", cif::quote(sg.hm));
        b.set_pair("_space_group_name_Hall", cif::quote(sg.hall));
    }
    if (number != 0) b.set_pair("_space_group_IT_number", integer(number));
    if (sg.operations.empty()) return;
    cif::Loop& ops = b.init_loop("_space_group_symop_", {"id", "operation_xyz"});
    int id = 0;
    for (const std::string& op : sg.operations) ops.add_row({integer(++id), cif::quote(op)});
    // The same list for readers of the older names.
    cif::Loop& old = b.init_loop("_symmetry_equiv_pos_", {"as_xyz"});
    for (const std::string& op : sg.operations) old.add_row({cif::quote(op)});
}

// A year as the dictionaries' number: digits only.
bool isYear(const std::string& text) {
    return !text.empty() && text.size() <= 4 && text.find_first_not_of("0123456789") == std::string::npos;
}

void setCitation(cif::Block& b, const Entry& e) {
    if (e.references.empty()) return;
    // The first reference is the entry's own: the journal items; every one is a citation.
    const ExportReference& first = e.references.front();
    if (!first.journalName.empty()) b.set_pair("_journal_name_full", quoted(first.journalName));
    if (!first.coden.empty()) b.set_pair("_journal_coden_ASTM", quoted(first.coden));
    if (!first.volume.empty()) b.set_pair("_journal_volume", quoted(first.volume));
    if (isYear(first.year)) b.set_pair("_journal_year", first.year);
    if (!first.page.empty()) b.set_pair("_journal_page_first", quoted(first.page));
    if (!first.authors.empty()) {
        cif::Loop& names = b.init_loop("_publ_author_", {"name"});
        for (const std::string& a : first.authors) names.add_row({quoted(a)});
    }
    // A year that is no number is "?", and the card as punched says what it was.
    bool anyOddYear = false;
    for (const ExportReference& r : e.references) anyOddYear = anyOddYear || (!r.year.empty() && !isYear(r.year));
    std::vector<std::string> tags = {"id", "journal_full", "journal_id_ASTM", "journal_volume", "page_first", "year"};
    if (anyOddYear) tags.push_back("special_details");
    cif::Loop& citations = b.init_loop("_citation_", tags);
    int id = 0;
    for (const ExportReference& r : e.references) {
        std::vector<std::string> row = {integer(++id), quoted(r.journalName), quoted(r.coden), quoted(r.volume),
                                        quoted(r.page), isYear(r.year) ? r.year : "?"};
        if (anyOddYear) row.push_back(isYear(r.year) || r.year.empty() ? "." : quoted("Reference card: " + r.text));
        citations.add_row(row);
    }
    std::vector<std::pair<int, std::string>> names;
    id = 0;
    for (const ExportReference& r : e.references) {
        ++id;
        for (const std::string& a : r.authors) names.emplace_back(id, a);
    }
    if (!names.empty()) {
        cif::Loop& loop = b.init_loop("_citation_author_", {"citation_id", "name"});
        for (const auto& [citation, name] : names) loop.add_row({integer(citation), quoted(name)});
    }
}

}  // namespace

std::string cifNumber(float value, float su) {
    if (!std::isfinite(value)) return "?";
    if (!(su > 0) || !std::isfinite(su)) return jsonNumber(value);
    // Decimals at which the uncertainty reads 2..19 in the last digits.
    int decimals = 0;
    double scaled = su;
    while (std::round(scaled) < 2 && decimals < 12) {
        scaled *= 10;
        ++decimals;
    }
    while (std::round(scaled) > 19 && decimals > 0) {
        scaled /= 10;
        --decimals;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f(%.0f)", decimals, static_cast<double>(value), std::round(scaled));
    return buffer;
}

SpaceGroupSetting spaceGroupSetting(const std::string& punched, char uniqueAxis, bool rhombohedralAxes) {
    std::string name = trimmed(punched);
    if (name.empty() || name.size() > 16) return {};
    // The older cubic symbols write m3, n3, a3, d3 for m-3 ...: "Fm3m" is "F m -3 m".
    const std::size_t three = name.find('3', 1);
    if (three != std::string::npos && three >= 2 && name[three - 1] != '-' &&
        std::isalpha(static_cast<unsigned char>(name[three - 1])) && !gemmi::find_spacegroup_by_name(name))
        name.insert(three, "-");
    // A rhombohedral group on the axes of the entry.
    const double alpha = rhombohedralAxes ? 60 : 90, gamma = rhombohedralAxes ? 60 : 120;
    const gemmi::SpaceGroup* sg = nullptr;
    const bool monoclinicShort = name.find(' ') == std::string::npos && name.size() >= 2;
    if (monoclinicShort) {
        // A short monoclinic symbol names the group; its full symbol on the entry's unique axis
        // names the setting ("P21/c" with c unique is no group: the setting stays unknown).
        const std::string lattice = name.substr(0, 1), rest = name.substr(1);
        const std::string full = uniqueAxis == 'c'   ? lattice + " 1 1 " + rest
                                 : uniqueAxis == 'a' ? lattice + " " + rest + " 1 1"
                                                     : lattice + " 1 " + rest + " 1";
        sg = gemmi::find_spacegroup_by_name(full);
        if (sg && !(sg->number >= 3 && sg->number <= 15)) sg = nullptr;
    }
    if (!sg) {
        sg = gemmi::find_spacegroup_by_name(name, alpha, gamma);
        // A monoclinic group found by its short symbol is b-unique in gemmi's table.
        if (sg && sg->number >= 3 && sg->number <= 15 && uniqueAxis != 'b' && sg->qualifier[0] == 'b') sg = nullptr;
    }
    SpaceGroupSetting out;
    gemmi::GroupOps ops;
    if (sg) {
        // Of two origins the one at a centre of symmetry (choice 2), as structure files mostly
        // take it; the entry itself, without atoms, has no origin.
        if (sg->ext == '1' && sg[1].number == sg->number && sg[1].ext == '2') ++sg;
        out.hm = sg->hm;
        if (sg->ext) out.hm += std::string(" :") + sg->ext;
        out.hall = sg->hall;
        out.number = sg->number;
        ops = sg->operations();
    } else if (name.size() == 2 || name.size() == 3) {
        // A centred triclinic cell that gemmi's table lacks ("I-1"): its Hall symbol says it.
        const char lattice = name[0];
        const std::string_view rest = std::string_view(name).substr(1);
        if (std::string_view("ABCIF").find(lattice) == std::string_view::npos || (rest != "1" && rest != "-1")) return {};
        const bool centric = rest == "-1";
        out.hm = std::string(1, lattice) + (centric ? " -1" : " 1");
        out.hall = std::string(centric ? "-" : "") + lattice + " 1";
        out.number = centric ? 2 : 1;
        ops = gemmi::symops_from_hall(out.hall.c_str());
    } else {
        return {};
    }
    // Every operation, the centring translations included, the identity first.
    for (const gemmi::Op::Tran& centring : ops.cen_ops)
        for (const gemmi::Op& op : ops.sym_ops) out.operations.push_back(op.add_centering(centring).triplet());
    return out;
}

void writeCif(const Entry& e, std::ostream& out) {
    cif::Document doc;
    // The phase: what the entry says of the substance, its cell and symmetry, and its citation.
    const std::string phaseName = blockName(e.identifier);
    const std::string patternName = phaseName + "_pattern";
    const bool pattern = !e.lines.empty() || !e.radiation.empty() || e.wavelength > 0;
    doc.blocks.emplace_back(phaseName);
    {
        cif::Block& b = doc.blocks.back();
        b.set_pair("_audit_creation_method", cif::quote("telworn " TELWORN_VERSION));
        cif::Loop& dictionaries = b.init_loop("_audit_conform_", {"dict_name", "dict_version"});
        dictionaries.add_row({"cif_core.dic", "2.4.5"});
        dictionaries.add_row({"cif_pd.dic", "1.0.1"});
        b.set_pair("_pd_block_id", cif::quote(blockId(e, phaseName)));
        if (pattern) b.init_loop("_pd_block_", {"diffractogram_id"}).add_row({cif::quote(blockId(e, patternName))});
        setCitation(b, e);
        if (!e.systematicName.empty()) b.set_pair("_chemical_name_systematic", quoted(e.systematicName));
        if (!e.mineralName.empty()) b.set_pair("_chemical_name_mineral", quoted(e.mineralName));
        if (!e.hillFormula.empty()) {
            std::string sum;
            for (const auto& [symbol, n] : e.hillFormula) {
                if (!sum.empty()) sum += ' ';
                sum += symbol;
                if (n != 1.0f) sum += cifNumber(n);
            }
            b.set_pair("_chemical_formula_sum", quoted(sum));
        }
        if (e.molecularMass > 0) b.set_pair("_chemical_formula_weight", cifNumber(e.molecularMass));
        setSymmetry(b, e);
        // The hexagonal cell of a rhombohedral lattice holds three of its lattice points.
        if (e.refinedCell)
            setCell(b, *e.refinedCell, e.hexagonalRefinement ? 3 * e.Z : e.Z);
        else if (e.inputCell)
            setCell(b, *e.inputCell, e.Z);
        if (e.measuredDensity > 0) b.set_pair("_exptl_crystal_density_meas", cifNumber(e.measuredDensity));
        if (e.calculatedDensity > 0) b.set_pair("_exptl_crystal_density_diffrn", cifNumber(e.calculatedDensity));
        if (!pattern) b.set_pair("_pd_proc_info_special_details", cif::quote(evaluationText(e)));
    }
    if (pattern) {
        // The pattern: the diffraction conditions, the peaks and their indices, linked to the phase.
        doc.blocks.emplace_back(patternName);
        cif::Block& b = doc.blocks.back();
        b.set_pair("_pd_block_id", cif::quote(blockId(e, patternName)));
        cif::Loop& phases = b.init_loop("_pd_phase_", {"id", "block_id"});
        phases.add_row({"1", cif::quote(blockId(e, phaseName))});
        if (!e.radiation.empty()) b.set_pair("_diffrn_radiation_type", quoted(radiationType(e.radiation)));
        if (e.wavelength > 0)
            b.set_pair("_diffrn_radiation_wavelength", e.wavelengthText.empty() ? cifNumber(e.wavelength) : e.wavelengthText);
        if (!e.lines.empty()) {
            std::vector<std::string> twoTheta;
            cif::Loop& peaks = b.init_loop("_pd_peak_", {"id", "2theta_centroid", "d_spacing", "intensity"});
            int id = 0;
            for (const ExportLine& l : e.lines) {
                const std::string d = dSpacingText(l.d);
                // An angle as given keeps its own decimals; its d is derived.
                const bool given = e.anglesObserved && std::isfinite(l.twoTheta) && l.twoTheta > 0 && l.twoTheta < 180;
                twoTheta.push_back(given ? jsonNumber(l.twoTheta) : d == "?" ? "?" : twoThetaText(l.twoTheta, d));
                peaks.add_row({integer(++id), twoTheta.back(), d, integer(l.intensity)});
            }
            bool anyIndexed = false;
            for (const ExportLine& l : e.lines) anyIndexed = anyIndexed || l.indexed;
            if (anyIndexed) {
                cif::Loop& refln = b.init_loop(
                    "", {"_refln_index_h", "_refln_index_k", "_refln_index_l", "_pd_refln_peak_id", "_pd_refln_phase_id"});
                id = 0;
                for (const ExportLine& l : e.lines) {
                    ++id;
                    if (l.indexed)
                        refln.add_row({integer(l.cellHkl[0]), integer(l.cellHkl[1]), integer(l.cellHkl[2]), integer(id), "1"});
                }
            }
            const std::string details = peakDetails(e, twoTheta);
            if (!details.empty()) b.set_pair("_pd_peak_special_details", cif::quote(details));
        }
        b.set_pair("_pd_proc_info_special_details", cif::quote(evaluationText(e)));
    }
    cif::write_cif_to_stream(out, doc, cif::Style::Simple);
}

}  // namespace telworn

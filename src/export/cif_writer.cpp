#include "export/cif_writer.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include <gemmi/cifdoc.hpp>
#include <gemmi/symmetry.hpp>
#include <gemmi/to_cif.hpp>

#include "export/json_writer.hpp"
#include "export/text.hpp"

namespace telworn {

namespace cif = gemmi::cif;

namespace {

// A CIF 1.1 value on one line holds printable ASCII only: any other byte is written as "?".
std::string ascii(std::string_view text) {
    std::string out;
    for (char c : text) out += c >= 0x20 && c < 0x7F ? c : '?';
    return out;
}

std::string quoted(std::string_view text) { return text.empty() ? "?" : cif::quote(ascii(text)); }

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

// The evaluation's own results, which the dictionaries have no names for.
std::string evaluationText(const Entry& e) {
    char buffer[160];
    std::string text = "Evaluated by telworn " TELWORN_VERSION ".";
    text += e.refinedCell ? "\nCell: refined by least squares from the observed lines."
                          : e.inputCell ? "\nCell: as given on the entry." : "";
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

std::string blockName(const std::string& identifier) {
    std::string name = ascii(identifier);
    for (char& c : name)
        if (c == ' ' || c == '?') c = '_';
    return name.empty() ? "telworn" : name;
}

void setCell(cif::Block& b, const ExportCell& c, float Z) {
    static constexpr const char* kTags[6] = {"_cell_length_a", "_cell_length_b", "_cell_length_c",
                                             "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
    for (std::size_t i = 0; i < 6; ++i) b.set_pair(kTags[i], cifNumber(c.value[i], c.fixed[i] ? 0 : c.esd[i]));
    b.set_pair("_cell_volume", cifNumber(c.volume, c.volumeEsd));
    if (Z > 0) b.set_pair("_cell_formula_units_Z", cifNumber(Z));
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

SpaceGroupName spaceGroupName(const std::string& punched) {
    std::string name = trimmed(punched);
    if (name.empty()) return {};
    const gemmi::SpaceGroup* sg = gemmi::find_spacegroup_by_name(name);
    if (!sg) {
        // The older cubic symbols write m3, n3, a3, d3 for m-3 ...: "Fm3m" is "F m -3 m".
        const std::size_t three = name.find('3', 1);
        if (three != std::string::npos && three >= 2 && name[three - 1] != '-' && std::isalpha(static_cast<unsigned char>(name[three - 1])))
            sg = gemmi::find_spacegroup_by_name(name.insert(three, "-"));
    }
    if (!sg) return {};
    return {sg->hm, sg->number};
}

void writeCif(const Entry& e, std::ostream& out) {
    cif::Document doc;
    doc.blocks.emplace_back(blockName(e.identifier));
    cif::Block& b = doc.blocks.back();

    b.set_pair("_audit_creation_method", cif::quote("telworn " TELWORN_VERSION));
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

    if (!e.crystalSystem.empty()) b.set_pair("_space_group_crystal_system", e.crystalSystem);
    // The number the evaluation's table gave; for a symbol that table lacks (such as the centred
    // triclinic C-1 of the feldspars) the number of the symbol itself.
    const SpaceGroupName sg = spaceGroupName(e.spaceGroupSymbol);
    if (!sg.hm.empty()) b.set_pair("_space_group_name_H-M_alt", quoted(sg.hm));
    const int32_t number = e.spaceGroupNumber != 0 ? e.spaceGroupNumber : sg.number;
    if (number != 0) b.set_pair("_space_group_IT_number", integer(number));
    if (e.refinedCell)
        setCell(b, *e.refinedCell, e.Z);
    else if (e.inputCell)
        setCell(b, *e.inputCell, e.Z);

    if (e.measuredDensity > 0) b.set_pair("_exptl_crystal_density_meas", cifNumber(e.measuredDensity));
    if (e.calculatedDensity > 0) b.set_pair("_exptl_crystal_density_diffrn", cifNumber(e.calculatedDensity));
    if (!e.radiation.empty()) b.set_pair("_diffrn_radiation_type", quoted(radiationType(e.radiation)));
    if (e.wavelength > 0)
        b.set_pair("_diffrn_radiation_wavelength", e.wavelengthText.empty() ? cifNumber(e.wavelength) : e.wavelengthText);

    if (!e.references.empty()) {
        cif::Loop& citations = b.init_loop("_citation_", {"id", "journal_id_ASTM", "journal_volume", "page_first", "year"});
        int id = 0;
        for (const ExportReference& r : e.references)
            citations.add_row({integer(++id), quoted(r.coden), quoted(r.volume), quoted(r.page), quoted(r.year)});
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

    if (!e.lines.empty()) {
        cif::Loop& peaks = b.init_loop("_pd_peak_", {"id", "2theta_centroid", "d_spacing", "intensity"});
        int id = 0;
        for (const ExportLine& l : e.lines)
            peaks.add_row({integer(++id), cifNumber(l.twoTheta), cifNumber(l.d), integer(l.intensity)});
        bool anyIndexed = false;
        for (const ExportLine& l : e.lines) anyIndexed = anyIndexed || l.indexed;
        if (anyIndexed) {
            cif::Loop& refln =
                b.init_loop("", {"_refln_index_h", "_refln_index_k", "_refln_index_l", "_pd_refln_peak_id"});
            id = 0;
            for (const ExportLine& l : e.lines) {
                ++id;
                if (l.indexed) refln.add_row({integer(l.hkl[0]), integer(l.hkl[1]), integer(l.hkl[2]), integer(id)});
            }
        }
    }
    b.set_pair("_pd_proc_info_special_details", cif::quote(evaluationText(e)));

    cif::write_cif_to_stream(out, doc, cif::Style::Simple);
}

}  // namespace telworn

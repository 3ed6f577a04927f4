#include "import/cif_import.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <exception>
#include <map>

#include "fortio/format.hpp"
#include "import/calculated_pattern.hpp"
#include "import/card_texts.hpp"
#include "import/chemical_names.hpp"
#include "import/import_data.hpp"
#include "import/space_group_symbol.hpp"
#include "dataset/card.hpp"

namespace telworn::import {

namespace {

constexpr std::size_t kMaxLines = 200;  // the reader keeps no more observed lines
constexpr double kAvogadro = 0.602214076;  // per cubic angstrom: g/cm3 = mass / (V * this)
constexpr double kPi = 3.14159265358979323846;

struct Radiation {
    std::string_view code;
    std::string_view punched;  // K-alpha-1 in angstroms as card F columns 7-15 carry it
    double wavelength;
};
constexpr Radiation kRadiations[] = {
    {"CuKa1", "1.5405981", 1.5405981}, {"CoKa1", "1.7889650", 1.788965}, {"CrKa1", "2.2897600", 2.289760},
    {"FeKa1", "1.9360420", 1.936042},  {"MoKa1", "0.7093171", 0.7093171}, {"AgKa1", "0.5594218", 0.5594218},
};

// A value computed in double, printed through an Fw.d layout: rounded to d decimals in double
// first, so that the single-precision item prints the digits of the double (1.41005 as 1.4100,
// not as the 1.4101 of its nearest float).
std::string number(const fortio::Format& layout, double value) {
    const fortio::DataSlot slot = layout.dataSlots().at(0);
    const double scale = std::pow(10.0, slot.decimals);
    return layout.write({static_cast<float>(std::round(value * scale) / scale)}).records.at(0);
}

std::string trimmed(std::string s) { return s.erase(0, s.find_first_not_of(' ')); }

std::string integer(const fortio::Format& layout, int32_t value) { return layout.write({value}).records.at(0); }

// The value a printed field stands for; 0 for a field that did not fit (asterisks).
double printedValue(std::string_view field) {
    while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
    double v = 0;
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
    return ec == std::errc() && end == field.data() + field.size() ? v : 0;
}

// The deck being written: cards carry the identifier and the crystal-system code.
class Deck {
public:
    Deck(std::string id, char system) : id_(std::move(id)), system_(system) {}
    std::string& add(char type) {
        cards_.push_back(card::blank());
        std::string& c = cards_.back();
        card::put(c, 72, 7, id_);
        card::put(c, 79, system_);
        card::put(c, 80, type);
        return c;
    }
    // A card of a numbered type: sequence digit in column 71 (two digits in 70-71 for lines).
    std::string& add(char type, int sequence) {
        std::string& c = add(type);
        if (type == 'I') card::put(c, 70, 2, integer(fortio::layout<"(I2)">, sequence % 100));
        else card::put(c, 71, static_cast<char>('0' + sequence % 10));
        return c;
    }
    std::string text(const std::string& controlCard) const {
        std::string out = controlCard + "\n";
        for (const std::string& c : cards_) out += c + "\n";
        return out;
    }

private:
    std::string id_;
    char system_;
    std::deque<std::string> cards_;  // a card being filled stays where it is while the next is added
};

std::string identifier(const ImportOptions& options, const std::string& blockName) {
    if (!options.id.empty()) return options.id.substr(0, 7);
    // A block named as an identifier is (seven capitals and digits, the first a letter the cell
    // card allows there: the block of an exported entry) keeps it.
    if (blockName.size() == 7 && std::strchr("ADEPRSVX", blockName[0]) && std::all_of(blockName.begin(), blockName.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c));
        }))
        return blockName;
    // Else "X" (an identifier still to be assigned) and the block's name.
    std::string id = "X";
    for (char c : blockName)
        if (std::isalnum(static_cast<unsigned char>(c)) && id.size() < 7)
            id += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return id;
}

// Cell parameters punched for each crystal system (the others follow from it): 0..5 = a..gamma.
std::vector<int> punchedParameters(const TableSymbol& sg, const ImportData& data) {
    switch (sg.system) {
    case 'C': return {0};
    case 'T':
    case 'H': return {0, 2};
    case 'R': return sg.rhombohedralAxes ? std::vector<int>{0, 3} : std::vector<int>{0, 2};
    case 'O': return {0, 1, 2};
    case 'M': {
        // the angle that is not 90 degrees names the unique axis
        int unique = sg.cUnique ? 5 : 4;
        if (!sg.cUnique && std::abs(data.cell[4].value - 90) < 1e-6 && std::abs(data.cell[3].value - 90) > 1e-6) unique = 3;
        return {0, 1, 2, unique};
    }
    default: return {0, 1, 2, 3, 4, 5};
    }
}

void cellCards(Deck& deck, const ImportData& data, const TableSymbol& sg, bool qx, std::array<double, 6>& punched) {
    static constexpr int kColumn[6] = {1, 10, 19, 28, 36, 44};
    std::string& c1 = deck.add('1');
    for (int i = 0; i < 6; ++i) punched[static_cast<std::size_t>(i)] = data.cell[static_cast<std::size_t>(i)].value;
    const std::vector<int> given = punchedParameters(sg, data);
    for (int i : given) {
        const double v = data.cell[static_cast<std::size_t>(i)].value;
        const std::string field = i < 3 ? number(fortio::layout<"(F9.5)">, v) : number(fortio::layout<"(F8.4)">, v);
        card::put(c1, kColumn[i], static_cast<int>(field.size()), field);
        punched[static_cast<std::size_t>(i)] = printedValue(field);
    }
    // A QX entry says how its cell was determined: "T" a quantitative structure determination.
    if (qx) card::put(c1, 69, 'T');
    bool anyEsd = false;
    std::string c2 = card::blank();
    for (int i : given) {
        const double e = data.cell[static_cast<std::size_t>(i)].esd;
        const std::string field = i < 3 ? number(fortio::layout<"(F9.5)">, e) : number(fortio::layout<"(F8.3)">, e);
        if (e <= 0 || printedValue(field) <= 0) continue;
        card::put(c2, kColumn[i], static_cast<int>(field.size()), field);
        anyEsd = true;
    }
    if (anyEsd) {
        std::string& card2 = deck.add('2');
        card::put(card2, 1, 69, card::field(c2, 1, 69));
    }
}

// Density from the atom sites: the mass of the cell's content over its volume.
double siteDensity(const ImportData& data, const gemmi::UnitCell& cell) {
    double mass = 0;
    const int order = data.ops.order();
    for (const auto& s : data.sites) {
        mass += s.occ * order / siteSymmetryOrder(cell, data.ops, s) * s.element.weight();
    }
    return mass / (cell.volume * kAvogadro);
}

void referenceCard(Deck& deck, const ImportData& data, const ImportOptions& options, std::string_view fileName,
                   Messages& messages) {
    const Citation& c = data.citation;
    if (c.journal.empty() && c.coden.empty() && c.year.empty() && c.authors.empty()) {
        // The card set stays complete: the code of a journal still to be assigned, and where the
        // data came from in the authors' columns.
        std::string file(fileName.substr(fileName.find_last_of('/') + 1));
        messages.add("_journal_name_full", "no citation: reference code XXXXXX (to be assigned) with the file name " + file);
        std::string& card9 = deck.add('9', 1);
        card::put(card9, 1, 6, "XXXXXX");
        card::put(card9, 22, kTextColumns - 21, "From " + file.substr(0, kTextColumns - 26));
        return;
    }
    std::string code = journalCode(c, options.referenceCodes);
    if (code.empty()) {
        // The code still to be assigned (a ZAM run takes it as such; a QX run warns that it is
        // not in the file, where a blank code would be an error).
        code = "XXXXXX";
        if (c.journal.empty() && c.coden.empty())
            messages.add("_journal_name_full", "missing: the reference code is left to assign (XXXXXX)");
        else
            messages.add("_journal_coden_ASTM", "journal \"" + (c.journal.empty() ? c.coden : c.journal) +
                                                    "\" not in the reference-code file");
    }
    std::string page = c.firstPage.substr(0, c.firstPage.find_first_of("-, "));
    auto fits = [&](const std::string& v, const char* tag) {
        if (v.size() <= 4) return v;
        messages.add(tag, "\"" + v + "\" longer than 4 columns, left out");
        return std::string();
    };
    std::string& card9 = deck.add('9', 1);
    card::put(card9, 1, 6, code);
    std::string volume = fits(c.volume, "_journal_volume");
    page = fits(page, "_journal_page_first");
    std::string year = fits(c.year, "_journal_year");
    card::put(card9, 11 - static_cast<int>(volume.size()), static_cast<int>(volume.size()), volume);
    card::put(card9, 16 - static_cast<int>(page.size()), static_cast<int>(page.size()), page);
    card::put(card9, 17, 4, year);
    // Authors in columns 22-67; those that do not fit are "et al.".
    constexpr std::size_t kAuthorColumns = kTextColumns - 21;
    std::vector<std::string> shown(c.authors.begin(), c.authors.end());
    auto joined = [](const std::vector<std::string>& names, bool etAl) {
        std::string t;
        for (const std::string& n : names) t += (t.empty() ? "" : ", ") + n;
        if (etAl) t += t.empty() ? "et al." : ", et al.";
        return t;
    };
    std::string authors = joined(shown, false);
    while (authors.size() > kAuthorColumns && shown.size() > 1) {
        shown.pop_back();
        authors = joined(shown, true);
    }
    if (authors.size() > kAuthorColumns) authors.resize(kAuthorColumns);
    card::put(card9, 22, static_cast<int>(kAuthorColumns), authors);
}

std::string radiationWords(std::string_view code) {
    // "CuKa1" as "Cu Ka1"
    return std::string(code.substr(0, 2)) + " " + std::string(code.substr(2));
}

std::string controlCard(const ImportOptions& options, int32_t ithmx) {
    int32_t ijob = 1, incodn = 1, ibk = 0, iwho = 2;
    if (options.run == "qx") ibk = 1, iwho = 1;
    else if (options.run == "numerical") ijob = 3, incodn = 0, iwho = 0;
    std::string c = fortio::layout<"(7I5,5X,5I5,2(4X,I1))">
                        .write({ijob, incodn, ibk, iwho, int32_t{2}, int32_t{0}, int32_t{0}, int32_t{options.formPage}, ithmx,
                                int32_t{0}, int32_t{0}, int32_t{0}, int32_t{0}, int32_t{0}})
                        .records.at(0);
    while (!c.empty() && c.back() == ' ') c.pop_back();
    return c;
}

struct Line {
    double d, twoTheta;
    int intensity;
    int h, k, l;
    bool indexed;
};

// Intensities scaled to 100 for the strongest line and rounded; `cut` is set to the 2-theta of the
// last line kept when the reader's limit of lines leaves the rest of the pattern out.
std::vector<Line> scaled(const std::vector<PatternLine>& pattern, bool keepWeak, double& cut) {
    cut = 0;
    // An intensity that is not a finite number (a site or a peak with an unusable value) gives
    // no line.
    double top = 0;
    for (const PatternLine& p : pattern)
        if (std::isfinite(p.intensity)) top = std::max(top, p.intensity);
    std::vector<Line> lines;
    if (!(top > 0) || !std::isfinite(top)) return lines;
    for (const PatternLine& p : pattern) {
        if (!std::isfinite(p.intensity)) continue;
        int i = static_cast<int>(p.intensity / top * 100.0 + 0.5);  // the ratio first: no overflow
        if (i < 1) {
            if (!keepWeak) continue;
            i = 1;
        }
        if (lines.size() == kMaxLines) {
            cut = lines.back().twoTheta;
            break;
        }
        lines.push_back({p.d, p.twoTheta, i, p.h, p.k, p.l, p.h != 0 || p.k != 0 || p.l != 0});
    }
    return lines;
}

void lineCards(Deck& deck, const std::vector<Line>& lines) {
    for (std::size_t n = 0; n < lines.size(); n += 3) {
        std::string& c = deck.add('I', static_cast<int>(n / 3 + 1));
        for (std::size_t k = 0; k < 3 && n + k < lines.size(); ++k) {
            const Line& ln = lines[n + k];
            const int first = 23 * static_cast<int>(k) + 1;
            std::string field = number(fortio::layout<"(F7.4)">, ln.d) + integer(fortio::layout<"(I3)">, ln.intensity);
            if (ln.indexed)
                field += " " + fortio::layout<"(3I3)">.write({int32_t{ln.h}, int32_t{ln.k}, int32_t{ln.l}}).records.at(0);
            card::put(c, first, static_cast<int>(field.size()), field);
        }
    }
}

// Intensity of the strongest line per unit mass of the substance (for I/Icor against corundum).
double perMassStrongest(const std::vector<PatternLine>& pattern, const gemmi::UnitCell& cell, double density) {
    double top = 0;
    for (const PatternLine& p : pattern) top = std::max(top, p.intensity);
    return top / (cell.volume * cell.volume * density);
}

// The corundum 113 line per unit mass, the reference of I/Icor (Lewis, Schwarzenbach & Flack,
// Acta Cryst. A38 (1982) 733).
double corundum113PerMass(double wavelength) {
    ImportData corundum;
    const gemmi::SpaceGroup* sg = gemmi::find_spacegroup_by_name("R -3 c:H");
    corundum.ops = sg->operations();
    gemmi::UnitCell cell(4.7587, 4.7587, 12.9929, 90, 90, 120);
    auto site = [](gemmi::El el, double x, double y, double z, double b) {
        gemmi::SmallStructure::Site s;
        s.element = gemmi::Element(el);
        s.fract = gemmi::Fractional(gemmi::Vec3(x, y, z));
        s.u_iso = b / (8 * kPi * kPi);
        return s;
    };
    corundum.sites = {site(gemmi::El::Al, 0, 0, 0.35216, 0.19), site(gemmi::El::O, 0.30624, 0, 0.25, 0.27)};
    const double twoTheta113 = 2 * std::asin(wavelength / (2 * 2.0854)) * 180 / kPi;
    bool tooLarge = false;
    for (const PatternLine& p : calculatedLines(cell, corundum.ops, corundum.sites, wavelength, twoTheta113 + 1, tooLarge)) {
        std::array<int, 3> m{std::abs(p.h), std::abs(p.k), std::abs(p.l)};
        std::sort(m.begin(), m.end());
        if (m == std::array<int, 3>{1, 1, 3})
            return p.intensity / (cell.volume * cell.volume * siteDensity(corundum, cell));
    }
    return 0;
}

}  // namespace

double radiationWavelength(std::string_view code) {
    for (const Radiation& r : kRadiations)
        if (sameLetters(r.code, code)) return r.wavelength;
    return 0;
}

namespace {

// The formula of the sites: the content of the cell (occupancy times multiplicity) over Z, in
// Hill order; without Z the largest Z (up to 48) that leaves whole counts.
std::string siteFormula(const ImportData& data, const gemmi::UnitCell& cell) {
    if (data.sites.empty()) return {};
    // the content of the cell by element, and by position (sites that share one, as Fe and Al of
    // a mixed site, count together), which a Z leaves whole
    std::map<std::string, double> perCell;
    std::vector<std::pair<gemmi::Fractional, double>> positions;
    constexpr std::size_t kMostSitesCompared = 2000;  // beyond, each site is a position of its own
    const int order = data.ops.order();
    for (const auto& s : data.sites) {
        const double n = s.occ * order / siteSymmetryOrder(cell, data.ops, s);
        perCell[s.element.name()] += n;
        auto atSite = [&](const auto& p) {
            return cell.orthogonalize_difference(gemmi::Fractional(p.first - s.fract).wrap_to_zero()).length() < 1e-3;
        };
        auto same = data.sites.size() > kMostSitesCompared ? positions.end()
                                                           : std::find_if(positions.begin(), positions.end(), atSite);
        if (same == positions.end()) positions.emplace_back(s.fract, n);
        else same->second += n;
    }
    double z = data.z.present && data.z.value > 0 ? data.z.value : 0;
    constexpr int kLargestZ = 48;
    constexpr double kWholeCount = 0.02;  // a count this near a whole number is one
    for (int n = kLargestZ; n >= 1 && z == 0; --n)
        if (std::all_of(positions.begin(), positions.end(), [&](const auto& p) {
                return std::abs(p.second / n - std::round(p.second / n)) < kWholeCount;
            }))
            z = n;
    if (z == 0) z = 1;
    std::vector<std::string> symbols;
    for (const auto& [sym, n] : perCell) symbols.push_back(sym);
    if (perCell.count("C"))  // Hill order: carbon, hydrogen, then the others alphabetically
        std::stable_partition(symbols.begin(), symbols.end(), [](const std::string& x) { return x == "C" || x == "H"; });
    std::string out;
    for (const std::string& sym : symbols) {
        const double n = std::round(perCell[sym] / z * 100) / 100;
        if (n <= 0) continue;
        std::string count = number(fortio::layout<"(F9.2)">, n);
        count.erase(0, count.find_first_not_of(' '));
        while (count.back() == '0') count.pop_back();
        if (count.back() == '.') count.pop_back();
        out += (out.empty() ? "" : " ") + sym + (count == "1" ? "" : count);
    }
    return out;
}

// Carbon bonded to hydrogen: a C-H distance of a bond among the sites when both are there, else
// carbon and hydrogen in a formula that is no mineral's and whose oxygen could not all be
// carbonate (hydrotalcite has carbon and hydrogen but no C-H bond).
bool organic(const ImportData& data, const gemmi::UnitCell& cell, const Composition& composition) {
    constexpr double kBondCH = 1.25;  // angstroms: the longest C-H bond, with room for X-ray positions
    bool carbonSite = false, hydrogenSite = false;
    for (const auto& s : data.sites) {
        carbonSite = carbonSite || s.element == gemmi::El::C;
        hydrogenSite = hydrogenSite || s.element == gemmi::El::H || s.element == gemmi::El::D;
    }
    // (beyond this many distances, a structure far larger than any organic one, the formula decides)
    constexpr double kMostDistances = 1e7;
    const double distances = static_cast<double>(data.sites.size()) * static_cast<double>(data.sites.size()) * data.ops.order();
    if (carbonSite && hydrogenSite && data.hasGroup && distances < kMostDistances) {
        for (const auto& c : data.sites) {
            if (c.element != gemmi::El::C) continue;
            for (const auto& h : data.sites) {
                if (h.element != gemmi::El::H && h.element != gemmi::El::D) continue;
                for (const gemmi::Op& op : data.ops.sym_ops)
                    for (const gemmi::Op::Tran& t : data.ops.cen_ops) {
                        const std::array<double, 3> y = op.apply_to_xyz({h.fract.x, h.fract.y, h.fract.z});
                        gemmi::Fractional d(y[0] + double(t[0]) / gemmi::Op::DEN - c.fract.x,
                                            y[1] + double(t[1]) / gemmi::Op::DEN - c.fract.y,
                                            y[2] + double(t[2]) / gemmi::Op::DEN - c.fract.z);
                        if (cell.orthogonalize_difference(d.wrap_to_zero()).length() < kBondCH) return true;
                    }
            }
        }
        return false;
    }
    const double carbon = countOf(composition, "C"), hydrogen = countOf(composition, "H");
    return carbon > 0 && hydrogen > 0 && data.mineralName.empty() && countOf(composition, "O") < 3 * carbon;
}

// The chemical name card: in a ZAM run of an inorganic substance, the CIF's systematic or common
// name when it passes the evaluation's name and element checks, else a name formed from the
// formula that passes them; otherwise the CIF's name as it is.
std::string chemicalName(const ImportData& data, const Composition& composition, bool isOrganic, bool zam,
                         const ImportOptions& options, const std::string& formulaCard, Messages& messages) {
    const bool qx = options.run == "qx";
    struct Given {
        std::string text;
        const char* tag;
    };
    // (a QX name keeps its "^": the separator of its number field)
    auto plain = [&](const std::string& t) { return qx ? t : withoutMarkup(t); };
    std::vector<Given> given;
    if (!data.systematicName.empty()) given.push_back({plain(data.systematicName), "_chemical_name_systematic"});
    if (!data.commonName.empty() && !qx) given.push_back({plain(data.commonName), "_chemical_name_common"});
    if (!zam || isOrganic || options.standardNames.empty()) {
        if (!given.empty()) return nameText(given[0].text, !qx, messages, given[0].tag);
        if (zam && isOrganic && !formulaCard.empty()) {
            messages.add("_chemical_name_systematic", "missing: the formula is the name of this organic substance");
            return formulaCard;
        }
        messages.add("_chemical_name_systematic", "missing: no chemical name card");
        return {};
    }
    const StandardNames standard(options.standardNames);
    for (const Given& g : given) {
        Messages quiet("");
        const std::string t = nameText(g.text, true, quiet, g.tag);
        const std::string problem = standard.problem(t, composition);
        if (problem.empty()) return nameText(g.text, true, messages, g.tag);
        messages.add(g.tag, "\"" + t + "\" would not pass the name check: " + problem);
    }
    auto has = [](const std::string& f) { return f.find("H2O") != std::string::npos || f.find("H2 O") != std::string::npos; };
    const std::string formed = nameFromComposition(composition, has(data.structuralFormula) || has(data.formula));
    const std::string problem = formed.size() > kTextColumns ? "longer than the card" : standard.problem(formed, composition);
    const char* tag = given.empty() ? "_chemical_name_systematic" : given[0].tag;
    if (!formed.empty() && problem.empty()) {
        messages.add(tag, std::string(given.empty() ? "missing" : "not used") + ": the name formed from the formula, \"" +
                              formed + "\", punched");
        return formed;
    }
    if (!given.empty()) return nameText(given[0].text, true, messages, given[0].tag);
    if (!formed.empty()) {
        messages.add(tag, "missing: the name formed from the formula, \"" + formed + "\", punched, though " + problem);
        return nameText(formed, true, messages, tag);
    }
    messages.add(tag, "missing: no chemical name card");
    return {};
}

// The deck of one phase; false, with a message, when the phase gives none.
bool phaseDeck(ImportData& data, std::string_view fileName, const ImportOptions& options, Messages& messages,
               std::string& deckText) {
    std::string radiation, punchedWavelength;
    for (const Radiation& r : kRadiations)
        if (sameLetters(r.code, options.radiation)) radiation = r.code, punchedWavelength = r.punched;
    const double lambda = radiationWavelength(radiation);
    if (lambda <= 0) {
        messages.add("--radiation", "unknown radiation \"" + options.radiation + "\"");
        return false;
    }
    for (PeakLine& p : data.peaks) {
        if (p.d > 0) continue;
        const double w = data.wavelength > 0 ? data.wavelength : lambda;
        const double s = w / (2 * std::sin(p.twoTheta / 2 * kPi / 180));
        p.d = p.twoTheta > 0 && p.twoTheta < 180 ? s : 0;
    }
    // A line card holds d-spacings below 100 A (F7.4).
    const std::size_t before = data.peaks.size();
    std::erase_if(data.peaks, [](const PeakLine& p) { return !(p.d > 0 && p.d < 99.99995); });
    if (data.peaks.size() < before)
        messages.add("_pd_peak_d_spacing", std::to_string(before - data.peaks.size()) +
                                               " peak(s) of no d-spacing below 100 A left out");
    if (!data.hasCell && data.peaks.empty()) {
        messages.add("_cell_length_a", "neither a cell nor a peak list: no deck");
        return false;
    }

    if (data.hasCell && data.groupGiven && !data.hasGroup) {
        // a deck of another group (or none) would be a wrong entry, not a poorer one
        messages.add("_space_group_name_H-M_alt", "the space group is not understood and no operations give it: no deck");
        return false;
    }
    if (data.hasCell && !data.groupGiven && !data.sites.empty() && data.peaks.empty()) {
        messages.add("_space_group_name_H-M_alt", "atom sites without a space group: no deck");
        return false;
    }
    TableSymbol sg;
    if (data.hasCell && data.hasGroup) {
        sg = tableSymbol(data.ops, data.group);
        if (sg.symbol.empty())
            messages.add("_space_group_name_H-M_alt", "the space group has no symbol in the space-group table; card 3 without it");
    }
    if (data.hasCell && sg.system == 'X') {
        messages.add("_space_group_name_H-M_alt", "crystal system unknown, the cell punched as anorthic");
        sg.system = 'A';
    }
    const bool zam = options.run == "zam", qx = options.run == "qx", bank = zam || qx;
    Deck deck(identifier(options, data.blockName), sg.system);
    int32_t ithmx = static_cast<int32_t>(std::min(options.twoThetaMax, 180.0));

    std::array<double, 6> punched{};
    gemmi::UnitCell cell;
    if (data.hasCell) {
        cellCards(deck, data, sg, qx, punched);
        const std::vector<int> given = punchedParameters(sg, data);
        // The cell as the deck states it, completed as the crystal system implies.
        std::array<double, 6> p = punched;
        switch (sg.system) {
        case 'C': p = {p[0], p[0], p[0], 90, 90, 90}; break;
        case 'T': p = {p[0], p[0], p[2], 90, 90, 90}; break;
        case 'H': p = {p[0], p[0], p[2], 90, 90, 120}; break;
        case 'R': p = sg.rhombohedralAxes ? std::array<double, 6>{p[0], p[0], p[0], p[3], p[3], p[3]}
                                          : std::array<double, 6>{p[0], p[0], p[2], 90, 90, 120}; break;
        case 'O': p[3] = p[4] = p[5] = 90; break;
        case 'M':
            for (int i = 3; i < 6; ++i)
                if (std::find(given.begin(), given.end(), i) == given.end()) p[static_cast<std::size_t>(i)] = 90;
            break;
        default: break;
        }
        // A cell that lacks the symmetry of its space group loses what the deck does not punch.
        for (std::size_t i = 0; i < 6; ++i) {
            const double tol = i < 3 ? 1e-4 * p[i] + 1e-5 : 0.001;
            if (std::abs(p[i] - data.cell[i].value) > tol) {
                messages.add("_cell_length_a", "the cell does not have the metric of its space group; punched as the "
                                               "crystal system implies");
                break;
            }
        }
        cell.set(p[0], p[1], p[2], p[3], p[4], p[5]);
        if (!(cell.volume > 0)) {
            messages.add("_cell_length_a", "the six numbers are not a cell: no deck");
            return false;
        }
    } else {
        deck.add('1');
    }

    // Lines: the peak list, else the pattern of the structure.
    std::vector<Line> lines;
    bool calculated = false;
    std::vector<PatternLine> pattern;
    double cut = 0;
    if (!data.peaks.empty()) {
        std::stable_sort(data.peaks.begin(), data.peaks.end(), [](const PeakLine& a, const PeakLine& b) { return a.d > b.d; });
        // Observed lines are data: all of them are kept unless a 2-theta maximum was asked for,
        // and the pattern analysis then reaches the last one.
        const double limit = options.twoThetaMaxGiven ? options.twoThetaMax : 180;
        std::size_t beyond = 0;
        for (const PeakLine& p : data.peaks) {
            const double s = lambda / (2 * p.d);
            if (s >= 1 || 2 * std::asin(s) * 180 / kPi > limit) {
                ++beyond;
                continue;
            }
            pattern.push_back({p.d, 2 * std::asin(s) * 180 / kPi, p.intensity, p.h, p.k, p.l});
        }
        if (beyond)
            messages.add("_pd_peak_d_spacing", std::to_string(beyond) + " peak(s) beyond 2-theta " +
                                                   trimmed(number(fortio::layout<"(F6.2)">, limit)) + " with " + radiationWords(radiation) +
                                                   " radiation left out");
        if (!pattern.empty() && !options.twoThetaMaxGiven)
            ithmx = std::max(ithmx, static_cast<int32_t>(std::min(std::ceil(pattern.back().twoTheta), 180.0)));
        lines = scaled(pattern, true, cut);
    } else if (data.hasCell && data.hasGroup && !data.sites.empty()) {
        bool tooLarge = false;
        pattern = calculatedLines(cell, data.ops, data.sites, lambda, options.twoThetaMax, tooLarge);
        if (tooLarge)
            messages.add("_atom_site_label", "the structure is too large for a calculated pattern: a deck without lines");
        lines = scaled(pattern, false, cut);
        calculated = !lines.empty();
    } else {
        messages.add("_atom_site_label", "no atom sites and no peak list: a deck without lines");
    }
    if (cut > 0)
        messages.add(data.peaks.empty() ? "_atom_site_label" : "_pd_peak_d_spacing",
                     "the deck holds " + std::to_string(kMaxLines) + " lines, which reach 2-theta " + trimmed(number(fortio::layout<"(F6.2)">, cut)) +
                         " of the " + trimmed(number(fortio::layout<"(F6.2)">, options.twoThetaMax)) + " asked for; the lines beyond are left out");
    for (Line& ln : lines)
        if (std::max({std::abs(ln.h), std::abs(ln.k), std::abs(ln.l)}) > 99) {
            messages.add("_refln_index_h", "indices beyond 99 do not fit the line card; line left unindexed");
            ln.indexed = false;
        }

    // Card 3: space group, Z, densities.
    double dx = 0;
    if (data.hasCell && !data.sites.empty() && data.hasGroup) dx = siteDensity(data, cell);
    else if (data.diffrnDensity.present) dx = data.diffrnDensity.value;
    if (data.hasCell || data.measuredDensity.present) {
        std::string& c3 = deck.add('3');
        if (data.hasCell) {
            card::put(c3, 1, 8, sg.symbol);
            if (data.z.present && data.z.value > 0 && data.z.value < 1000) {
                const std::string z = data.z.value == std::floor(data.z.value)
                                          ? integer(fortio::layout<"(I6)">, static_cast<int32_t>(data.z.value))
                                          : number(fortio::layout<"(F6.2)">, data.z.value);
                card::put(c3, 20, 6, z);
            }
            if (dx >= 0.0005 && dx < 100) card::put(c3, 38, 6, number(fortio::layout<"(F6.3)">, dx));
        }
        if (data.measuredDensity.present && data.measuredDensity.value > 0 && data.measuredDensity.value < 100)
            card::put(c3, 30, 6, number(fortio::layout<"(F6.3)">, data.measuredDensity.value));
    }

    // Card 7 first (the name is checked against it): the structural formula as the editor wrote
    // it, else the sum formula, else the content of the sites.
    std::string f;
    if (!data.structuralFormula.empty()) f = formulaText(data.structuralFormula, messages, "_chemical_formula_structural");
    if (f.empty() && !data.formula.empty()) f = formulaText(data.formula, messages, "_chemical_formula_sum");
    if (f.empty() && data.formula.empty() && data.structuralFormula.empty()) {
        const std::string sites = data.hasCell && data.hasGroup ? siteFormula(data, cell) : std::string();
        if (!sites.empty()) {
            f = formulaText(sites, messages, "_atom_site_occupancy");
            if (!f.empty())
                messages.add("_chemical_formula_sum", "missing: the formula of the sites, " + sites + ", punched");
        }
        if (f.empty()) messages.add("_chemical_formula_sum", "missing: no formula card");
    }
    const Composition composition = compositionOf(f);
    const bool isOrganic = organic(data, cell, composition);

    // Card 5: an organic substance is kept from the inorganic name rules; a mineral names its groups.
    if (bank) {
        std::string& c5 = deck.add('5');
        card::put(c5, isOrganic ? 2 : 1, isOrganic ? 'O' : 'I');
        if (!data.mineralName.empty()) {
            card::put(c5, 3, 'M');
            const std::string groups = mineralGroupFields(data.mineralName, options.minerals);
            if (!groups.empty()) card::put(c5, 25, static_cast<int>(groups.size()), groups);
        }
    }
    // Card 6: the chemical name, then the mineral name.
    std::string name = chemicalName(data, composition, isOrganic, zam, options, f, messages);
    int nameCard = 0;
    if (!name.empty()) {
        std::string& c6 = deck.add('6', ++nameCard);
        card::put(c6, 1, kTextColumns, name);
        card::put(c6, 69, qx ? 'N' : 'P');
    }
    if (!data.mineralName.empty()) {
        std::string& c6 = deck.add('6', ++nameCard);
        card::put(c6, 1, kTextColumns, nameText(data.mineralName, false, messages, "_chemical_name_mineral"));
        card::put(c6, 69, 'M');
    }
    if (!f.empty()) card::put(deck.add('7', 1), 1, kTextColumns, f);

    referenceCard(deck, data, options, fileName, messages);

    // Card B: where the lines come from.
    std::string source;
    if (calculated) {
        std::string what = data.mineralName.substr(0, data.mineralName.find(','));
        if (what.empty()) what = name;
        for (char& ch : what) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        source = "Calculated from the structure" + (what.empty() ? "" : " of " + what) + ", " +
                 radiationWords(radiation) + " radiation.";
        if (source.size() > kTextColumns) source = "Calculated from the structure, " + radiationWords(radiation) + " radiation.";
    } else if (!lines.empty()) {
        source = "Lines from the peak list of CIF data block " + data.blockName.substr(0, 20) + ".";
    }
    if (!source.empty()) card::put(deck.add('B', 1), 1, kTextColumns, source);

    // Cards F and G: radiation, input kind, cut-off, method; intensity kind and mark.
    if (!lines.empty()) {
        std::string& f = deck.add('F');
        card::put(f, 1, 6, radiation);
        card::put(f, 7, 9, punchedWavelength);
        card::put(f, 30, 'D');
        const double cutoff = lines.back().d;
        card::put(f, 33, 5, cutoff < 9.9995 ? number(fortio::layout<"(F5.3)">, cutoff) : number(fortio::layout<"(F5.2)">, std::min(cutoff, 99.99)));
        if (calculated) card::put(f, 41, 'C');
        std::string& g = deck.add('G');
        if (calculated) {
            card::put(g, 1, 'C');
            card::put(g, 3, 'I');
            const double reference = corundum113PerMass(lambda);
            if (dx > 0 && reference > 0) {
                const double rir = perMassStrongest(pattern, cell, dx) / reference;
                if (rir < 999.995) card::put(g, 5, 6, number(fortio::layout<"(F6.2)">, rir));
            }
        }
        const bool indexed = std::any_of(lines.begin(), lines.end(), [](const Line& l) { return l.indexed; });
        const char preliminary = data.qualityMark != ' ' && data.hasCell ? data.qualityMark : data.hasCell && indexed ? 'I' : 'O';
        card::put(g, 24, calculated ? 'C' : preliminary);
        lineCards(deck, lines);
    }
    deck.add('K');
    deckText = deck.text(controlCard(options, ithmx));
    return true;
}

}  // namespace

ImportResult importCif(std::string_view cifText, std::string_view fileName, const ImportOptions& options) {
    ImportResult result;
    Messages messages(fileName);
    try {
        std::vector<ImportData> phases;
        if (!readCif(cifText, BlockChoice{options.block, options.allBlocks}, phases, messages)) {
            result.messages = messages.lines();
            result.status = 1;
            return result;
        }
        // one deck after the other, each with its control card (a file the batch splits)
        for (ImportData& data : phases) {
            if (phases.size() > 1) messages.setBlock(data.blockName);
            std::string deck;
            if (phaseDeck(data, fileName, options, messages, deck)) result.deck += deck;
            else result.status = 1;
        }
        if (result.deck.empty()) result.status = 1;
    } catch (const std::exception& e) {
        messages.add("(file)", std::string("import failed: ") + e.what());
        result.deck.clear();
        result.status = 1;
    }
    result.messages = messages.lines();
    return result;
}

}  // namespace telworn::import

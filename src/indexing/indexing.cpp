#include "indexing/indexing.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "dataset/card.hpp"
#include "driver/job_driver.hpp"
#include "indexing/search.hpp"

namespace telworn::indexing {

namespace {

constexpr const char* kDataFile = "index.dat";
constexpr const char* kTrialId = "INDEX  ";
constexpr int kMinLines = 6;
constexpr std::size_t kTrialsEvaluated = 24;
// A solution of the quick searches this good ends the search: M(N) of the zero-corrected lines
// at least this, and at most this many lines unindexed.
constexpr double kGoodM20 = 30;
constexpr int kGoodUnindexed = 2;
// M(N) below which a cell is suspect.
constexpr double kSuspectM20 = 10;
// A cell whose free dimension this many indexed lines or fewer fix is a zone solution
// (offZoneLines): one of them is spent on the dimension, the rest are too few to tell a lattice
// from a third axis fitted to them.
constexpr int kZoneSolutionLines = 3;
// Angles of a triclinic reduced cell within this of 90 degrees (degrees) are tried as right.
constexpr double kNearRightAngle = 0.6;

std::string pad(std::string s, std::size_t width = 80) {
    s.resize(width, ' ');
    return s;
}

std::string format(const char* layout, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, layout, value);
    return buffer;
}

std::vector<std::string> splitRecords(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
        start = end + 1;
    }
    return out;
}

std::string joinRecords(const std::vector<std::string>& records) {
    std::string out;
    for (const std::string& r : records) out += r + "\n";
    return out;
}

// What one evaluation of a deck in memory left.
struct Evaluation {
    int status = 1;
    bool refined = false;
    std::array<double, 6> cell{};  // the working cell at the end (refined when refined)
    std::array<double, 6> esd{};
    double M = 0, F = 0;
    int MN = 0, FN = 0;
    int lineCount = 0, unindexed = 0;
    std::vector<double> unindexedLines;
    std::vector<std::array<int, 3>> indices;  // h k l the evaluation gave each line it indexed
    std::vector<double> indexedD;             // the d of each of those lines
    std::string lattice;           // from the reduced cell: "CF", "MC", ...
    std::array<double, 6> conventional{};
    std::array<double, 6> reduced{};
};

// The whole evaluation of a deck in memory, on the shared auxiliary files: its exit status, and
// whether it ended normally (else nothing of its data set is to be read).
struct MemoryRun {
    MemoryFolder folder;
    std::ostringstream shown;
    std::istringstream answers;
    Console console{shown, answers, false};
    Run run{console, Clock::fixed(946684800), {kDataFile}};
    int status = 1;
    bool ended = false;

    MemoryRun(std::string_view deck, const std::shared_ptr<const Auxiliary>& auxiliary) {
        folder.inputs[kDataFile] = std::string(deck);
        run.files.memory = &folder;
        run.files.auxiliary = auxiliary;
        try {
            status = runDriver(run);
            ended = true;
        } catch (const std::exception&) {
            status = 1;
        }
    }
};

Evaluation evaluate(const std::string& deck, const std::shared_ptr<const Auxiliary>& auxiliary) {
    Evaluation e;
    const MemoryRun whole(deck, auxiliary);
    const Run& run = whole.run;
    e.status = whole.status;
    if (!whole.ended) return e;
    const DataSet& ds = run.ds;
    const PatternState& p = ds.pattern;
    e.refined = p.refinedCell;
    for (int i = 1; i <= 3; ++i) {
        e.cell[static_cast<std::size_t>(i - 1)] = p.workCell.edge[i];
        e.cell[static_cast<std::size_t>(i + 2)] = p.workCell.angle[i] / 60.0;
    }
    if (p.refinedCell)
        for (int i = 1; i <= 6; ++i) e.esd[static_cast<std::size_t>(i - 1)] = p.cellEsdRefined[i];
    e.M = p.fomM;
    e.F = p.fomF;
    e.FN = p.fomFN;
    e.lineCount = ds.lines.lineCount;
    e.unindexed = p.unindexedCount;
    for (int i = 1; i <= ds.lines.lineCount; ++i) {
        const char f = ds.lines.indexFlag[i];
        if (!(f == ' ' || f == 'M' || f == '+' || f == 'E' || f == 'C')) e.unindexedLines.push_back(ds.lines.dSpacing[i]);
        else {
            e.indices.push_back({ds.lines.hIndex[i], ds.lines.kIndex[i], ds.lines.lIndex[i]});
            e.indexedD.push_back(ds.lines.dSpacing[i]);
        }
    }
    // The N of M(N) as the figures of merit printed it.
    for (const std::string& r : run.files.report.records()) {
        const std::size_t at = r.find(" M(");
        if (at != std::string::npos && r.find("DLIMIT") != std::string::npos) {
            e.MN = std::atoi(r.c_str() + at + 3);
            break;
        }
    }
    const LatticeSymmetry& sym = ds.cell.symmetry;
    if (sym.checked) {
        e.lattice = sym.reducedLattice;
        for (std::size_t i = 0; i < 6; ++i) e.conventional[i] = sym.conventionalCell[i];
        const ReducedCellRecord& r = ds.cell.reducedCellRecord;
        e.reduced = {r.a, r.b, r.c, r.alpha, r.beta, r.gamma};
    }
    return e;
}

// The control card of a numerical run: IJOB 3, IWHO 0, IOUT 2, IDOLSQ as given.
std::string controlCard(int IDOLSQ) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%5d%5d%5d%5d%5d%5d%5d%5s%5d%5d%5d%5d%5d%5s%5d", 3, 0, 0, 0, 2, 0, 0, "", 0,
                  0, 0, 0, 0, "    0", IDOLSQ);
    return buffer;
}

// A card of the data set: text in columns 1-71, the identifier, the system code and the type.
std::string cardOf(const std::string& text, char system, char type, const std::string& id = kTrialId) {
    std::string c = card::blank();
    card::put(c, 1, 71, text);
    card::put(c, 72, 7, id);
    card::put(c, 79, system);
    card::put(c, 80, type);
    return c;
}

// Columns 1-51 of card 1 (or of card 2, the esds) as the system gives the cell: only the edges and angles it does not fix.
std::string cellColumns(char system, const std::array<double, 6>& c, bool esds = false) {
    // Card 1 as its layout writes it; card 2 with the decimals the example decks punch.
    const char* edge = "%9.5f";
    const char* angle = esds ? "%8.3f" : "%8.4f";
    std::string s;
    auto put = [&](bool given, const char* layout, double v, std::size_t width) {
        s += given ? format(layout, v) : std::string(width, ' ');
    };
    const bool all = system == 'A';
    if (system == 'R' && std::fabs(c[5] - 120) > 1) {
        // Rhombohedral axes: a and α.
        put(true, edge, c[0], 9);
        s += std::string(18, ' ');
        put(true, angle, c[3], 8);
        return s;
    }
    put(true, edge, c[0], 9);
    put(system == 'O' || system == 'M' || all, edge, c[1], 9);
    put(system != 'C', edge, c[2], 9);
    put(all, angle, c[3], 8);
    put(system == 'M' || all, angle, c[4], 8);
    put(all, angle, c[5], 8);
    return s;
}

std::string genericSpaceGroup(char system, char lattice) {
    switch (system) {
        case 'C': return lattice == 'F' ? "Fm3m" : lattice == 'I' ? "Im3m" : "Pm3m";
        case 'T': return lattice == 'I' ? "I4/mmm" : "P4/mmm";
        case 'H': return "P6/mmm";
        case 'R': return "R-3m";
        case 'O':
            return lattice == 'F' ? "Fmmm" : lattice == 'I' ? "Immm" : lattice == 'C' ? "Cmmm" : lattice == 'A' ? "Ammm" : "Pmmm";
        case 'M': return lattice == 'C' ? "C2/m" : lattice == 'I' ? "I2/m" : "P2/m";
        default: return "P-1";
    }
}

// The numerical deck of the lines: control card, cell, space group, wavelength, lines, end.
std::string numericalDeck(const std::vector<Peak>& lines, double wavelength, char system,
                          const std::array<double, 6>& cell, const std::string& spaceGroup, int IDOLSQ) {
    std::vector<std::string> r;
    r.push_back(controlCard(IDOLSQ));
    r.push_back(cardOf(cellColumns(system, cell), system, '1'));
    r.push_back(cardOf(spaceGroup, system, '3'));
    r.push_back(cardOf("      " + format("%9.7f", wavelength) + std::string(14, ' ') + "D", system, 'F'));
    for (std::size_t i = 0; i < lines.size(); i += 3) {
        std::string text;
        for (std::size_t j = i; j < std::min(lines.size(), i + 3); ++j) {
            const double inten = std::clamp(std::round(lines[j].intensity), 0.0, 999.0);
            text += pad(format("%7.4f", lines[j].d) + format("%3.0f", inten), 23);
        }
        text = pad(text, 69);
        text += format("%2.0f", static_cast<double>(i / 3 + 1)).substr(0, 2);
        r.push_back(cardOf(text, system, 'I'));
    }
    r.push_back(cardOf("", system, 'K'));
    return joinRecords(r);
}

// The input deck with card 1 (and 2) carrying the cell, card 3 the space group (the punched one
// unless it does not fit the lattice found), and the system code in column 79 of every card.
std::string filledDeck(const std::string& deck, char system, const std::array<double, 6>& cell,
                       const std::array<double, 6>& esd, const std::string& spaceGroup) {
    std::vector<std::string> r = splitRecords(deck);
    if (r.empty()) return deck;
    std::string id = kTrialId;
    for (std::size_t i = 1; i < r.size(); ++i)
        if (r[i].size() >= 80) {
            id = std::string(card::field(r[i], 72, 7));
            break;
        }
    bool has1 = false, has2 = false, has3 = false;
    std::size_t after1 = 1, after2 = 0;
    const bool anyEsd = std::any_of(esd.begin(), esd.end(), [](double x) { return x > 0; });
    for (std::size_t i = 1; i < r.size(); ++i) {
        std::string& c = r[i];
        if (c.size() < 80) continue;
        const char type = card::at(c, 80);
        if (type == '1' && !has1) {
            has1 = true;
            card::put(c, 1, 51, cellColumns(system, cell));
            after1 = i + 1;
        } else if (type == '2' && !has2) {
            has2 = true;
            if (anyEsd) card::put(c, 1, 51, cellColumns(system, esd, true));
            after2 = i + 1;
        } else if (type == '3') {
            has3 = true;
            card::put(c, 1, 8, spaceGroup);
        }
        card::put(c, 79, system);
    }
    if (!has1) {
        r.insert(r.begin() + 1, cardOf(cellColumns(system, cell), system, '1', id));
        after1 = 2;
    }
    if (!has2 && anyEsd) {
        r.insert(r.begin() + static_cast<std::ptrdiff_t>(after1), cardOf(cellColumns(system, esd, true), system, '2', id));
        after2 = after1 + 1;
    }
    if (!has3) {
        std::size_t at = std::max(after1, after2);
        r.insert(r.begin() + static_cast<std::ptrdiff_t>(at), cardOf(spaceGroup, system, '3', id));
    }
    return joinRecords(r);
}

// The space group the deck gives, or blank.
std::string deckSpaceGroup(const std::string& deck) {
    for (const std::string& c : splitRecords(deck))
        if (c.size() >= 80 && card::at(c, 80) == '3') {
            std::string s(card::field(c, 1, 8));
            s.erase(s.find_last_not_of(' ') + 1);
            return s;
        }
    return "";
}

// The conventional cell of a monoclinic lattice with b unique (β the angle that is not 90).
std::array<double, 6> bUnique(std::array<double, 6> c) {
    const double da = std::fabs(c[3] - 90), db = std::fabs(c[4] - 90), dg = std::fabs(c[5] - 90);
    if (da > db && da > dg) return {c[1], c[0], c[2], 90, c[3], 90};
    if (dg > db && dg > da) return {c[0], c[2], c[1], 90, c[5], 90};
    return c;
}

// Settings of a conventional cell whose axes a space group may put in another order. The axis
// an A or C centring leaves out stays where it is: the centring letter of the group is kept.
std::vector<std::array<double, 6>> settings(char system, const std::array<double, 6>& c, char lattice = 'P') {
    if (system == 'O') {
        std::array<int, 3> p = {0, 1, 2};
        const std::size_t fixed = lattice == 'C' ? 2 : lattice == 'A' ? 0 : 3;
        std::vector<std::array<double, 6>> out;
        do
            if (fixed == 3 || p[fixed] == static_cast<int>(fixed))
                out.push_back({c[static_cast<std::size_t>(p[0])], c[static_cast<std::size_t>(p[1])], c[static_cast<std::size_t>(p[2])], 90, 90, 90});
        while (std::next_permutation(p.begin(), p.end()));
        return out;
    }
    if (system == 'M') return {c, {c[2], c[1], c[0], 90, c[4], 90}};
    if (system == 'R') {
        // Hexagonal axes, and the rhombohedral axes a deck may punch its indices on.
        const double ah = c[0], ch = c[2];
        const double a = std::sqrt(3 * ah * ah + ch * ch) / 3;
        const double alpha = 2 * std::asin(std::min(1.0, 1.5 / std::sqrt(3 + (ch / ah) * (ch / ah)))) * 180 / kPi;
        return {c, {a, a, a, alpha, alpha, alpha}};
    }
    return {c};
}

double volumeOf(const std::array<double, 6>& c) {
    const double r = kPi / 180;
    const double ca = std::cos(c[3] * r), cb = std::cos(c[4] * r), cg = std::cos(c[5] * r);
    return c[0] * c[1] * c[2] * std::sqrt(std::max(0.0, 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg));
}

// The fewest indexed lines off one zone of the cell (a lattice plane through the origin of
// reciprocal space, [uvw] its axis): the lines that alone fix the dimension the zone leaves free.
// A cubic cell has none free; a tetragonal, hexagonal or rhombohedral one only c, by the lines
// with l not 0; a cell of lower symmetry one for every zone, here those of axes with components
// -1, 0 and 1.
int offZoneLines(char system, const std::vector<std::array<int, 3>>& indices) {
    const int all = static_cast<int>(indices.size());
    if (system == 'C') return all;
    auto off = [&](int u, int v, int w) {
        int n = 0;
        for (const auto& i : indices) n += u * i[0] + v * i[1] + w * i[2] != 0;
        return n;
    };
    if (system == 'T' || system == 'H' || system == 'R') return off(0, 0, 1);
    int fewest = all;
    for (int u = -1; u <= 1; ++u)
        for (int v = -1; v <= 1; ++v)
            for (int w = 0; w <= 1; ++w)
                if (w == 1 || v == 1 || (v == 0 && u == 1)) fewest = std::min(fewest, off(u, v, w));  // [uvw] or [-u-v-w]
    return fewest;
}

bool sameReduced(const std::array<double, 6>& x, const std::array<double, 6>& y) {
    if (std::fabs(volumeOf(x) - volumeOf(y)) > 0.01 * volumeOf(x)) return false;
    std::array<double, 3> ex = {x[0], x[1], x[2]}, ey = {y[0], y[1], y[2]};
    std::sort(ex.begin(), ex.end());
    std::sort(ey.begin(), ey.end());
    for (std::size_t i = 0; i < 3; ++i)
        if (std::fabs(ex[i] - ey[i]) > 0.005 * ex[i]) return false;
    return true;
}

// The lines with a zero shift (degrees 2θ, observed minus true) taken out.
std::vector<Peak> correctedLines(std::vector<Peak> lines, double wavelength, double zeroShift) {
    for (Peak& p : lines) {
        const double tt = 2 * std::asin(std::min(1.0, wavelength / (2 * p.d))) * 180 / kPi - zeroShift;
        p.d = wavelength / (2 * std::sin(tt * kPi / 360));
    }
    return lines;
}

// The shape of the search's fit that a crystal system's cell has (a monoclinic one with b
// unique, a rhombohedral one on hexagonal axes, as the refinement takes them).
Shape shapeOf(char system) {
    switch (system) {
        case 'C': return Shape::Cubic;
        case 'T': return Shape::Tetragonal;
        case 'H': case 'R': return Shape::Hexagonal;
        case 'O': return Shape::Orthorhombic;
        case 'M': return Shape::Monoclinic;
        default: return Shape::Triclinic;
    }
}

// A lattice to judge: crystal-system code, centring and conventional cell.
struct Candidate {
    char system;
    char lattice;
    std::array<double, 6> cell;
};

// The crystal-system code of a trial's shape.
char systemOf(const Trial& t) {
    switch (t.shape) {
        case Shape::Cubic: return 'C';
        case Shape::Tetragonal: return 'T';
        case Shape::Hexagonal: return t.centring == 'R' ? 'R' : 'H';
        case Shape::Orthorhombic: return 'O';
        case Shape::Monoclinic: return 'M';
        case Shape::Triclinic: break;
    }
    return 'A';
}

// Whether a system has a lattice of the centring.
bool centringFits(char system, char centring) {
    switch (system) {
        case 'C': return std::string("PIF").find(centring) != std::string::npos;
        case 'T': return centring == 'P' || centring == 'I';
        case 'H': return centring == 'P';
        case 'R': return centring == 'R';
        case 'O': return centring != 'R';
        case 'M': return std::string("PCAI").find(centring) != std::string::npos;
        default: return centring == 'P';
    }
}

// Higher for a system of higher symmetry.
int rank(char system) {
    static const std::string kOrder = "AMOTRHC";
    return static_cast<int>(kOrder.find(system));
}

// The candidate refined by the evaluation on the corrected lines, then its deck (in the setting
// of the punched space group that fits best) evaluated as `telworn` evaluates it.
// With `keepUnrefined`, the candidate's cell (made from a refined one) is kept as it is, without
// esds, when the evaluation's refinement of it indexes the lines worse.
bool judge(Candidate k, const Trial& t, const std::vector<Peak>& corrected, const std::vector<Peak>& lines,
           const std::array<double, 6>& reducedCell, const Options& options, const std::string& punchedGroup,
           Solution& best, bool keepUnrefined = false) {
    if (k.system == 'O' && k.lattice == 'B') {
        // The B-centred setting as the C-centred one: b and c exchanged.
        std::swap(k.cell[1], k.cell[2]);
        k.lattice = 'C';
    }
    const char system = k.system, lattice = k.system == 'R' ? 'R' : k.lattice;
    if (options.systems.find(system) == std::string::npos) return false;
    std::array<double, 6> conventional = k.cell;
    if (system == 'M') conventional = bUnique(conventional);
    if (system == 'R' && std::fabs(conventional[5] - 120) > 1) {
        // Rhombohedral axes: the refinement takes the cell on hexagonal axes.
        const double a = conventional[0], alpha = conventional[3] * kPi / 180;
        const double ah = 2 * a * std::sin(alpha / 2), ch = a * std::sqrt(3 + 6 * std::cos(alpha));
        conventional = {ah, ah, ch, 90, 90, 120};
    }
    const std::string group = genericSpaceGroup(system, lattice);
    Evaluation refined =
        evaluate(numericalDeck(corrected, options.wavelength, system, conventional, group, 1), options.auxiliary);
    // The trial's zero shift came from lines the search indexed by their nearest reflections (or
    // from a box of the exhaustive search): refined again with the cell on the indices the
    // evaluation gave, the lines corrected by it and the cell refined on them once more. Kept when
    // the figure the solutions are ranked by is no worse and no line more is left unindexed.
    double zeroShift = t.zeroShift;
    if (refined.refined) {
        std::vector<FitLine> fit;
        for (std::size_t i = 0; i < refined.indices.size(); ++i) {
            const SearchLines one = searchLines({refined.indexedD[i]}, options.wavelength);
            fit.push_back({refined.indices[i], one.q[0], one.slope[0]});
        }
        Metric metric;
        double shift = 0;
        // A monoclinic cell has b unique: its cross term is E, of hl.
        if (fitMetric(shapeOf(system), 4, fit, metric, shift) && shift != 0 &&
            std::fabs(zeroShift + shift) <= kMaxZeroShift) {
            const Evaluation again = evaluate(numericalDeck(correctedLines(lines, options.wavelength, zeroShift + shift),
                                                            options.wavelength, system, directCell(metric), group, 1),
                                              options.auxiliary);
            if (again.status == 0 && again.refined && again.unindexed <= refined.unindexed && again.M >= refined.M) {
                refined = again;
                zeroShift += shift;
            }
        }
    }
    std::array<double, 6> cell = refined.refined ? refined.cell : conventional;
    std::array<double, 6> esd = refined.refined ? refined.esd : std::array<double, 6>{};
    if (keepUnrefined) {
        // A monoclinic cell with β near 90 degrees refined on rough lines may take the wrong sign
        // of h for the lines h0l and -h0l, and β goes astray.
        Evaluation start =
            evaluate(numericalDeck(corrected, options.wavelength, system, conventional, group, 0), options.auxiliary);
        if (start.status == 0 && start.M > refined.M) {
            refined = start;
            zeroShift = t.zeroShift;
            cell = conventional;
            esd = {};
        }
    }
    if (system == 'M') cell = bUnique(cell);
    // The punched space group, unless its lattice letter is not the one found (a centred
    // setting of a triclinic cell, say, which the reduced cell does not take).
    const bool punchedFits = !punchedGroup.empty() &&
                             (punchedGroup[0] == lattice || system == 'M' || system == 'O' || system == 'R');
    const std::string useGroup = punchedFits ? punchedGroup : group;
    bool any = false;
    for (const auto& setting : settings(system, cell, useGroup[0])) {
        std::array<double, 6> sesd = esd;
        if (system == 'O')
            for (std::size_t a = 0; a < 3; ++a)
                for (std::size_t m = 0; m < 3; ++m)
                    if (setting[a] == cell[m]) sesd[a] = esd[m];
        if (system == 'M' && setting[0] != cell[0]) std::swap(sesd[0], sesd[2]);
        if (system == 'R' && setting[5] != cell[5]) {
            // Rhombohedral axes: the esds of a and α propagated from those of a and c.
            const auto rh = [&](double ah, double ch) { return settings('R', {ah, ah, ch, 90, 90, 120})[1]; };
            const double h = 1e-6;
            const auto r0 = rh(cell[0], cell[2]), ra = rh(cell[0] + h, cell[2]), rc = rh(cell[0], cell[2] + h);
            for (std::size_t i : {std::size_t{0}, std::size_t{3}}) {
                const double ga = (ra[i] - r0[i]) / h * esd[0], gc = (rc[i] - r0[i]) / h * esd[2];
                sesd[i] = std::sqrt(ga * ga + gc * gc);
            }
            sesd[1] = sesd[2] = sesd[0];
            sesd[4] = sesd[5] = sesd[3];
        }
        const std::string deck = options.deck.empty()
                                     ? numericalDeck(lines, options.wavelength, system, setting, useGroup, 0)
                                     : filledDeck(options.deck, system, setting, sesd, useGroup);
        const Evaluation e = evaluate(deck, options.auxiliary);
        if (e.status != 0) continue;
        if (any && e.M <= best.M20) continue;
        any = true;
        best.system = system;
        best.lattice = system == 'R' ? 'R' : useGroup[0];
        best.spaceGroup = useGroup;
        best.cell = setting;
        best.esd = sesd;
        best.volume = volumeOf(setting);
        best.M20 = e.M;
        best.MN = e.MN;
        best.FN = e.F;
        best.FNN = e.FN;
        best.zeroShift = zeroShift;
        best.unindexed = e.unindexed;
        best.indexed = e.lineCount - e.unindexed;
        best.unindexedLines = e.unindexedLines;
        // The Niggli cell of the cell reported, as the evaluation of its deck reduced it (the
        // refinement's run reduced the cell it started from).
        best.reduced = e.reduced[0] > 0 ? e.reduced : refined.reduced[0] > 0 ? refined.reduced : reducedCell;
        best.deck = deck;
        best.correctedM20 = refined.M;
        best.correctedUnindexed = refined.unindexed;
        best.offZone = offZoneLines(system, refined.indices);
    }
    return any && best.M20 > 0;
}

// The figure solutions are ranked by: M(N) of the lines with the zero shift taken out, less for every line left unindexed, and more for a
// cell of higher symmetry. A pattern of few lines is indexed by low-symmetry cells that have more
// parameters to fit it with: a triclinic cell refined on 17 lines of a cubic pattern reaches an
// M(N) about twice the cubic cell's, and a triclinic cell refined on a monoclinic pattern 1.7
// times the monoclinic cell's. A cell that indexes as well with fewer parameters is the better
// description; the weights let it through up to such factors.
double rankingFigure(const Solution& s) {
    double weight = 1.0;
    switch (s.system) {
        case 'C': weight = 4.0; break;
        case 'H': case 'R': case 'T': weight = 3.0; break;
        case 'O': weight = 2.5; break;
        case 'M': weight = 2.0; break;
        default: break;
    }
    // Below 10 a cell is suspect whatever its symmetry: no weight lifts it above a plausible one.
    if (s.correctedM20 < kSuspectM20) weight = 1.0;
    // So is a zone solution: lines nearly all of one zone and a third axis, often short, that a
    // few lines fix. The short axis leaves few calculated lines, so M(N) is high whatever the
    // lattice; the cell counts as one that leaves a line more unindexed, without the weight of its
    // symmetry.
    int unindexed = s.correctedUnindexed;
    if (s.offZone <= kZoneSolutionLines) {
        weight = 1.0;
        ++unindexed;
    }
    return s.correctedM20 * weight * std::pow(0.6, unindexed);
}

// Every trial judged by the evaluation: its primitive cell reduced and checked for lattice
// symmetry, then the lattice the metric implies (and the trial's own shape) refined and its deck
// evaluated as `telworn` would.
void judgeTrials(const std::vector<Trial>& trials, const std::vector<Peak>& lines, const Options& options,
                 const std::string& punchedGroup, std::vector<Solution>& found) {
    for (const Trial& t : trials) {
        // Lines with the zero shift taken out, for the reduction and the refinement.
        const std::vector<Peak> corrected = correctedLines(lines, options.wavelength, t.zeroShift);
        const Evaluation reduced =
            evaluate(numericalDeck(corrected, options.wavelength, 'A', t.primitive, "P-1", 0), options.auxiliary);
        if (reduced.lattice.size() != 2 || reduced.lattice == "  ") continue;
        Candidate c{reduced.lattice[0], reduced.lattice[1], reduced.conventional};
        if (c.system == 'R') c.lattice = 'R';
        // The trial's own shape as well, when the metric's symmetry is higher: the lattice check
        // takes edges 0.4 % apart as equal, and a cell with a and b that close may be orthorhombic.
        const char ownSystem = systemOf(t);
        const Candidate own{ownSystem, centringFits(ownSystem, t.centring) ? t.centring : 'P', t.conventional};
        for (const Candidate& k : {c, own}) {
            if (&k == &own && (own.system == c.system || rank(own.system) > rank(c.system))) continue;
            Solution s;
            if (!judge(k, t, corrected, lines, reduced.reduced, options, punchedGroup, s)) continue;
            found.push_back(s);
            if (k.system != 'A' && k.system != 'M') continue;
            // A reduced cell with two angles near 90 degrees: the primitive monoclinic cell (or,
            // with three, orthorhombic) that the lattice check's tolerance of rough lines missed.
            const std::array<double, 6> r = s.reduced;  // the Niggli cell of the refined cell
            int right = 0;
            for (std::size_t i = 3; i < 6; ++i) right += std::fabs(r[i] - 90) < kNearRightAngle;
            if (k.system == 'A' && right >= 2) {
                // The angle farthest from 90 is β of the monoclinic cell; with all three near,
                // the orthorhombic cell is tried as well.
                std::size_t unique = 3;
                for (std::size_t i = 4; i < 6; ++i)
                    if (std::fabs(r[i] - 90) > std::fabs(r[unique] - 90)) unique = i;
                std::array<double, 6> mono = r;
                for (std::size_t i = 3; i < 6; ++i)
                    if (i != unique) mono[i] = 90;
                std::vector<Candidate> pseudo = {{'M', 'P', mono}};
                if (right == 3) pseudo.push_back({'O', 'P', {r[0], r[1], r[2], 90, 90, 90}});
                for (const Candidate& p : pseudo) {
                    Solution m;
                    if (judge(p, t, corrected, lines, reduced.reduced, options, punchedGroup, m, true))
                        found.push_back(m);
                }
            }
            // A triclinic or monoclinic cell refined by the evaluation may show the symmetry of
            // its lattice that the trial, fitted to rough lines, missed. (A monoclinic cell of a
            // lattice of higher symmetry, such as the primitive cell of an orthorhombic C lattice
            // with a and c nearly equal, refines badly: the lines h k l and l k h that coincide
            // are given to either, and the edges wander.)
            const Evaluation again =
                evaluate(numericalDeck(corrected, options.wavelength, 'A', r, "P-1", 0), options.auxiliary);
            if (again.lattice.size() != 2 || again.lattice == "  " || rank(again.lattice[0]) <= rank(k.system)) continue;
            const Candidate higher{again.lattice[0], again.lattice[1], again.conventional};
            Solution h;
            if (judge(higher, t, corrected, lines, again.reduced, options, punchedGroup, h)) found.push_back(h);
        }
    }
}

}  // namespace

bool looksLikeDeck(std::string_view text) {
    // A list's comment rows ('#') may be as long as cards: they count for neither, and a file
    // that opens with one is a list (a deck opens with its control card).
    const std::vector<std::string> r = splitRecords(text);
    auto comment = [](const std::string& record) { return record.starts_with('#'); };
    if (r.empty() || comment(r[0])) return false;
    int cards = 0;
    for (std::size_t i = 1; i < r.size(); ++i)
        if (r[i].size() >= 80 && !comment(r[i])) ++cards;
    return cards >= 2;
}

DeckLines linesOfDeck(std::string_view deck, const std::shared_ptr<const Auxiliary>& auxiliary) {
    DeckLines out;
    const MemoryRun whole(deck, auxiliary);
    const Run& run = whole.run;
    const ObservedLine& l = run.linesAsRead.lineCount > 0 ? run.linesAsRead : run.ds.lines;
    for (int i = 1; i <= l.lineCount; ++i) out.lines.push_back({l.dSpacing[i], static_cast<double>(l.intensity[i])});
    out.wavelength = run.ds.wavelength;
    if (out.lines.empty()) out.error = "the deck gives no observed lines";
    return out;
}

DeckLines linesOfList(std::string_view text, bool twoTheta, double wavelength) {
    DeckLines out;
    out.wavelength = wavelength;
    int row = 0;
    for (const std::string& line : splitRecords(text)) {
        ++row;
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream in(line);
        double value = 0, intensity = 0;
        if (!(in >> value)) {
            out.error = "row " + std::to_string(row) + ": not a number: " + line;
            return out;
        }
        if (!(in >> intensity)) intensity = 0;
        std::string rest;
        if (in.fail() && !in.eof()) {
            out.error = "row " + std::to_string(row) + ": unreadable intensity: " + line;
            return out;
        }
        if (!(value > 0) || !std::isfinite(value)) {
            out.error = "row " + std::to_string(row) + ": a " + (twoTheta ? "2-theta" : "d-spacing") +
                        " must be positive: " + line;
            return out;
        }
        double d = value;
        if (twoTheta) {
            if (value >= 180) {
                out.error = "row " + std::to_string(row) + ": 2-theta must be below 180 degrees: " + line;
                return out;
            }
            d = wavelength / (2 * std::sin(value * kPi / 360));
        }
        out.lines.push_back({d, intensity});
    }
    if (out.lines.empty()) out.error = "the list gives no lines";
    return out;
}

Result index(const std::vector<Peak>& input, const Options& options) {
    Result result;
    const auto start = std::chrono::steady_clock::now();
    auto note = [&](std::string_view what) {
        if (options.progress) options.progress(what);
    };
    // The lines, checked.
    std::vector<Peak> lines = input;
    for (const Peak& p : lines)
        if (!(p.d > 0) || !std::isfinite(p.d)) {
            result.error = "a d-spacing is not positive (" + format("%g", p.d) + ")";
            return result;
        }
    std::stable_sort(lines.begin(), lines.end(), [](const Peak& x, const Peak& y) { return x.d > y.d; });
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (std::fabs(lines[i].d - lines[i - 1].d) < 0.00005) {
            result.error = "two lines have the same d-spacing (" + format("%.4f", lines[i].d) + ")";
            return result;
        }
    if (static_cast<int>(lines.size()) < kMinLines) {
        result.error = "indexing needs at least " + std::to_string(kMinLines) + " lines; the list has " +
                       std::to_string(lines.size());
        return result;
    }
    if (lines.size() > static_cast<std::size_t>(kMaxLines)) {
        result.error = "more than " + std::to_string(kMaxLines) + " lines";
        return result;
    }
    if (lines.front().d >= 100) {
        result.error = "a d-spacing of 100 angstroms or more (" + format("%g", lines.front().d) + ")";
        return result;
    }
    if (!(options.wavelength > 0) || 2 * lines.back().d < options.wavelength) {
        result.error = "the wavelength does not reach the smallest d-spacing";
        return result;
    }

    // The search.
    std::vector<double> d;
    for (const Peak& p : lines) d.push_back(p.d);
    const SearchLines sl = searchLines(d, options.wavelength);
    SearchLimits limits;
    limits.maxVolume = options.maxVolume;
    limits.deadline = start + std::chrono::milliseconds(static_cast<long>(std::max(0.0, options.timeLimit) * 1000));
    limits.progress = [&](const std::string& what) { note("searching " + what + " cells"); };
    const std::string punchedGroup = options.deck.empty() ? "" : deckSpaceGroup(options.deck);
    std::vector<Solution> found;
    // The quick searches of the shapes of high symmetry first; then, only when those found no
    // good cell, the exhaustive search (dichotomy.hpp) of the shapes cubic to orthorhombic, whose
    // trials are judged on their own: among the many of the quick searches a large centred cell's
    // screening figure leaves it out. Then the quick monoclinic search, then the triclinic search,
    // the slowest of the quick ones, which finds the primitive cells of centred lattices of every
    // system (the C-centred monoclinic ones above all) and the monoclinic cells of a lattice near
    // orthorhombic that the lattice check of rough lines missed; last the exhaustive search of the
    // monoclinic shape, the slowest of all. Each stage runs only when those before it found no
    // good cell (or when only low systems are asked for).
    auto asked = [&](const char* letters) { return options.systems.find_first_of(letters) != std::string::npos; };
    std::string high;
    if (asked("C")) high += 'C';
    if (asked("TC")) high += 'T';
    if (asked("HR")) high += 'H';
    if (asked("OTCH")) high += 'O';
    struct Stage {
        std::string quick, exhaustive;
    };
    const std::string monoclinic = asked("MO") ? "M" : "";
    const Stage stages[] = {{high, ""}, {"", high}, {monoclinic, ""}, {"A", ""}, {"", monoclinic}};
    bool timedOut = false;
    // Whether the exhaustive search of a shape found a cell of a good screening figure (every one
    // of the first lines within its error, or all but one): the searches of the shapes below,
    // which index the same lines with more parameters, do not run. An orthorhombic cell of a
    // monoclinic lattice with β near 90 degrees is good only when the lines hkl and -hkl lie
    // within the errors of one line, and then the lines do not tell the two lattices apart.
    bool exhaustiveGood = false;
    for (const Stage& stage : stages) {
        if (stage.quick.empty() && stage.exhaustive.empty()) continue;
        if (exhaustiveGood) break;
        if (&stage != &stages[0] && !found.empty()) {
            const auto best = std::max_element(found.begin(), found.end(), [](const Solution& x, const Solution& y) {
                return rankingFigure(x) < rankingFigure(y);
            });
            if (best->correctedM20 >= kGoodM20 && best->correctedUnindexed <= kGoodUnindexed &&
                best->offZone > kZoneSolutionLines)
                break;
        }
        limits.shapes = stage.quick;
        limits.exhaustive = stage.exhaustive;
        bool stageTimedOut = false;
        bool good = false;
        const std::vector<Trial> trials = searchCells(sl, limits, kTrialsEvaluated, stageTimedOut, &good);
        exhaustiveGood = exhaustiveGood || good;
        timedOut = timedOut || stageTimedOut;
        note("evaluating " + std::to_string(trials.size()) + " trial cells");
        judgeTrials(trials, lines, options, punchedGroup, found);
        if (std::chrono::steady_clock::now() > limits.deadline) {
            timedOut = true;
            break;
        }
    }
    result.timedOut = timedOut;

    // Ranked; one solution per lattice; derivative cells out.
    std::stable_sort(found.begin(), found.end(), [](const Solution& x, const Solution& y) {
        const double kx = rankingFigure(x), ky = rankingFigure(y);
        if (kx != ky) return kx > ky;
        return x.volume < y.volume;
    });
    // A rhombohedral lattice counts as of the symmetry of the hexagonal cells that are its
    // multiples (three and nine times its volume on hexagonal axes).
    auto family = [](char system) { return system == 'R' ? rank('H') : rank(system); };
    for (const Solution& s : found) {
        bool keep = true;
        for (const Solution& kept : result.solutions)
            if (sameReduced(kept.reduced, s.reduced)) keep = false;
        // A multiple of a plausible smaller cell of no lower symmetry that leaves at most one line
        // fewer unindexed (an impurity line it happens to fit) goes, wherever the smaller ranks.
        for (const Solution& other : found) {
            const double ratio = volumeOf(s.reduced) / volumeOf(other.reduced);
            if (ratio > 1.9 && std::fabs(ratio - std::round(ratio)) < 0.03 * ratio && family(other.system) >= family(s.system) &&
                other.correctedM20 >= kSuspectM20 && other.correctedUnindexed <= s.correctedUnindexed + 1)
                keep = false;
        }
        if (keep) result.solutions.push_back(s);
    }
    if (result.solutions.empty())
        result.error = timedOut ? "no cell found within the time limit"
                                : "no cell of the allowed volume indexes the lines";
    return result;
}

}  // namespace telworn::indexing

#include "export/entry.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>

#include <gemmi/math.hpp>

#include "export/text.hpp"
#include "run/run.hpp"
#include "dataset/card.hpp"

namespace telworn {

namespace {

std::string cardText(const std::string& image, int first, int width) {
    return trimmed(card::field(image, first, width));
}

// CIF's crystal-system words; code H covers the trigonal groups 143-167 as well.
std::string crystalSystemWord(char code, int32_t number) {
    switch (code) {
    case 'A': return "triclinic";
    case 'M': return "monoclinic";
    case 'O': return "orthorhombic";
    case 'T': return "tetragonal";
    case 'H': return number >= 143 && number <= 167 ? "trigonal" : "hexagonal";
    case 'R': return "trigonal";
    case 'C': return "cubic";
    default: return "";
    }
}

// Which parameters of a cell the crystal system ties to another or fixes; `rhombohedralAxes`
// for R on rhombohedral axes (a = b = c, alpha = beta = gamma).
void constrain(ExportCell& cell, char system, bool rhombohedralAxes) {
    auto tie = [&](int p, int to) { cell.tiedTo[static_cast<std::size_t>(p)] = to; };
    auto fix = [&](int p) { cell.fixed[static_cast<std::size_t>(p)] = true; };
    switch (system) {
    case 'M':
        // The two right angles, whichever axis is unique.
        for (int p = 3; p <= 5; ++p)
            if (cell.value[static_cast<std::size_t>(p)] == 90.0f) fix(p);
        break;
    case 'O': fix(3); fix(4); fix(5); break;
    case 'T': case 'H': tie(1, 0); fix(3); fix(4); fix(5); break;
    case 'R':
        if (rhombohedralAxes) {
            tie(1, 0); tie(2, 0); tie(4, 3); tie(5, 3);
        } else {
            tie(1, 0); fix(3); fix(4); fix(5);
        }
        break;
    case 'C': tie(1, 0); tie(2, 0); fix(3); fix(4); fix(5); break;
    default: break;
    }
    for (std::size_t p = 0; p < 6; ++p) {
        if (cell.fixed[p]) cell.esd[p] = 0;
        const std::size_t to = static_cast<std::size_t>(cell.tiedTo[p]);
        if (to != p) cell.esd[p] = cell.esd[to];
    }
}

// The volume's uncertainty from those of the independent parameters, uncorrelated, by the
// derivative of the volume (in double: this is a summary, not a printed value of the listing).
double volume(const std::array<double, 6>& p) {
    const double r = 3.14159265358979323846 / 180.0;
    const double ca = std::cos(p[3] * r), cb = std::cos(p[4] * r), cg = std::cos(p[5] * r);
    const double s = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
    return s > 0 ? p[0] * p[1] * p[2] * std::sqrt(s) : 0.0;
}

float volumeEsd(const ExportCell& cell) {
    std::array<double, 6> p{};
    for (std::size_t i = 0; i < 6; ++i) p[i] = cell.value[i];
    double sum = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        if (cell.tiedTo[i] != static_cast<int>(i) || cell.fixed[i] || cell.esd[i] <= 0) continue;
        // A small step moves the parameter and every parameter tied to it.
        const double h = std::max(1e-6, 1e-4 * std::fabs(p[i]));
        std::array<double, 6> up = p, down = p;
        for (std::size_t j = 0; j < 6; ++j)
            if (static_cast<std::size_t>(cell.tiedTo[j]) == i) {
                up[j] += h;
                down[j] -= h;
            }
        const double dV = (volume(up) - volume(down)) / (2 * h);
        sum += dV * cell.esd[i] * dV * cell.esd[i];
    }
    return static_cast<float>(std::sqrt(sum));
}

std::string runKind(const Control& c) {
    if (c.IJOB == 1) {
        if (c.IWHO == 1) return "databank-qx";
        if (c.IWHO == 2) return "databank-zam";
        return "databank-qx-zam";
    }
    return c.IJOB == 2 ? "numerical-generation" : "numerical";
}

// Authors as punched, "Lewis, J., Schwarzenbach, D., Flack, H.D.": one name ends at each ".,".
std::vector<std::string> splitAuthors(const std::string& text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(".,", start);
        std::string name = trimmed(std::string_view(text).substr(start, end == std::string::npos ? std::string::npos
                                                                                                   : end + 1 - start));
        if (!name.empty()) names.push_back(name);
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return names;
}

// A reference card: CODEN in columns 1-6, then volume, page and year as three words up to
// column 20, the authors after it.
ExportReference reference(const std::string& image) {
    ExportReference r;
    r.text = cardText(image, 1, 67);
    r.coden = cardText(image, 1, 6);
    std::vector<std::string> words;
    const std::string numbers(card::field(image, 7, 14));
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t j = numbers.find_first_not_of(' ', i);
        if (j == std::string::npos) break;
        std::size_t k = numbers.find(' ', j);
        words.push_back(numbers.substr(j, k == std::string::npos ? std::string::npos : k - j));
        i = k == std::string::npos ? numbers.size() : k;
    }
    if (words.size() == 3) {
        r.volume = words[0];
        r.page = words[1];
        r.year = words[2];
    }
    r.authors = splitAuthors(cardText(image, 21, 47));
    return r;
}

// The formula's elements in Hill order: C, then H, then the rest alphabetically; without C all
// alphabetically. A symbol given more than once is counted once.
std::vector<std::pair<std::string, float>> hillOrder(const ChemState& chem) {
    std::map<std::string, float> counts;
    for (int i = 1; i <= chem.formulaSlotCount && i <= kFormulaSlots; ++i) {
        const std::string symbol = trimmed(chem.formulaSymbols[i]);
        if (!symbol.empty()) counts[symbol] += chem.formulaCounts[i];
    }
    std::vector<std::pair<std::string, float>> out;
    const bool carbon = counts.count("C") != 0;
    if (carbon) {
        out.emplace_back("C", counts["C"]);
        counts.erase("C");
        if (counts.count("H")) {
            out.emplace_back("H", counts["H"]);
            counts.erase("H");
        }
    }
    for (const auto& [symbol, n] : counts) out.emplace_back(symbol, n);
    return out;
}

int32_t leadingNumber(const std::string& text) {
    int32_t n = 0;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 1000; ++i) n = n * 10 + (text[i] - '0');
    return n;
}

// The title of each reference's code, as the reference-code file of the run gives it (records
// "(A6,A72)": the code, then the title); read once for many runs when the run shares them.
void journalNames(const Run& run, std::vector<ExportReference>& references) {
    const std::string& name = run.files.auxiliaryNames[kReferenceCodes];
    InputUnit file;
    if (references.empty() || name.empty()) return;
    if (run.files.auxiliary)
        file.openShared(run.files.auxiliary->records(kReferenceCodes));
    else
        run.files.openInput(file, name);
    if (!file.isOpen()) return;
    while (std::optional<std::string_view> record = file.next()) {
        const std::string code = trimmed(std::string_view(*record).substr(0, 6));
        for (ExportReference& r : references)
            if (r.journalName.empty() && !r.coden.empty() && code == r.coden)
                r.journalName = trimmed(record->size() > 6 ? std::string_view(*record).substr(6, 72) : "");
    }
}

// Indices that the pattern analysis holds on the hexagonal axes of a cell given on rhombohedral
// ones, back on those: the inverse of the transformation that took them there (false when the
// result is not integral).
bool onRhombohedralAxes(const Matrix3& M, const std::array<int32_t, 3>& hex, std::array<int32_t, 3>& out) {
    const gemmi::Mat33 m(M(1, 1), M(1, 2), M(1, 3), M(2, 1), M(2, 2), M(2, 3), M(3, 1), M(3, 2), M(3, 3));
    if (!(std::abs(m.determinant()) > 0.5)) return false;
    const gemmi::Vec3 x = m.inverse().multiply(gemmi::Vec3(hex[0], hex[1], hex[2]));
    for (int i = 0; i < 3; ++i) {
        const double whole = std::round(x.at(i));
        if (std::abs(x.at(i) - whole) > 1e-3 || std::abs(whole) > 999) return false;
        out[static_cast<std::size_t>(i)] = static_cast<int32_t>(whole);
    }
    // A powder line does not tell hkl from -h-k-l: the triple with fewer minus signs.
    if (out[0] <= 0 && out[1] <= 0 && out[2] <= 0)
        for (int32_t& v : out) v = -v;
    return true;
}

bool flaggedOut(char indexFlag) { return indexFlag == 'U' || indexFlag == '*' || indexFlag == 'N'; }

}  // namespace

Entry describeEntry(const Run& run, int status) {
    const DataSet& ds = run.ds;
    const PatternState& p = ds.pattern;
    Entry e;
    e.status = status;
    const std::tm t = run.clock.calendar();
    char created[64];
    std::snprintf(created, sizeof created, "%04d-%02d-%02dT%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min);
    e.created = created;
    e.findings = &run.findings;
    e.identifier = trimmed(ds.dataSetId);
    e.runKind = runKind(ds.control);
    e.evaluated = ds.deckStatus == 1;
    e.crystalSystemCode = ds.crystalSystem;
    e.warningCount = ds.warningCount;
    e.errorCount = ds.errorCount;
    e.qualityMark = ds.qualityMark;

    // Names: the name card the name checks chose (ZAM "P", QX "N" or blank), else the first one
    // that is not the mineral name.
    const int nameCards = std::min(ds.count('6'), 5);
    int systematic = ds.zamNameCard != 0 ? ds.zamNameCard : ds.qxNameCard;
    for (int i = 1; systematic == 0 && i <= nameCards; ++i)
        if (ds.nameFlag[i] != 'M') systematic = i;
    int mineral = ds.mineralNameCard;
    for (int i = 1; mineral == 0 && i <= nameCards; ++i)
        if (ds.nameFlag[i] == 'M') mineral = i;
    if (systematic >= 1 && systematic <= nameCards) e.systematicName = cardText(ds.nameCardTexts[systematic], 1, 67);
    if (mineral >= 1 && mineral <= nameCards) e.mineralName = cardText(ds.nameCardTexts[mineral], 1, 67);

    for (int i = 1; i <= std::min(ds.count('7'), 5); ++i) {
        const std::string part = cardText(ds.regularFormulaCards[i], 1, 67);
        if (part.empty()) continue;
        if (!e.regularFormula.empty()) e.regularFormula += ' ';
        e.regularFormula += part;
    }
    if (ds.present('8')) e.empiricalFormula = cardText(ds.empiricalFormulaCard, 1, 67);
    if (ds.chem.molecularMass > 0) e.hillFormula = hillOrder(ds.chem);

    // Space groups.
    e.spaceGroupSymbol = trimmed(ds.spaceGroupSymbol);
    e.spaceGroupNumberText = trimmed(ds.spaceGroup.spaceGroupNumber);
    e.spaceGroupNumber = leadingNumber(ds.spaceGroup.spaceGroupNumber);
    if (e.spaceGroupNumber < 1 || e.spaceGroupNumber > 230) e.spaceGroupNumber = 0;
    e.qxSpaceGroupSymbol = trimmed(ds.spaceGroup.qxSpaceGroupSymbol);
    e.qxSpaceGroupNumberText = trimmed(ds.spaceGroup.qxSpaceGroupNumber);
    if (ds.crystalSystem != 'X') e.crystalSystem = crystalSystemWord(ds.crystalSystem, e.spaceGroupNumber);

    // Cells. The input cell is the one the cell checks completed; only an accepted cell counts.
    // On rhombohedral axes the cell as given has no angle of 120 degrees (the pattern analysis
    // has moved the flag of the axes to the hexagonal ones it works on by now).
    const bool rhombohedralAxes = ds.crystalSystem == 'R' && ds.GAMI != 120.0f;
    e.rhombohedralAxes = rhombohedralAxes;
    if (ds.crystalSystem != 'X' && ds.present('C') && ds.cell.cellVolume > 0) {
        ExportCell c;
        c.value = {ds.AI, ds.BI, ds.CI, ds.ALPHI, ds.BETI, ds.GAMI};
        for (int i = 0; i < 6; ++i) c.esd[static_cast<std::size_t>(i)] = ds.cellEsd[i + 1];
        constrain(c, ds.crystalSystem, rhombohedralAxes);
        if (ds.crystalSystem == 'M') e.uniqueAxis = c.value[3] != 90.0f ? 'a' : c.value[5] != 90.0f ? 'c' : 'b';
        c.volume = ds.cell.cellVolume;
        if (p.refinedCell && ds.control.IJOB == 1) {
            // A data-bank refinement has replaced the volume by the refined one.
            std::array<double, 6> v{};
            for (std::size_t i = 0; i < 6; ++i) v[i] = c.value[i];
            c.volume = static_cast<float>(volume(v));
        }
        c.volumeEsd = volumeEsd(c);
        e.inputCell = c;
    }
    if (ds.cell.reductionDone) {
        const ReducedCellRecord& r = ds.cell.reducedCellRecord;
        ExportCell c;
        c.value = {r.a, r.b, r.c, r.alpha, r.beta, r.gamma};
        c.volume = r.volume;
        e.reducedCell = c;
        const TransformedCell& t = ds.cell.transformedCell;
        ExportCell q;
        q.value = {t.a, t.b, t.c, t.alphaDeg, t.betaDeg, t.gammaDeg};
        q.esd = {t.esdA, t.esdB, t.esdC, t.esdAlpha, t.esdBeta, t.esdGamma};
        q.volume = t.volume;
        e.qxCell = q;
    }
    if (p.refinedCell) {
        const WorkCell& w = p.workCell;
        ExportCell c;
        c.value = {w.edge[1], w.edge[2], w.edge[3], static_cast<float>(w.angle[1] / 60.0),
                   static_cast<float>(w.angle[2] / 60.0), static_cast<float>(w.angle[3] / 60.0)};
        for (int i = 0; i < 6; ++i) c.esd[static_cast<std::size_t>(i)] = p.cellEsdRefined[i + 1];
        // The pattern analysis refines a cell given on rhombohedral axes on its hexagonal ones.
        e.hexagonalRefinement = rhombohedralAxes && std::abs(c.value[5] - 120.0f) < 0.5f;
        constrain(c, ds.crystalSystem, rhombohedralAxes && !e.hexagonalRefinement);
        c.volume = w.volume;
        c.volumeEsd = p.volumeEsdRefined;
        e.refinedCell = c;
    }

    e.Z = ds.formulaUnitsZ;
    e.molecularMass = ds.chem.molecularMass;
    e.measuredDensity = ds.measuredDensity;
    e.givenXrayDensity = ds.xrayDensity;
    e.calculatedDensity = ds.chem.calculatedDensity;
    if (ds.present('A')) {
        // Card A: the two letters and the atoms in the cell (columns 3-9).
        const std::string letters = cardText(ds.typeCardText, 1, 2);
        const std::string atoms = cardText(ds.typeCardText, 3, 7);
        if (!letters.empty()) {
            e.pearsonCode = letters;
            if (!atoms.empty() && atoms != "?") {
                float n = 0;
                try {
                    n = std::stof(atoms);
                } catch (const std::exception&) {
                    n = 0;
                }
                const float whole = std::round(n);
                e.pearsonCode += n == whole && n > 0 ? std::to_string(static_cast<int32_t>(whole)) : atoms;
            }
        }
    }
    e.wavelength = ds.wavelength;
    if (ds.present('F')) {
        e.radiation = cardText(ds.experimentCard1Text, 1, 6);
        const std::string punched = cardText(ds.experimentCard1Text, 7, 9);
        float read = 0;
        const std::from_chars_result r = std::from_chars(punched.data(), punched.data() + punched.size(), read);
        if (!punched.empty() && r.ec == std::errc() && r.ptr == punched.data() + punched.size() && read == e.wavelength)
            e.wavelengthText = punched;
    }
    for (int i = 1; i <= std::min(ds.count('9'), 10); ++i) e.references.push_back(reference(ds.referenceCardTexts[i]));
    journalNames(run, e.references);

    // Observed lines: the final list, with the indices the deck gave for the same d. The input
    // kind is card F column 31 when that is "D", else column 30; "1" and "2" are angles.
    const char inputKind = ds.IEDF[4] == 'D' ? 'D' : ds.IEDF[3];
    e.anglesObserved = ds.present('F') && (inputKind == '1' || inputKind == '2');
    const bool statistics = p.fomFN > 0 && p.cellIndexesLines == 1;
    const ObservedLine& L = ds.lines;
    const ObservedLine& read = run.linesAsRead;
    for (int i = 1; i <= std::min(L.lineCount, MAXOBS); ++i) {
        ExportLine line;
        line.d = L.dSpacing[i];
        line.twoTheta = static_cast<float>(2.0 * L.theta[i]);
        line.intensity = L.intensity[i];
        line.intensityFlag = L.intensityFlag[i];
        line.indexFlag = L.indexFlag[i];
        line.lineFlag = L.lineFlag[i];
        line.hkl = {L.hIndex[i], L.kIndex[i], L.lIndex[i]};
        line.indexed = line.indexFlag != 'U' && (line.hkl[0] != 0 || line.hkl[1] != 0 || line.hkl[2] != 0);
        line.cellHkl = line.hkl;
        // Cell card column 53 "R": the indices are on hexagonal axes.
        if (line.indexed && rhombohedralAxes && !e.hexagonalRefinement && ds.IED1[2] == 'R' &&
            !onRhombohedralAxes(ds.cell.transformMatrix, line.hkl, line.cellHkl))
            line.indexed = false;
        for (int j = 1; j <= std::min(read.lineCount, MAXOBS); ++j)
            if (read.dSpacing[j] == line.d) {
                if (read.hIndex[j] != 0 || read.kIndex[j] != 0 || read.lIndex[j] != 0)
                    line.punchedHkl = std::array<int32_t, 3>{read.hIndex[j], read.kIndex[j], read.lIndex[j]};
                break;
            }
        if (statistics && line.indexed && !flaggedOut(line.indexFlag)) line.delta2Theta = p.lineDelta2Theta[i];
        e.lines.push_back(line);
    }
    if (ds.crystalSystem != 'X') {
        for (int j = 1; j <= std::min(p.calc.calcCount, kMaxCalcLines); ++j) {
            const double s = ds.wavelength / (2.0 * p.calc.line[j].d);
            if (p.calc.line[j].d > 0 && s <= 1.0)
                e.calculatedTwoTheta.push_back(static_cast<float>(2.0 * std::asin(s) * 180.0 / 3.14159265358979323846));
        }
    }

    e.figuresOfMerit = statistics && (p.fomM > 0 || p.fomF > 0);
    e.fomM = p.fomM;
    e.fomMN = std::min(p.fomFN, 20);  // M(N) counts the first lines of F(N), at most 20
    e.fomF = p.fomF;
    e.fomFN = p.fomFN;
    e.fomFDelta = p.fomFDelta;
    e.fomFPossible = p.fomFPossible;
    return e;
}

}  // namespace telworn

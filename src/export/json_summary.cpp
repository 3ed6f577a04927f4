#include "export/json_summary.hpp"

#include <string>

#include "export/json_writer.hpp"
#include "export/text.hpp"
#include "fortio/code_page.hpp"
#include "run/diagnostics.hpp"

namespace telworn {

namespace {

// A number that the data set holds as 0 when it was not given or not derived.
std::optional<float> given(float v) { return v != 0 ? std::optional<float>(v) : std::nullopt; }

std::string flag(char c) { return std::string(1, c); }

void cell(JsonWriter& j, std::string_view name, const std::optional<ExportCell>& c, bool withEsd) {
    static constexpr const char* kParameters[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
    j.key(name);
    if (!c) {
        j.null();
        return;
    }
    j.beginObject();
    for (std::size_t i = 0; i < 6; ++i) j.member(kParameters[i], c->value[i]);
    j.member("volume", c->volume);
    if (withEsd) {
        j.key("esd");
        j.beginObject();
        for (std::size_t i = 0; i < 6; ++i) j.member(kParameters[i], c->esd[i]);
        j.member("volume", given(c->volumeEsd));
        j.endObject();
    }
    j.endObject();
}

void indices(JsonWriter& j, std::string_view name, const std::optional<std::array<int32_t, 3>>& hkl) {
    j.key(name);
    if (!hkl) {
        j.null();
        return;
    }
    j.beginArray();
    for (int32_t v : *hkl) j.value(v);
    j.endArray();
}

}  // namespace

void writeJsonSummary(const Entry& e, std::ostream& out) {
    JsonWriter j(out);
    j.beginObject();
    j.member("identifier", e.identifier);
    j.member("runKind", e.runKind);
    j.member("exitStatus", int32_t{e.status});
    j.member("evaluated", e.evaluated);

    j.key("names");
    j.beginObject();
    j.text("systematic", e.systematicName);
    j.text("mineral", e.mineralName);
    j.endObject();

    j.key("formulas");
    j.beginObject();
    j.text("regular", e.regularFormula);
    j.text("empirical", e.empiricalFormula);
    std::string sum;
    for (const auto& [symbol, n] : e.hillFormula) {
        if (!sum.empty()) sum += ' ';
        sum += symbol;
        if (n != 1.0f) sum += jsonNumber(n);
    }
    j.text("sum", sum);
    j.endObject();

    j.key("crystalSystem");
    j.beginObject();
    j.text("code", e.crystalSystemCode == ' ' ? "" : flag(e.crystalSystemCode));
    j.text("name", e.crystalSystem);
    j.endObject();

    j.key("spaceGroup");
    j.beginObject();
    j.text("punched", e.spaceGroupSymbol);
    j.key("number");
    if (e.spaceGroupNumber != 0) j.value(e.spaceGroupNumber); else j.null();
    j.text("numberText", e.spaceGroupNumberText);
    j.text("qx", e.qxSpaceGroupSymbol);
    j.text("qxNumberText", e.qxSpaceGroupNumberText);
    j.endObject();

    j.key("cells");
    j.beginObject();
    cell(j, "input", e.inputCell, true);
    cell(j, "reduced", e.reducedCell, false);
    cell(j, "qx", e.qxCell, true);
    cell(j, "refined", e.refinedCell, true);
    j.endObject();

    j.member("Z", given(e.Z));
    j.member("molecularMass", given(e.molecularMass));
    j.key("densities");
    j.beginObject();
    j.member("measured", given(e.measuredDensity));
    j.member("xrayGiven", given(e.givenXrayDensity));
    j.member("calculated", given(e.calculatedDensity));
    j.endObject();
    j.text("pearsonCode", e.pearsonCode);

    j.key("radiation");
    j.beginObject();
    j.text("type", e.radiation);
    j.member("wavelength", e.wavelength);
    j.endObject();

    j.key("references");
    j.beginArray();
    for (const ExportReference& r : e.references) {
        j.beginObject();
        j.text("coden", r.coden);
        j.text("volume", r.volume);
        j.text("page", r.page);
        j.text("year", r.year);
        j.key("authors");
        j.beginArray();
        for (const std::string& a : r.authors) j.value(a);
        j.endArray();
        j.member("text", r.text);
        j.endObject();
    }
    j.endArray();

    j.key("observedLines");
    j.beginArray();
    for (const ExportLine& l : e.lines) {
        j.beginObject();
        j.member("d", l.d);
        j.member("twoTheta", l.twoTheta);
        j.member("intensity", l.intensity);
        indices(j, "punchedIndices", l.punchedHkl);
        indices(j, "indices", l.indexed ? std::optional<std::array<int32_t, 3>>(l.hkl) : std::nullopt);
        j.key("flags");
        j.beginObject();
        j.member("intensity", flag(l.intensityFlag));
        j.member("index", flag(l.indexFlag));
        j.member("line", flag(l.lineFlag));
        j.endObject();
        j.member("delta2Theta", l.delta2Theta);
        j.endObject();
    }
    j.endArray();

    j.key("figuresOfMerit");
    if (!e.figuresOfMerit) {
        j.null();
    } else {
        j.beginObject();
        j.key("M");
        j.beginObject();
        j.member("value", e.fomM);
        j.member("N", e.fomMN);
        j.endObject();
        j.key("F");
        j.beginObject();
        j.member("value", e.fomF);
        j.member("N", e.fomFN);
        j.member("delta2Theta", e.fomFDelta);
        j.member("possible", e.fomFPossible);
        j.endObject();
        j.endObject();
    }
    j.text("qualityMark", e.qualityMark == ' ' ? "" : flag(e.qualityMark));

    j.key("counts");
    j.beginObject();
    j.member("warnings", e.warningCount);
    j.member("errors", e.errorCount);
    j.endObject();

    j.key("findings");
    j.beginArray();
    if (e.findings)
        for (const Finding& f : *e.findings) {
            j.beginObject();
            j.member("kind", f.kind == 1 ? "warning" : "error");
            j.key("number");
            if (f.number != 0) j.value(f.number); else j.null();
            j.text("routine", f.routine);
            j.member("text", f.text);
            j.endObject();
        }
    j.endArray();
    j.endObject();
    j.finish();
}

std::vector<std::string> summaryRow(const Entry& e) {
    auto text = [](std::string_view t) {
        std::string u = fortio::utf8Text(t);
        for (char& c : u)
            if (c == '\t' || c == '\n' || c == '\r') c = ' ';
        return u;
    };
    auto number = [](float v) {
        std::string n = jsonNumber(v);
        return n == "null" ? std::string() : n;
    };
    std::vector<std::string> row;
    row.reserve(kSummaryColumns.size());
    row.push_back(text(e.identifier));
    std::string names = e.systematicName;
    if (!e.mineralName.empty()) names += (names.empty() ? "" : "; ") + e.mineralName;
    row.push_back(text(names));
    row.push_back(e.crystalSystemCode == ' ' ? "" : flag(e.crystalSystemCode));
    row.push_back(text(e.spaceGroupSymbol));
    row.push_back(e.spaceGroupNumber != 0 ? std::to_string(e.spaceGroupNumber) : "");
    const std::optional<ExportCell>& cell = e.refinedCell ? e.refinedCell : e.inputCell;
    for (std::size_t i = 0; i < 6; ++i) row.push_back(cell ? number(cell->value[i]) : "");
    row.push_back(e.reducedCell ? number(e.reducedCell->volume) : "");
    row.push_back(e.qualityMark == ' ' ? "" : flag(e.qualityMark));
    row.push_back(std::to_string(e.warningCount));
    row.push_back(std::to_string(e.errorCount));
    for (const std::string& v : {number(e.fomM), std::to_string(e.fomMN), number(e.fomF), std::to_string(e.fomFN)})
        row.push_back(e.figuresOfMerit ? v : "");
    return row;
}

}  // namespace telworn

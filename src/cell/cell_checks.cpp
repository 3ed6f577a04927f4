#include "cell/cell_checks.hpp"

#include <cmath>
#include <string>

#include "run/diagnostics.hpp"
#include "dataset/card.hpp"

namespace telworn {

namespace {

constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kPunched = 1.0e-7f;  // a parameter or esd below it was left blank

// Columns of the six parameters on the cell card and of their esds on card 2.
struct ParameterField {
    int first;
    int width;
};
constexpr ParameterField kFields[7] = {{0, 0}, {1, 9}, {10, 9}, {19, 9}, {28, 8}, {36, 8}, {44, 8}};

float& parameter(DataSet& ds, int i) {
    switch (i) {
    case 1: return ds.AI;
    case 2: return ds.BI;
    case 3: return ds.CI;
    case 4: return ds.ALPHI;
    case 5: return ds.BETI;
    default: return ds.GAMI;
    }
}

bool hasPoint(std::string_view text, int32_t width) {
    return text.substr(0, static_cast<std::size_t>(width < 0 ? 0 : width)).find('.') != std::string_view::npos;
}

}  // namespace

void ERR(Run& run, std::string_view text, int32_t width, int32_t& decimals, bool& ok) {
    ok = true;
    decimals = 0;
    std::string field(text.substr(0, static_cast<std::size_t>(width < 0 ? 0 : width)));
    field.resize(static_cast<std::size_t>(width < 0 ? 0 : width), ' ');
    std::size_t point = field.find('.');
    if (point == std::string::npos) {
        run.error(28, "ERR");
        ok = false;
        return;
    }
    int32_t p = static_cast<int32_t>(point) + 1;  // 1-based position of the point
    for (int32_t j = p + 1; j <= width; ++j)
        if (field[static_cast<std::size_t>(j - 1)] == ' ') {
            decimals = j - p - 1;
            return;
        }
    decimals = width - p;
}

void SIGMck(Run& run, std::string_view text, int32_t width, float value, float& esd) {
    if (!hasPoint(text, width)) {
        run.error(42, "SIGMck");
        esd = 0.0f;
        return;
    }
    if (esd >= value) {
        run.error(43, "SIGMck");
        esd = 0.0f;
        return;
    }
    if (esd >= value / 10.0f) run.warning(23, "SIGMck");
}

bool ERRgen(Run& run) {
    DataSet& ds = run.ds;
    CellState& cs = ds.cell;
    if (cs.esdEstimated != 'E') cs.esdEstimated = ' ';
    const char sys = ds.crystalSystem;
    for (int i = 1; i <= 6; ++i) {
        bool examined = true;
        switch (i) {
        case 2: examined = sys != 'T' && sys != 'H' && sys != 'R' && sys != 'C'; break;
        case 3: examined = sys != 'C' && (sys != 'R' || ds.CI >= kPunched); break;
        case 4: examined = ds.ALPHI >= kPunched; break;
        case 5: examined = ds.BETI >= kPunched; break;
        case 6: examined = ds.GAMI >= kPunched; break;
        default: break;
        }
        if (!examined) continue;
        const ParameterField f = kFields[i];
        int32_t decimals = 0;
        bool ok = true;
        ERR(run, card::field(ds.cellCardText, f.first, f.width), f.width, decimals, ok);
        if (!ok) return false;
        float& esd = ds.cellEsd[i];
        if (esd >= kPunched) {
            // An angle's esd field is 8 columns; it is tested as 9 with a blank behind it.
            std::string esdField(card::field(ds.esdCardText, f.first, f.width));
            esdField.resize(9, ' ');
            SIGMck(run, esdField, 9, parameter(ds, i), esd);
        } else {
            // 5.0 × 10.0**(-decimals) of a REAL: the power of ten, its reciprocal, times 5.
            esd = 5.0f * (1.0f / std::pow(10.0f, static_cast<float>(decimals)));
            if (i <= 3) cs.esdEstimated = 'E';
        }
    }
    card::put(ds.esdCardText, 57, cs.esdEstimated);
    return true;
}

bool CELLck(Run& run) {
    DataSet& ds = run.ds;
    CellState& cs = ds.cell;
    cs.IFA = cs.IFB = cs.IFC = 0;
    cs.hexAxesRhombohedral = 0;

    // Blank angles become 90 degrees.
    int32_t* flags[3] = {&cs.IFA, &cs.IFB, &cs.IFC};
    for (int i = 4; i <= 6; ++i) {
        float& angle = parameter(ds, i);
        if (angle <= 0.1f) {
            *flags[i - 4] = 1;
            angle = 90.0f;
            ds.cellEsd[i] = 0.0f;
        }
    }
    const int32_t n = cs.IFA + cs.IFB + cs.IFC;

    // A rhombohedral cell punched with a and c (not three equal edges) is on hexagonal axes.
    if (ds.crystalSystem == 'R' && ds.CI >= 1.0f && !(ds.BI == ds.AI && ds.CI == ds.AI)) {
        ds.crystalSystem = 'H';
        cs.hexAxesRhombohedral = 1;
    }
    const bool dataBankRun = ds.control.IJOB == 1;

    // Angles given against the crystal system.
    switch (ds.crystalSystem) {
    case 'A':
        if (n != 0) run.error(10, "CELLck");
        break;
    case 'M':
        if (n != 2) {
            run.error(11, "CELLck");
            cs.IFA = 1;
            cs.IFB = 0;
            cs.IFC = 1;
        }
        break;
    case 'R': {
        bool onlyAlpha = n == 2 && cs.IFA == 0;
        bool threeEqual = !dataBankRun && cs.IFA == 0 && ds.BETI == ds.ALPHI && ds.GAMI == ds.ALPHI;
        if (!onlyAlpha && !threeEqual) run.error(12, "CELLck");
        break;
    }
    default: {
        bool rightAngles = !dataBankRun && ds.ALPHI == 90.0f && ds.BETI == 90.0f &&
                           (ds.GAMI == 90.0f || ds.GAMI == 120.0f);
        if (n != 3 && !rightAngles) run.error(13, "CELLck");
        break;
    }
    }

    // Edges and angles that the system fixes.
    const char sys = ds.crystalSystem;
    if (sys == 'H' || sys == 'T' || sys == 'C' || sys == 'R') {
        if (ds.BI < 0.1f) {
            ds.BI = ds.AI;
        } else if (dataBankRun || ds.BI != ds.AI) {
            run.error(14, "CELLck");
            ds.BI = ds.AI;
        }
        ds.cellEsd[2] = ds.cellEsd[1];
        if (sys == 'R' || sys == 'C') {
            if (ds.CI < 0.1f) {
                ds.CI = ds.AI;
            } else if (dataBankRun || ds.CI != ds.AI) {
                run.error(15, "CELLck");
                ds.CI = ds.AI;
            }
            ds.cellEsd[3] = ds.cellEsd[1];
        }
        if (sys == 'R') {
            ds.BETI = ds.GAMI = ds.ALPHI;
            ds.cellEsd[5] = ds.cellEsd[6] = ds.cellEsd[4];
        }
        if (sys == 'H') {
            ds.GAMI = 120.0f;
            ds.cellEsd[6] = 0.0f;
        }
    }
    if (cs.hexAxesRhombohedral == 1) ds.crystalSystem = 'R';

    // Unusual edges and angles.
    const float edges[3] = {ds.AI, ds.BI, ds.CI};
    const float angles[3] = {ds.ALPHI, ds.BETI, ds.GAMI};
    auto any = [](const float (&v)[3], auto test) { return test(v[0]) || test(v[1]) || test(v[2]); };
    if (any(edges, [](float x) { return x > 50.0f; })) run.warning(5, "CELLck");
    if (any(edges, [](float x) { return x < 3.0f; })) run.warning(6, "CELLck");
    if (any(angles, [](float x) { return x > 160.0f; })) run.warning(7, "CELLck");
    if (any(angles, [](float x) { return x < 20.0f; })) run.warning(8, "CELLck");

    // The six numbers must span a cell of positive volume.
    bool ok = false;
    if (!any(angles, [](float x) { return x > 179.9f; })) {
        ok = true;
        ds.mark('C');
        const float ca = std::cos(ds.ALPHI / kDegreesPerRadian);
        const float cb = std::cos(ds.BETI / kDegreesPerRadian);
        const float cg = std::cos(ds.GAMI / kDegreesPerRadian);
        const float D = 1.0f - ca * ca + 2.0f * ca * cb * cg - cb * cb - cg * cg;
        if (D <= 1.0e-4f) {
            ok = false;
        } else {
            cs.cellVolume = std::sqrt(D) * ds.AI * ds.BI * ds.CI;
            if (cs.cellVolume < 1.0f) ok = false;
        }
    }
    if (!ok) {
        run.error(16, "CELLck");
        ds.present('C') = false;
        ds.count('C') = 0;
    }
    return ok;
}

void ESDcrd(Run& run) {
    DataSet& ds = run.ds;
    const float ratio = (ds.cellEsd[1] / ds.AI + ds.cellEsd[2] / ds.BI + ds.cellEsd[3] / ds.CI) * 100000.0f / 3.0f;
    // Truncated toward zero; the index is printed in four columns (a negative punched esd can
    // only make it small).
    int32_t P = !(ratio < 9999.0f) ? 9999 : ratio < -999.0f ? -999 : static_cast<int32_t>(std::trunc(ratio));
    const char* grade = P <= 1      ? "A "
                        : P <= 5    ? "A-"
                        : P <= 10   ? "B "
                        : P <= 50   ? "B-"
                        : P <= 100  ? "C "
                        : P <= 500  ? "C-"
                        : P <= 1000 ? "D "
                        : P <= 5000 ? "D-"
                                    : "F ";
    static constexpr fortio::Format kEsdCard = fortio::layout<"(A52,I4,A1,1X,A2,11X,A7,A1,'2')">;
    auto records = kEsdCard.write({card::field(ds.esdCardText, 1, 52), P, ds.cell.esdEstimated, grade,
                                   ds.dataSetId, cardSystemCode(ds)})
                       .records;
    if (!records.empty()) ds.esdCardText = card::image(records.front());
}

}  // namespace telworn

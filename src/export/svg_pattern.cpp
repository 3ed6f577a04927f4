#include "export/svg_pattern.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "fortio/code_page.hpp"
#include "export/text.hpp"

namespace telworn {

namespace {

// The drawing, in SVG user units.
constexpr double kWidth = 960, kHeight = 600;
constexpr double kLeft = 80, kRight = 930;          // plot area, both panels
constexpr double kStickTop = 70, kAxisY = 350;      // upper panel: sticks above the axis
constexpr double kTickLength = 14;                  // calculated positions below the axis
constexpr double kResidualTop = 430, kResidualBottom = 550;

std::string escaped(std::string_view text) {
    std::string out;
    for (char c : fortio::utf8Text(text)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // Control characters are not allowed in XML 1.0.
            out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
        }
    }
    return out;
}

std::string number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    return buffer;
}

// A line is drawn where its 2θ is a real angle; a damaged value has no place on the axis.
bool drawn(const ExportLine& l) { return std::isfinite(l.twoTheta) && l.twoTheta >= 0 && l.twoTheta <= 180; }

std::string tickLabel(double v, double step) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*f", step >= 1 ? 0 : step >= 0.1 ? 1 : 2, v);
    return buffer;
}

// A step for axis ticks: 1, 2 or 5 times a power of ten, giving about `count` ticks over `span`.
double niceStep(double span, int count) {
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * power) return m * power;
    return 10 * power;
}

std::string title(const Entry& e) {
    std::string t = e.identifier.empty() ? "(no identifier)" : e.identifier;
    const std::string& name = !e.systematicName.empty() ? e.systematicName : e.mineralName;
    if (!name.empty()) t += " \u2014 " + name;
    if (!e.spaceGroupSymbol.empty()) t += " \u2014 " + e.spaceGroupSymbol;
    t += " \u2014 quality mark ";
    t += e.qualityMark == ' ' ? std::string("none") : std::string(1, e.qualityMark);
    return t;
}

}  // namespace

void writePatternSvg(const Entry& e, std::ostream& out) {
    // The 2θ range: every observed and calculated position, out to whole ticks.
    double lo = 180, hi = 0;
    for (const ExportLine& l : e.lines)
        if (drawn(l)) {
            lo = std::min(lo, double(l.twoTheta));
            hi = std::max(hi, double(l.twoTheta));
        }
    for (float t : e.calculatedTwoTheta) {
        lo = std::min(lo, double(t));
        hi = std::max(hi, double(t));
    }
    if (hi < lo) {
        lo = 0;
        hi = 90;
    }
    // At least 10 degrees, so that a single line is not drawn at the edge of a tiny range.
    if (hi - lo < 10) {
        const double mid = (lo + hi) / 2;
        lo = std::max(0.0, mid - 5);
        hi = std::min(180.0, lo + 10);
    }
    const double step = niceStep(hi - lo, 10);
    lo = std::max(0.0, std::floor(lo / step) * step);
    hi = std::min(180.0, std::ceil(hi / step) * step);
    if (hi <= lo) hi = lo + step;
    auto x = [&](double twoTheta) { return kLeft + (twoTheta - lo) / (hi - lo) * (kRight - kLeft); };

    int32_t strongest = 1;
    for (const ExportLine& l : e.lines) strongest = std::max(strongest, l.intensity);
    auto y = [&](double intensity) { return kAxisY - intensity / strongest * (kAxisY - kStickTop); };

    double deltaRange = 2 * kListedDelta2Theta;
    for (const ExportLine& l : e.lines)
        if (l.delta2Theta && std::isfinite(*l.delta2Theta))
            deltaRange = std::max(deltaRange, 1.1 * std::fabs(double(*l.delta2Theta)));
    const double residualMid = (kResidualTop + kResidualBottom) / 2;
    auto yDelta = [&](double d) { return residualMid - d / deltaRange * (kResidualBottom - kResidualTop) / 2; };

    std::string radiation = e.radiation.empty() ? "" : e.radiation + ", ";
    char lambda[32];
    std::snprintf(lambda, sizeof lambda, "%.7g", static_cast<double>(e.wavelength));
    const std::string wavelength = e.wavelengthText.empty() ? std::string(lambda) : e.wavelengthText;

    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight
        << "\" viewBox=\"0 0 " << kWidth << ' ' << kHeight << "\" font-family=\"sans-serif\" font-size=\"13\">\n"
        << "<style>.observed{stroke-width:2}.indexed{stroke:#1f4e9c}.unindexed{stroke:#c0392b;stroke-dasharray:4 2}"
           ".calculated{stroke:#2e8b57;stroke-width:1}.axis{stroke:#000;stroke-width:1}.grid{stroke:#ccc;stroke-width:0.5}"
           ".band{fill:#f3e3a0}.residual{stroke:#000;stroke-width:0.5}</style>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n"
        << "<text x=\"" << kWidth / 2 << "\" y=\"30\" text-anchor=\"middle\" font-size=\"16\" font-weight=\"bold\">"
        << escaped(title(e)) << "</text>\n";

    // Axes and ticks of both panels.
    out << "<g class=\"axes\">\n";
    for (double t = lo; t <= hi + step / 2; t += step) {
        out << "<line class=\"grid\" x1=\"" << number(x(t)) << "\" y1=\"" << kStickTop << "\" x2=\"" << number(x(t))
            << "\" y2=\"" << kAxisY << "\"/>"
            << "<text x=\"" << number(x(t)) << "\" y=\"" << kAxisY + kTickLength + 16
            << "\" text-anchor=\"middle\">" << tickLabel(t, step) << "</text>"
            << "<line class=\"grid\" x1=\"" << number(x(t)) << "\" y1=\"" << kResidualTop << "\" x2=\"" << number(x(t))
            << "\" y2=\"" << kResidualBottom << "\"/>\n";
    }
    for (int q = 0; q <= 4; ++q) {
        const double v = strongest * q / 4.0;
        out << "<text x=\"" << kLeft - 8 << "\" y=\"" << number(y(v) + 4) << "\" text-anchor=\"end\">"
            << static_cast<int>(std::lround(v)) << "</text>\n";
    }
    out << "<line class=\"axis\" x1=\"" << kLeft << "\" y1=\"" << kAxisY << "\" x2=\"" << kRight << "\" y2=\"" << kAxisY
        << "\"/>\n<line class=\"axis\" x1=\"" << kLeft << "\" y1=\"" << kStickTop << "\" x2=\"" << kLeft << "\" y2=\""
        << kAxisY << "\"/>\n"
        << "<text x=\"" << (kLeft + kRight) / 2 << "\" y=\"" << kAxisY + kTickLength + 36
        << "\" text-anchor=\"middle\">2\u03b8 (degrees; " << escaped(radiation) << "\u03bb = " << escaped(wavelength)
        << " \u00c5)</text>\n"
        << "<text transform=\"translate(25," << (kStickTop + kAxisY) / 2
        << ") rotate(-90)\" text-anchor=\"middle\">Intensity (relative, strongest = " << strongest << ")</text>\n";
    out << "</g>\n";

    // Legend.
    out << "<g class=\"legend\" font-size=\"12\">"
        << "<line class=\"observed indexed\" x1=\"" << kRight - 250 << "\" y1=\"52\" x2=\"" << kRight - 230
        << "\" y2=\"52\"/><text x=\"" << kRight - 225 << "\" y=\"56\">indexed</text>"
        << "<line class=\"observed unindexed\" x1=\"" << kRight - 165 << "\" y1=\"52\" x2=\"" << kRight - 145
        << "\" y2=\"52\"/><text x=\"" << kRight - 140 << "\" y=\"56\">unindexed</text>"
        << "<line class=\"calculated\" x1=\"" << kRight - 70 << "\" y1=\"52\" x2=\"" << kRight - 50
        << "\" y2=\"52\"/><text x=\"" << kRight - 45 << "\" y=\"56\">calc.</text></g>\n";

    // The observed lines, one stick each.
    out << "<g id=\"observed\">\n";
    int id = 0;
    for (const ExportLine& l : e.lines) {
        ++id;
        if (!drawn(l)) continue;
        const double h = std::max(0, l.intensity);
        out << "<line class=\"observed " << (l.indexed ? "indexed" : "unindexed") << "\" x1=\"" << number(x(l.twoTheta))
            << "\" y1=\"" << kAxisY << "\" x2=\"" << number(x(l.twoTheta)) << "\" y2=\"" << number(y(h))
            << "\"><title>line " << id << ": 2\u03b8 " << number(l.twoTheta) << ", d " << l.d << ", I " << l.intensity;
        if (l.indexed) out << ", hkl " << l.hkl[0] << ' ' << l.hkl[1] << ' ' << l.hkl[2];
        out << "</title></line>\n";
    }
    out << "</g>\n";

    // The calculated positions, one tick each.
    out << "<g id=\"calculated\">\n";
    for (float t : e.calculatedTwoTheta)
        out << "<line class=\"calculated\" x1=\"" << number(x(t)) << "\" y1=\"" << kAxisY + 2 << "\" x2=\""
            << number(x(t)) << "\" y2=\"" << kAxisY + kTickLength << "\"/>\n";
    out << "</g>\n";

    // Residual panel: the band of the listed deviation, the zero line, one mark per line.
    out << "<g id=\"residuals\">\n"
        << "<rect class=\"band\" x=\"" << kLeft << "\" y=\"" << number(yDelta(kListedDelta2Theta)) << "\" width=\""
        << kRight - kLeft << "\" height=\"" << number(yDelta(-kListedDelta2Theta) - yDelta(kListedDelta2Theta))
        << "\"/>\n"
        << "<line class=\"axis\" x1=\"" << kLeft << "\" y1=\"" << residualMid << "\" x2=\"" << kRight << "\" y2=\""
        << residualMid << "\"/>\n"
        << "<line class=\"axis\" x1=\"" << kLeft << "\" y1=\"" << kResidualTop << "\" x2=\"" << kLeft << "\" y2=\""
        << kResidualBottom << "\"/>\n";
    char range[32];
    std::snprintf(range, sizeof range, "%.2f", deltaRange);
    out << "<text x=\"" << kLeft - 8 << "\" y=\"" << kResidualTop + 4 << "\" text-anchor=\"end\">+" << range
        << "</text><text x=\"" << kLeft - 8 << "\" y=\"" << kResidualBottom + 4 << "\" text-anchor=\"end\">-" << range
        << "</text><text x=\"" << kLeft - 8 << "\" y=\"" << residualMid + 4 << "\" text-anchor=\"end\">0</text>\n"
        << "<text x=\"" << kRight << "\" y=\"" << kResidualTop - 6 << "\" text-anchor=\"end\" font-size=\"12\">band: \u00b1"
        << kListedDelta2Theta << "\u00b0, beyond it a line is listed as exceeding the tolerance</text>\n"
        << "<text transform=\"translate(25," << residualMid
        << ") rotate(-90)\" text-anchor=\"middle\">\u03942\u03b8 calc \u2212 obs (\u00b0)</text>\n";
    bool any = false;
    id = 0;
    for (const ExportLine& l : e.lines) {
        ++id;
        if (!drawn(l) || !l.delta2Theta || !std::isfinite(*l.delta2Theta)) continue;
        any = true;
        out << "<circle class=\"residual\" cx=\"" << number(x(l.twoTheta)) << "\" cy=\"" << number(yDelta(*l.delta2Theta))
            << "\" r=\"3\" fill=\"" << (std::fabs(*l.delta2Theta) > kListedDelta2Theta ? "#c0392b" : "#1f4e9c")
            << "\"><title>line " << id << ": \u03942\u03b8 " << *l.delta2Theta << "</title></circle>\n";
    }
    if (!any)
        out << "<text x=\"" << (kLeft + kRight) / 2 << "\" y=\"" << residualMid - 8
            << "\" text-anchor=\"middle\" fill=\"#555\">"
            << (e.calculatedTwoTheta.empty() ? "no cell: no calculated pattern and no residuals"
                                             : "no figures of merit: no residuals")
            << "</text>\n";
    out << "</g>\n</svg>\n";
}

}  // namespace telworn

// The pattern analysis against a Fortran program that computes the same chain in REAL: working
// cell, reciprocal metric, calculated angles, deviations, M(N) and F(N) bit for bit, and the
// tolerance test of indexing decided the same way for angles a few units of the last place
// either side of the tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "fortio/gfortran_oracle.hpp"
#include "input/angle_conversion.hpp"
#include "dataset/card.hpp"
#include "pattern/figures_of_merit.hpp"
#include "pattern/final_line_list.hpp"
#include "pattern/pattern_driver.hpp"
#include "pattern/reflection_generation.hpp"
#include "support/test_support.hpp"

namespace telworn {
namespace {

using fortio::testing::bitsOf;
using fortio::testing::fortranReal;
using fortio::testing::realResults;
using testing::TestRun;

struct Triple {
    int h, k, l;
};

// The first `n` triples h >= k >= l >= 0 of distinct h² + k² + l² (so that no two lines are
// equivalent or share a position).
std::vector<Triple> distinctTriples(int n) {
    std::vector<Triple> out;
    std::set<int> seen;
    for (int s = 1; static_cast<int>(out.size()) < n; ++s)
        for (int h = 0; h * h <= s; ++h)
            for (int k = 0; k <= h; ++k)
                for (int l = 0; l <= k; ++l)
                    if (h * h + k * k + l * l == s && seen.insert(s).second) out.push_back({h, k, l});
    return out;
}

// A primitive cubic data set of a ZAM deck: the punched indices and the observed values as
// d-spacings (F7.4) or as theta set directly.
void cubicDeck(TestRun& t, float a, float wavelength) {
    DataSet& ds = t.ds;
    ds.crystalSystem = 'C';
    ds.AI = ds.BI = ds.CI = a;
    ds.ALPHI = ds.BETI = ds.GAMI = 90.0f;
    ds.spaceGroupSymbol = "P       ";
    ds.wavelength = wavelength;
    ds.gValue = 0.075f;
    ds.thetaTolerance = 0.05f;
    ds.control.ITHMX = 160;
    ds.dataSetId = "TEST001";
    card::put(ds.cellCardText, 72, 7, "TEST001");
    card::put(ds.cellCardText, 79, 'C');
    ds.experimentCard2Text = card::blank();
    card::put(ds.experimentCard2Text, 80, 'G');
}

void addLine(DataSet& ds, const Triple& t, float theta, float d) {
    const int n = ++ds.lines.lineCount;
    ds.lines.theta[n] = theta;
    ds.lines.dSpacing[n] = d;
    ds.lines.hIndex[n] = t.h;
    ds.lines.kIndex[n] = t.k;
    ds.lines.lIndex[n] = t.l;
    ds.lines.indexFlag[n] = ' ';
    ds.lines.lineFlag[n] = ' ';
    ds.lines.intensityFlag[n] = ' ';
    ds.lines.intensity[n] = 10;
}

// The REAL statements of the working cell of a cubic cell `a` and its metric (RECcel).
std::string workingCell(float a) {
    return "  e = " + fortranReal(a) +
           "\n  do i = 1, 3\n    rad = (90.0 * 60.0) * 0.00029088821\n    ca(i) = cos(rad)\n    sa(i) = sin(rad)\n  end do\n"
           "  do i = 1, 3\n    j = mod(i, 3) + 1\n    k = mod(j, 3) + 1\n"
           "    cs(i) = (ca(j) * ca(k) - ca(i)) / (sa(j) * sa(k))\n    ss(i) = sqrt(max(0.0, 1.0 - cs(i) * cs(i)))\n"
           "    es(j) = 1.0 / (e * ss(i) * sa(k))\n  end do\n"
           "  g11 = es(1) * es(1)\n  g22 = es(2) * es(2)\n  g33 = es(3) * es(3)\n"
           "  g12 = es(1) * es(2) * cs(3)\n  g23 = es(2) * es(3) * cs(1)\n  g13 = es(3) * es(1) * cs(2)\n";
}

// Q of the triple and the calculated theta, as Qhkl and the Bragg angle of the analysis take them.
std::string calculatedTheta(const Triple& t, float wavelength) {
    const std::string h = std::to_string(t.h) + ".0", k = std::to_string(t.k) + ".0", l = std::to_string(t.l) + ".0";
    return "  q = g11 * (" + h + " * " + h + ") + g22 * (" + k + " * " + k + ") + g33 * (" + l + " * " + l + ") + 2.0 * g12 * " +
           h + " * " + k + " + 2.0 * g23 * " + k + " * " + l + " + 2.0 * g13 * " + h + " * " + l +
           "\n  dc = 1.0 / sqrt(q)\n  thc = asin((" + fortranReal(wavelength) + " / 2.0) / dc) * 57.29578\n";
}

const std::string kDeclarations =
    "  integer :: i, j, k, nm, nf, nidx\n"
    "  real :: e, rad, ca(3), sa(3), cs(3), ss(3), es(3), g11, g22, g33, g12, g23, g13\n"
    "  real :: q, dc, thc, tho, d, qo, delta, sm, sf, sabs, dmlim, qm, fm, fdelta, ff";

// The number of possible lines the M(N) line of the report gives.
int possibleForM(const std::vector<std::string>& report) {
    for (const std::string& line : report)
        if (line.find("      M(") == 0 && line.find("# POSSIBLE =") != std::string::npos)
            return std::stoi(line.substr(line.find("# POSSIBLE =") + 12));
    return -1;
}

TEST(RealArithmetic, FiguresOfMeritInSinglePrecision) {
    // Cubic cells and wavelengths with 24 lines punched as d-spacings of four decimals, as a deck
    // gives them: the deviations are those of the rounding, the figures M(20) and F(24) follow.
    struct Setting {
        float a, wavelength;
    };
    const Setting settings[] = {{5.6402f, 1.5405981f}, {4.0786f, 1.54056f}, {8.0832f, 0.70926f}, {5.4309f, 2.2909f},
                                {10.5f, 1.5405981f},  {6.6601f, 1.93597f}};
    const std::vector<Triple> triples = distinctTriples(24);
    for (const Setting& s : settings) {
        SCOPED_TRACE("a = " + std::to_string(s.a) + ", wavelength " + std::to_string(s.wavelength));
        TestRun t;
        cubicDeck(t, s.a, s.wavelength);
        for (const Triple& tr : triples) {
            const double d = s.a / std::sqrt(double(tr.h * tr.h + tr.k * tr.k + tr.l * tr.l));
            const float punched = static_cast<float>(std::round(d * 10000.0)) / 10000.0f;
            if (punched <= s.wavelength / 2 * 1.0005f) break;
            addLine(t.ds, tr, braggAngle(s.wavelength / 2, punched), punched);
        }
        const int n = t.ds.lines.lineCount;
        ASSERT_GE(n, 12);
        PATdrv(t.run);
        FNlst(t.run);
        ComPar(t.run);
        const PatternState& p = t.ds.pattern;
        const int i20 = std::min(20, n), i30 = std::min(30, n);
        const int possibleM = possibleForM(t.report());
        ASSERT_GT(possibleM, 0);

        std::string statements = workingCell(s.a) + "  sm = 0.0\n  sf = 0.0\n  sabs = 0.0\n  nm = 0\n  nf = 0\n  nidx = 0\n";
        for (int i = 1; i <= n; ++i) {
            const Triple tr{t.ds.lines.hIndex[i], t.ds.lines.kIndex[i], t.ds.lines.lIndex[i]};
            statements += calculatedTheta(tr, s.wavelength) + "  tho = " + fortranReal(t.ds.lines.theta[i]) +
                          "\n  d = " + fortranReal(t.ds.lines.dSpacing[i]) +
                          "\n  qo = 1.0 / (d * d)\n  delta = 2.0 * thc - 2.0 * tho\n"
                          "  write(10, '(I0)') transfer(delta, 0)\n"
                          "  sabs = sabs + abs(delta)\n  nidx = nidx + 1\n";
            if (i <= i20) statements += "  sm = sm + abs(q - qo)\n  nm = nm + 1\n";
            if (i <= i30) statements += "  sf = sf + abs(delta)\n  nf = nf + 1\n";
        }
        statements += "  tho = " + fortranReal(t.ds.lines.theta[i20]) + "\n  dmlim = (" + fortranReal(s.wavelength) +
                      " / 2.0) / sin((tho + 0.05) / 57.29578)\n  qm = 1.0 / (dmlim * dmlim)\n"
                      "  fm = qm / (real(" + std::to_string(possibleM) + ") * (sm / real(nm)) * 2.0)\n"
                      "  fdelta = sf / real(nf)\n"
                      "  ff = real(" + std::to_string(std::min(30, n)) + ") / (real(" + std::to_string(p.fomFPossible) +
                      ") * fdelta)\n"
                      "  write(10, '(I0)') transfer(fm, 0)\n  write(10, '(I0)') transfer(ff, 0)\n"
                      "  write(10, '(I0)') transfer(min(fdelta, 9.999), 0)\n  write(10, '(I0)') transfer(sabs / real(nidx), 0)\n";
        const auto oracle = realResults(kDeclarations, statements);
        ASSERT_TRUE(oracle.ok) << oracle.failure;
        ASSERT_EQ(oracle.values.size(), static_cast<std::size_t>(n + 4));
        for (int i = 1; i <= n; ++i)
            EXPECT_EQ(bitsOf(p.lineDelta2Theta[i]), oracle.values[static_cast<std::size_t>(i - 1)])
                << "line " << i << ": delta 2-theta " << p.lineDelta2Theta[i];
        EXPECT_EQ(bitsOf(p.fomM), oracle.values[static_cast<std::size_t>(n)]) << "M(N) " << p.fomM;
        EXPECT_EQ(bitsOf(p.fomF), oracle.values[static_cast<std::size_t>(n + 1)]) << "F(N) " << p.fomF;
        EXPECT_EQ(bitsOf(p.fomFDelta), oracle.values[static_cast<std::size_t>(n + 2)]) << "F(N) delta " << p.fomFDelta;
        EXPECT_EQ(bitsOf(p.avgAbsDelta2Theta), oracle.values[static_cast<std::size_t>(n + 3)]);
    }
}

TEST(RealArithmetic, ReciprocalCellAndSpacingsOfAnyCell) {
    // RECcel and Qhkl for cells of every shape: the reciprocal metric, the volume and 1/sqrt(Q)
    // of 60 triples with negative indices, bit for bit.
    struct Cell {
        float edge[3], angle[3];
    };
    const Cell cells[] = {{{8.1594f, 12.8730f, 7.1098f}, {94.26f, 116.58f, 87.69f}},  // albite
                          {{9.746f, 8.899f, 5.251f}, {90.0f, 105.63f, 90.0f}},        // diopside
                          {{4.9134f, 4.9134f, 5.4052f}, {90.0f, 90.0f, 120.0f}},      // quartz
                          {{6.375f, 6.375f, 6.375f}, {46.08f, 46.08f, 46.08f}}};      // calcite, R axes
    std::vector<Triple> triples;
    for (int h = -2; h <= 2; ++h)
        for (int k = -1; k <= 2; ++k)
            for (int l = 0; l <= 2; ++l)
                if (h != 0 || k != 0 || l != 0) triples.push_back({h, k, l});
    for (const Cell& c : cells) {
        TestRun t;
        WorkCell& w = t.ds.pattern.workCell;
        std::string statements;
        for (int i = 1; i <= 3; ++i) {
            w.edge[i] = c.edge[i - 1];
            w.angle[i] = c.angle[i - 1] * 60.0f;
            const float rad = w.angle[i] * 0.00029088821f;
            w.cosAngle[i] = std::cos(rad);
            w.sinAngle[i] = std::sin(rad);
            const std::string n = std::to_string(i);
            statements += "  e(" + n + ") = " + fortranReal(c.edge[i - 1]) + "\n  rad = (" + fortranReal(c.angle[i - 1]) +
                          " * 60.0) * 0.00029088821\n  ca(" + n + ") = cos(rad)\n  sa(" + n + ") = sin(rad)\n";
        }
        RECcel(t.run);
        statements +=
            "  do i = 1, 3\n    j = mod(i, 3) + 1\n    k = mod(j, 3) + 1\n"
            "    cs(i) = (ca(j) * ca(k) - ca(i)) / (sa(j) * sa(k))\n    ss(i) = sqrt(max(0.0, 1.0 - cs(i) * cs(i)))\n"
            "    es(j) = 1.0 / (e(j) * ss(i) * sa(k))\n  end do\n"
            "  vs = es(1) * es(2) * es(3) * sa(1) * ss(2) * ss(3)\n  write(10, '(I0)') transfer(1.0 / vs, 0)\n"
            "  g11 = es(1) * es(1)\n  g22 = es(2) * es(2)\n  g33 = es(3) * es(3)\n"
            "  g12 = es(1) * es(2) * cs(3)\n  g23 = es(2) * es(3) * cs(1)\n  g13 = es(3) * es(1) * cs(2)\n";
        for (const Triple& tr : triples) {
            const std::string h = std::to_string(tr.h) + ".0", k = std::to_string(tr.k) + ".0", l = std::to_string(tr.l) + ".0";
            statements += "  q = g11 * ((" + h + ") * (" + h + ")) + g22 * ((" + k + ") * (" + k + ")) + g33 * ((" + l + ") * (" + l +
                          ")) + 2.0 * g12 * (" + h + ") * (" + k + ") + 2.0 * g23 * (" + k + ") * (" + l + ") + 2.0 * g13 * (" + h +
                          ") * (" + l + ")\n  write(10, '(I0)') transfer(1.0 / sqrt(q), 0)\n";
        }
        const auto oracle = realResults("  integer :: i, j, k\n  real :: e(3), rad, ca(3), sa(3), cs(3), ss(3), es(3), vs, "
                                        "g11, g22, g33, g12, g23, g13, q",
                                        statements);
        ASSERT_TRUE(oracle.ok) << oracle.failure;
        ASSERT_EQ(oracle.values.size(), triples.size() + 1);
        EXPECT_EQ(bitsOf(w.volume), oracle.values[0]) << "volume " << w.volume;
        for (std::size_t n = 0; n < triples.size(); ++n) {
            const float d = 1.0f / std::sqrt(Qhkl(t.run, triples[n].h, triples[n].k, triples[n].l));
            EXPECT_EQ(bitsOf(d), oracle.values[n + 1])
                << "cell " << c.edge[0] << ": (" << triples[n].h << " " << triples[n].k << " " << triples[n].l << ") d " << d;
        }
    }
}

TEST(RealArithmetic, IndexingToleranceDecidedAsSinglePrecision) {
    // Each line punched with its indices at theta = its calculated theta + the tolerance, moved
    // by -3..+3 units of the last place: |(θc − θo)·w| <= tol decides "  " (used) or " R".
    const float a = 5.6402f, wavelength = 1.5405981f;
    const float tol = 0.5f * 0.05f;  // the data set's 2θ tolerance halved by the driver
    TestRun t;
    cubicDeck(t, a, wavelength);
    const std::vector<Triple> triples = distinctTriples(12);
    TestRun probe;  // the calculated angles as the analysis takes them
    cubicDeck(probe, a, wavelength);
    addLine(probe.ds, triples[0], 10.0f, 4.0f);
    PATdrv(probe.run);
    std::vector<float> thetas;
    std::vector<Triple> lines;
    for (const Triple& tr : triples) {
        const float thc = thetaOf(wavelength, 1.0f / std::sqrt(Qhkl(probe.run, tr.h, tr.k, tr.l)));
        for (int step = -3; step <= 3; ++step) {
            float tho = thc + tol;
            for (int k = 0; k < std::abs(step); ++k) tho = std::nextafter(tho, step < 0 ? 0.0f : 90.0f);
            thetas.push_back(tho);
            lines.push_back(tr);
        }
    }
    std::string statements = workingCell(a);
    for (std::size_t i = 0; i < lines.size(); ++i)
        statements += calculatedTheta(lines[i], wavelength) + "  tho = " + fortranReal(thetas[i]) +
                      "\n  write(10, '(I0)') merge(1, 0, abs((thc - tho) * 1.0) <= " + fortranReal(tol) + ")\n";
    const auto oracle = realResults(kDeclarations, statements);
    ASSERT_TRUE(oracle.ok) << oracle.failure;
    ASSERT_EQ(oracle.values.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) addLine(t.ds, lines[i], thetas[i], wavelength / 2 / std::sin(thetas[i] / kDegreesPerRadian));
    PATdrv(t.run);
    int used = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        const bool accepted = t.ds.pattern.lineCode[n] == "  ";
        used += accepted;
        EXPECT_EQ(accepted, oracle.values[i] == 1)
            << "line " << n << " (" << lines[i].h << lines[i].k << lines[i].l << ") theta " << thetas[i] << " code |"
            << t.ds.pattern.lineCode[n] << "|";
    }
    EXPECT_GT(used, 0);
    EXPECT_LT(used, static_cast<int>(lines.size()));
}

}  // namespace
}  // namespace telworn

#include "cell/cell_transformation.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace telworn {

namespace {

// CELLtr works in double: the metric it transforms is the reduced form's (transformedMetric), and
// for a long or skew cell its cross terms are differences of large products that single
// precision leaves wrong by 1E-4 of a squared edge, the fault the reduced form is held in double
// against. In single precision the skew cell 21.75056 22.99962 21.99789 63.4801 22.4965 41.0100
// reduces with gamma 69.6067 instead of 69.5959 (cctbx). Each result is rounded once to the REAL
// it is stored in.
constexpr double kDegreesPerRadian = 57.29578;

double clampCosine(double c) { return std::clamp(c, -1.0, 1.0); }
// x / y, 0 when y is 0 (a degenerate matrix gives a zero edge; the cell checks exclude it for
// every matrix the reduction uses).
double quotient(double x, double y) { return y == 0.0 ? 0.0 : x / y; }
double rootOf(double x) { return x > 0.0 ? std::sqrt(x) : 0.0; }

// Products of the components of rows p and q of M, as the metric terms take them.
struct RowProducts {
    double W11, W22, W33, W23, W13, W12;
};
RowProducts rowProducts(const Matrix3& M, int p, int q) {
    const double r1 = M(p, 1), r2 = M(p, 2), r3 = M(p, 3);
    const double s1 = M(q, 1), s2 = M(q, 2), s3 = M(q, 3);
    return {r1 * s1, r2 * s2, r3 * s3, r3 * s2 + r2 * s3, r3 * s1 + r1 * s3, r1 * s2 + r2 * s1};
}

// Pairs of new axes in CELLtr's order: (1,1), (2,2), (3,3), (1,2), (1,3), (2,3).
constexpr int kPairs[6][2] = {{1, 1}, {2, 2}, {3, 3}, {1, 2}, {1, 3}, {2, 3}};

}  // namespace

std::array<double, 6> transformedMetric(const DataSet& ds, const Matrix3& M) {
    const double a = ds.AI, b = ds.BI, c = ds.CI;
    const double ca = std::cos(ds.ALPHI / kDegreesPerRadian), cb = std::cos(ds.BETI / kDegreesPerRadian),
                 cg = std::cos(ds.GAMI / kDegreesPerRadian);
    std::array<double, 6> G{};
    for (int I = 0; I < 6; ++I) {
        const RowProducts w = rowProducts(M, kPairs[I][0], kPairs[I][1]);
        G[static_cast<std::size_t>(I)] = ca * c * b * w.W23 + cb * c * a * w.W13 + cg * a * b * w.W12 +
                                         a * a * w.W11 + b * b * w.W22 + c * c * w.W33;
    }
    return G;
}

void CELLtr(Run& run) {
    DataSet& ds = run.ds;
    CellState& cs = ds.cell;
    const Matrix3& M = cs.transformMatrix;

    // 1. The input cell, angles and their esds in radians.
    const double a = ds.AI, b = ds.BI, c = ds.CI;
    const double alpha = ds.ALPHI / kDegreesPerRadian, beta = ds.BETI / kDegreesPerRadian,
                 gamma = ds.GAMI / kDegreesPerRadian;
    const double esd[6] = {ds.cellEsd[1], ds.cellEsd[2], ds.cellEsd[3], ds.cellEsd[4] / kDegreesPerRadian,
                           ds.cellEsd[5] / kDegreesPerRadian, ds.cellEsd[6] / kDegreesPerRadian};
    const double ca = std::cos(alpha), cb = std::cos(beta), cg = std::cos(gamma);
    const double sa = std::sin(alpha), sb = std::sin(beta), sg = std::sin(gamma);

    // 2-3. The new metric G'(1..6), its derivatives by the six input parameters, and its esds.
    // Pairs of new axes in this order: (1,1), (2,2), (3,3), (1,2), (1,3), (2,3).
    const std::array<double, 6> G = transformedMetric(ds, M);
    double dG[6][6], sigmaG[6];
    for (int I = 0; I < 6; ++I) {
        const auto [W11, W22, W33, W23, W13, W12] = rowProducts(M, kPairs[I][0], kPairs[I][1]);
        dG[I][0] = c * cb * W13 + b * cg * W12 + 2.0 * a * W11;
        dG[I][1] = c * ca * W23 + a * cg * W12 + 2.0 * b * W22;
        dG[I][2] = b * ca * W23 + a * cb * W13 + 2.0 * c * W33;
        dG[I][3] = -sa * c * b * W23;
        dG[I][4] = -sb * c * a * W13;
        dG[I][5] = -sg * a * b * W12;
        double sum = 0.0;
        for (int k = 0; k < 6; ++k) sum += (dG[I][k] * esd[k]) * (dG[I][k] * esd[k]);
        sigmaG[I] = std::sqrt(sum);
    }

    // 4. The new cell.
    const double an = rootOf(G[0]), bn = rootOf(G[1]), cn = rootOf(G[2]);
    const double cosAlpha = clampCosine(quotient(G[5], bn * cn));
    const double cosBeta = clampCosine(quotient(G[4], an * cn));
    const double cosGamma = clampCosine(quotient(G[3], an * bn));
    const double alphaDeg = std::acos(cosAlpha) * kDegreesPerRadian;
    const double betaDeg = std::acos(cosBeta) * kDegreesPerRadian;
    const double gammaDeg = std::acos(cosGamma) * kDegreesPerRadian;

    TransformedCell& t = cs.transformedCell;
    t.a = static_cast<float>(an);
    t.b = static_cast<float>(bn);
    t.c = static_cast<float>(cn);
    t.alphaDeg = static_cast<float>(alphaDeg);
    t.betaDeg = static_cast<float>(betaDeg);
    t.gammaDeg = static_cast<float>(gammaDeg);
    t.alphaRad = static_cast<float>(alphaDeg / kDegreesPerRadian);
    t.betaRad = static_cast<float>(betaDeg / kDegreesPerRadian);
    t.gammaRad = static_cast<float>(gammaDeg / kDegreesPerRadian);
    cs.metricCross[1] = static_cast<float>(G[3]);
    cs.metricCross[2] = static_cast<float>(G[4]);
    cs.metricCross[3] = static_cast<float>(G[5]);

    // 5. Volume.
    t.volume = static_cast<float>(an * bn * cn *
                                  rootOf(1.0 - cosGamma * cosGamma + 2.0 * cosAlpha * cosBeta * cosGamma -
                                         cosBeta * cosBeta - cosAlpha * cosAlpha));

    // 6. Edge esds.
    double esdA = quotient(sigmaG[0], 2.0 * an), esdB = quotient(sigmaG[1], 2.0 * bn),
           esdC = quotient(sigmaG[2], 2.0 * cn);

    // 7. Angle esds: the off-diagonal term of the angle and the two diagonal terms of its edges.
    auto angleEsd = [&](int offDiagonal, int yy, int xx, double x, double y, double cosine, double angleDeg) {
        const double sine = std::sin(angleDeg / kDegreesPerRadian);
        double sum = 0.0;
        for (int p = 0; p < 6; ++p) {
            double d = -quotient(1.0, sine) *
                       (quotient(dG[offDiagonal][p], x * y) - cosine * quotient(dG[yy][p], 2.0 * y * y) -
                        cosine * quotient(dG[xx][p], 2.0 * x * x));
            sum += (d * esd[p]) * (d * esd[p]);
        }
        return kDegreesPerRadian * std::sqrt(sum);
    };
    double esdAlpha = angleEsd(5, 2, 1, bn, cn, cosAlpha, alphaDeg);
    double esdBeta = angleEsd(4, 2, 0, an, cn, cosBeta, betaDeg);
    double esdGamma = angleEsd(3, 1, 0, an, bn, cosGamma, gammaDeg);

    // 8. Closed forms. A rhombohedral cell given on rhombohedral axes: the esds of the hexagonal
    // edges 2a·sin(alpha/2) and a·sqrt(3(1 + 2cos alpha)) from those of a and alpha.
    const char lattice = ds.spaceGroupSymbol.empty() ? ' ' : ds.spaceGroupSymbol[0];
    if (ds.crystalSystem == 'R' && cs.hexAxesRhombohedral == 0) {
        const double sigmaA = ds.cellEsd[1], sigmaAlpha = esd[3];
        const double oneMinus = 1.0 - ca, onePlus2 = 1.0 + 2.0 * ca;
        esdA = esdB = rootOf(quotient(a * a * sa * sa * sigmaAlpha * sigmaAlpha, 2.0 * oneMinus) +
                             2.0 * oneMinus * sigmaA * sigmaA);
        esdC = rootOf(quotient(3.0 * a * a * sa * sa * sigmaAlpha * sigmaAlpha, onePlus2) +
                      3.0 * onePlus2 * sigmaA * sigmaA);
        esdAlpha = esdBeta = esdGamma = 0.0;
        if (lattice == 'I') esdC /= 2.0;
        if (lattice == 'F') {
            esdA /= 2.0;
            esdB = esdA;
        }
    } else if (ds.crystalSystem == 'T' && lattice == 'F') {
        esdA = esdB = ds.cellEsd[1] / std::sqrt(2.0);
        esdC = ds.cellEsd[3];
        esdAlpha = esdBeta = esdGamma = 0.0;
    }
    t.esdA = static_cast<float>(esdA);
    t.esdB = static_cast<float>(esdB);
    t.esdC = static_cast<float>(esdC);
    t.esdAlpha = static_cast<float>(esdAlpha);
    t.esdBeta = static_cast<float>(esdBeta);
    t.esdGamma = static_cast<float>(esdGamma);
}

void SYMrec(Run& run) {
    CELLtr(run);
    CellState& cs = run.ds.cell;
    const TransformedCell& t = cs.transformedCell;
    ReducedCellRecord& r = cs.reducedCellRecord;
    r.a = t.a;
    r.b = t.b;
    r.c = t.c;
    r.alpha = t.alphaDeg;
    r.beta = t.betaDeg;
    r.gamma = t.gammaDeg;
    r.volume = t.volume;
    r.A = t.a * t.a;
    r.B = t.b * t.b;
    r.C = t.c * t.c;
    r.D = cs.metricCross[3];
    r.E = cs.metricCross[2];
    r.F = cs.metricCross[1];
    r.matrix = cs.transformMatrix;
    const ReducedForm& f = cs.reducedForm;
    const double exact[6] = {f.A, f.B, f.C, f.D, f.E, f.F};
    std::copy(std::begin(exact), std::end(exact), std::begin(r.exactForm));
    r.niggliTolerance = cs.reductionControl.niggliTolerance;
}

}  // namespace telworn

#include "import/calculated_pattern.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <tuple>

#include <gemmi/it92.hpp>

// The pattern is computed in double precision like any structure-factor program: it is data for
// the deck, not a result of the evaluation, and the cards carry it rounded to their decimals.
namespace telworn::import {

namespace {

using Miller = gemmi::Op::Miller;
constexpr double kPi = 3.14159265358979323846;
// Sites nearer than this to a symmetry mate of their own sit on a special position (the usual
// tolerance of structure programs, so that 0.3333 counts as 1/3). A partly occupied site is on a
// special position only when it is there exactly: it is usually one of a split pair whose two
// halves lie a few tenths of an angstrom apart (the K of an amphibole), not a rounded special one.
constexpr double kSpecialPositionA = 0.5;
constexpr double kSpecialPositionPartlyOccupiedA = 1e-3;
// Reflections weaker than this (m |F|^2 Lp, electrons squared) are absent by accident.
constexpr double kNegligibleIntensity = 1e-6;
// Relative difference below which two intensities are the same but for rounding.
constexpr double kEqualIntensity = 1e-9;

struct Reflection {
    double d, twoTheta, intensity;
    Miller hkl;
};

// The indices an editor punches for a reflection: among its equivalents (Friedel mates
// included) the one whose first non-zero index is positive, with most non-negative indices,
// then the largest in lexical order (h >= k >= l where the symmetry allows it).
auto preference(const Miller& m) {
    int first = 0;
    for (int v : m)
        if (v != 0) {
            first = v;
            break;
        }
    int nonNegative = (m[0] >= 0) + (m[1] >= 0) + (m[2] >= 0);
    return std::make_tuple(first > 0, nonNegative, m[0], m[1], m[2]);
}

// Whether hkl is the preferred triple of its equivalents (no image under the rotations or its
// Friedel mate is preferred to it); if so, `out` holds those images, repeats included. Called for
// every triple of the index box, so it stops at the first image preferred to hkl and reuses `out`.
bool preferredOf(const gemmi::GroupOps& ops, const Miller& hkl, std::vector<Miller>& out) {
    const auto own = preference(hkl);
    out.clear();
    for (const gemmi::Op& op : ops.sym_ops) {
        const Miller e = op.apply_to_hkl(hkl);
        for (const Miller& m : {e, Miller{-e[0], -e[1], -e[2]}}) {
            if (preference(m) > own) return false;
            out.push_back(m);
        }
    }
    return true;
}

// How many different triples `all` holds (it is reordered).
std::size_t distinct(std::vector<Miller>& all) {
    std::sort(all.begin(), all.end());
    return static_cast<std::size_t>(std::unique(all.begin(), all.end()) - all.begin());
}

struct SiteTerms {
    const gemmi::SmallStructure::Site* site;
    double weight;  // occupancy over the order of the site symmetry
    std::vector<gemmi::Fractional> images;
    std::vector<gemmi::Op::Rot> rotations;
};

double intensityOf(const gemmi::UnitCell& cell, const std::vector<SiteTerms>& sites, const Miller& hkl) {
    const double stol2 = cell.calculate_stol_sq(hkl);
    std::complex<double> f = 0;
    for (const SiteTerms& t : sites) {
        const gemmi::SmallStructure::Site& s = *t.site;
        const double fo = gemmi::IT92<double>::get(s.element.elem).calculate_sf(stol2);
        std::complex<double> sum = 0;
        const bool aniso = s.aniso.nonzero();
        for (std::size_t i = 0; i < t.images.size(); ++i) {
            const gemmi::Fractional& p = t.images[i];
            const double arg = 2 * kPi * (hkl[0] * p.x + hkl[1] * p.y + hkl[2] * p.z);
            double dwf;
            if (aniso) {
                // exp(-2 pi^2 h'.U.h') with h' the indices turned by the rotation of the image
                const gemmi::Op::Rot& r = t.rotations[i];
                double hr[3];
                for (int j = 0; j < 3; ++j)
                    hr[j] = double(hkl[0] * r[0][j] + hkl[1] * r[1][j] + hkl[2] * r[2][j]) / gemmi::Op::DEN;
                gemmi::Vec3 arh(cell.ar * hr[0], cell.br * hr[1], cell.cr * hr[2]);
                dwf = std::exp(-2 * kPi * kPi * s.aniso.r_u_r(arh));
            } else {
                dwf = std::exp(-8 * kPi * kPi * s.u_iso * stol2);
            }
            sum += dwf * std::complex<double>(std::cos(arg), std::sin(arg));
        }
        f += t.weight * fo * sum;
    }
    return std::norm(f);
}

}  // namespace

int siteSymmetryOrder(const gemmi::UnitCell& cell, const gemmi::GroupOps& ops, const gemmi::SmallStructure::Site& s) {
    const gemmi::Fractional& x = s.fract;
    const double tolerance = s.occ < 1 ? kSpecialPositionPartlyOccupiedA : kSpecialPositionA;
    int n = 0;
    for (const gemmi::Op& op : ops.sym_ops)
        for (const gemmi::Op::Tran& c : ops.cen_ops) {
            std::array<double, 3> y = op.apply_to_xyz({x.x, x.y, x.z});
            gemmi::Fractional dx(y[0] + double(c[0]) / gemmi::Op::DEN - x.x, y[1] + double(c[1]) / gemmi::Op::DEN - x.y,
                                 y[2] + double(c[2]) / gemmi::Op::DEN - x.z);
            dx = dx.wrap_to_zero();
            if (cell.orthogonalize_difference(dx).length() < tolerance) ++n;
        }
    return std::max(n, 1);
}

std::vector<PatternLine> calculatedLines(const gemmi::UnitCell& cell, const gemmi::GroupOps& ops,
                                         const std::vector<gemmi::SmallStructure::Site>& sites, double wavelength,
                                         double twoThetaMax, bool& tooLarge) {
    std::vector<PatternLine> lines;
    tooLarge = false;
    if (sites.empty() || wavelength <= 0 || twoThetaMax <= 0) return lines;
    const double thetaMax = std::min(twoThetaMax, 179.9) / 2 * kPi / 180;
    const double dMin = wavelength / (2 * std::sin(thetaMax));

    // Index triples in the box, each examined once, and the site images of each structure factor
    // (computed for one triple in a set of equivalents, but the box bounds the work).
    const double box = (2 * std::floor(cell.a / dMin) + 1) * (2 * std::floor(cell.b / dMin) + 1) *
                       (2 * std::floor(cell.c / dMin) + 1);
    const double images = static_cast<double>(sites.size()) * ops.order();
    if (box * (ops.sym_ops.size() + images / std::max(1, static_cast<int>(ops.sym_ops.size()) * 2)) > kMaxPatternWork) {
        tooLarge = true;
        return lines;
    }

    std::vector<SiteTerms> terms;
    for (const gemmi::SmallStructure::Site& s : sites) {
        SiteTerms t{&s, s.occ / siteSymmetryOrder(cell, ops, s), {}, {}};
        for (const gemmi::Op& op : ops.sym_ops)
            for (const gemmi::Op::Tran& c : ops.cen_ops) {
                std::array<double, 3> y = op.apply_to_xyz({s.fract.x, s.fract.y, s.fract.z});
                t.images.emplace_back(y[0] + double(c[0]) / gemmi::Op::DEN, y[1] + double(c[1]) / gemmi::Op::DEN,
                                      y[2] + double(c[2]) / gemmi::Op::DEN);
                t.rotations.push_back(op.rot);
            }
        terms.push_back(std::move(t));
    }

    std::vector<Reflection> reflections;
    std::vector<Miller> eq;
    const int hMax = static_cast<int>(cell.a / dMin), kMax = static_cast<int>(cell.b / dMin),
              lMax = static_cast<int>(cell.c / dMin);
    // The preferred triple of a set always has its first non-zero index positive (its Friedel
    // mate is in the set), so only that half of the box is walked.
    for (int h = 0; h <= hMax; ++h)
        for (int k = h == 0 ? 0 : -kMax; k <= kMax; ++k)
            for (int l = h == 0 && k == 0 ? 1 : -lMax; l <= lMax; ++l) {
                const Miller hkl{h, k, l};
                const double inv_d2 = cell.calculate_1_d2(hkl);
                if (inv_d2 * dMin * dMin > 1) continue;
                // Only the preferred triple of a set of equivalents goes on; the set's size (the
                // multiplicity) is counted for that one alone.
                if (!preferredOf(ops, hkl, eq) || ops.is_systematically_absent(hkl)) continue;
                const std::size_t multiplicity = distinct(eq);
                const double d = 1 / std::sqrt(inv_d2);
                const double sinTheta = wavelength / (2 * d);
                if (sinTheta >= 1) continue;
                const double theta = std::asin(sinTheta);
                const double cos2t = std::cos(2 * theta);
                const double lp = (1 + cos2t * cos2t) / (sinTheta * sinTheta * std::cos(theta));
                const double intensity = static_cast<double>(multiplicity) * intensityOf(cell, terms, hkl) * lp;
                if (intensity < kNegligibleIntensity) continue;
                reflections.push_back({d, 2 * theta * 180 / kPi, intensity, hkl});
            }
    std::stable_sort(reflections.begin(), reflections.end(),
                     [](const Reflection& a, const Reflection& b) { return a.d > b.d; });

    // A reflection closer than the resolution to the line being gathered (at its strongest member
    // so far) joins it; the line only moves to higher angles as it grows, so no two lines end up
    // closer than the resolution.
    double strongest = 0;
    for (const Reflection& r : reflections) {
        if (lines.empty() || r.twoTheta - lines.back().twoTheta >= kResolution2Theta) {
            strongest = 0;
            lines.push_back({});
        }
        PatternLine& line = lines.back();
        line.intensity += r.intensity;
        // Of two equally strong members (420 and 402 of a cubic group without the 4-fold axes)
        // the one an editor would punch first.
        const bool tie = std::abs(r.intensity - strongest) <= kEqualIntensity * strongest;
        if ((r.intensity > strongest && !tie) ||
            (tie && preference(r.hkl) > preference(Miller{line.h, line.k, line.l}))) {
            strongest = r.intensity;
            line.d = r.d;
            line.twoTheta = r.twoTheta;
            line.h = r.hkl[0];
            line.k = r.hkl[1];
            line.l = r.hkl[2];
        }
    }
    return lines;
}

}  // namespace telworn::import

#include "indexing/dichotomy.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

namespace telworn::indexing {

namespace {

// The lines every kept box indexes (the first N; of them 1 may stay unindexed when there are 10
// or more: an impurity), and the first few, tested alone before the rest: many boxes fail there.
constexpr int kLines = 20;
constexpr int kEarlyLines = 8;
// The error of a line (degrees 2θ) the bands are widened by: a measured position is good to about
// 0.03 degree.
constexpr double kLineError = 0.035;
// The zero shifts searched (degrees 2θ, observed minus true): ± this.
constexpr double kZeroRange = 0.1;
// The shortest axis tried (angstroms).
constexpr double kShortestAxis = 2.0;
// Width of a volume shell (cubic angstroms).
constexpr double kShell = 400.0;
// The largest volume tried from the data has this many reflections of general position below the
// N-th line per line: extinctions and lost weak lines leave fewer lines than positions (thpp, a
// P21/n cell of 980 A^3 with 17 lines, has 2.3).
constexpr double kReflectionsPerLine = 4.0;
// Two fitted leaves are one cell when their terms differ by less than this fraction.
constexpr double kSameCell = 3e-3;
// A cell whose figure (Dichotomy::figure) is at least this ends the search of the shape: the
// right cells of thpp, monoclinic_random, zircon and forsterite reach 35 to 72, the wrong cells
// that index their first lines at most 18.
constexpr double kGoodFigure = 20;
// Cells reported per shape at most.
constexpr std::size_t kMaxCells = 400;
// The longest search of one shape, in boxes tested (about 15 s here; counted, not timed, so that
// what is found does not depend on the machine): a pattern that no cell of the shape indexes is
// searched through every shell to the largest volume, which for the monoclinic shape of a
// triclinic pattern of 25 lines takes up to a minute; a monoclinic cell of 730 A^3 with an
// impurity line among the first (monoclinic_06 of the benchmark) is found after about 11 s.
constexpr long kShapeBoxes = 20'000'000;
// Boxes between looks at the clock.
constexpr long kClockEvery = 512;

constexpr int kMaxTerms = 4;          // the monoclinic A, B, C, E
constexpr int kDims = kMaxTerms + 1;  // and the zero shift

// The reciprocal terms of each shape.
int termCount(Shape shape) {
    switch (shape) {
        case Shape::Cubic: return 1;         // A = B = C
        case Shape::Tetragonal: return 2;    // A = B, C
        case Shape::Hexagonal: return 2;     // A = B = F, C
        case Shape::Orthorhombic: return 3;  // A, B, C
        case Shape::Monoclinic: return 4;    // A, B, C, E
        case Shape::Triclinic: break;
    }
    return 0;
}

// Reflections of the half sphere at one position in general, and the largest ratio of a centred
// cell of the shape to its primitive cell (F, I or C, R on hexagonal axes).
double multiplicity(Shape shape) {
    switch (shape) {
        case Shape::Cubic: return 24;
        case Shape::Tetragonal: return 8;
        case Shape::Hexagonal: return 12;
        case Shape::Orthorhombic: return 4;
        default: return 2;
    }
}

double centredRatio(Shape shape) {
    switch (shape) {
        case Shape::Cubic: case Shape::Orthorhombic: return 4;
        case Shape::Hexagonal: return 3;
        default: return 2;
    }
}

// The longest axis tried, in units of the first line's d: the first order of an axis that a
// centring or a screw axis leaves (00l with l = 2n; 3n of a rhombohedral lattice on hexagonal
// axes and 6n of a 6_1 axis; 4n of a 4_1 axis) may be the first line. (The 4n of an orthorhombic
// d glide is left out: with it the search of thpp takes twice as long.)
double longestAxis(Shape shape) {
    switch (shape) {
        case Shape::Tetragonal: return 4.1;
        case Shape::Hexagonal: return 6.1;
        default: return 2.1;
    }
}

// Whether n is a sum of three squares (not of the form 4^a (8b + 7)).
bool threeSquares(int n) {
    while (n > 0 && n % 4 == 0) n /= 4;
    return n % 8 != 7;
}

struct Box {
    std::array<double, kDims> lo{}, hi{};
};

class Dichotomy {
public:
    Dichotomy(const SearchLines& lines, Shape shape, const SearchLimits& limits,
              const std::function<void(const DichotomyCell&)>& found)
        : shape_(shape), terms_(termCount(shape)), limits_(limits), found_(found) {
        n_ = std::min(static_cast<int>(lines.q.size()), kLines);
        maxMiss_ = n_ >= 10 ? 1 : 0;
        for (int i = 0; i < n_; ++i) {
            const std::size_t ui = static_cast<std::size_t>(i);
            q_[ui] = lines.q[ui];
            slope_[ui] = lines.slope[ui] * kRadian;  // per degree
            tol_[ui] = slope_[ui] * kLineError;
            maxSlope_ = std::max(maxSlope_, slope_[ui]);
        }
        const double top = q_[static_cast<std::size_t>(n_ - 1)] + maxSlope_ * kZeroRange + tol_[static_cast<std::size_t>(n_ - 1)];
        const double d1 = 1.0 / std::sqrt(q_[0]);
        termMin_ = 1.0 / (longestAxis(shape) * d1 * longestAxis(shape) * d1);
        termMax_ = std::min(top, 1.0 / (kShortestAxis * kShortestAxis));
        // The sums h² + k² (tetragonal) or h² + hk + k² (hexagonal) up to the largest needed.
        if (shape == Shape::Tetragonal || shape == Shape::Hexagonal) {
            const int most = static_cast<int>(top / termMin_) + 1;
            std::vector<bool> is(static_cast<std::size_t>(most) + 1, false);
            for (int h = 0; h * h <= most; ++h)
                for (int k = 0; k <= h; ++k) {
                    const int s = h * h + k * k + (shape == Shape::Hexagonal ? h * k : 0);
                    if (s <= most) is[static_cast<std::size_t>(s)] = true;
                }
            for (int s = 0; s <= most; ++s)
                if (is[static_cast<std::size_t>(s)]) planeSums_.push_back(s);
        }
    }

    bool run(double maxVolume);

private:
    int missed(const Box& b, int lines, std::array<double, kMaxTerms>* spread);
    double determinant(const std::array<double, kDims>& p) const;
    bool volumeRange(const Box& b, double& vmin, double& vmax) const;
    bool feasible(const Box& b) const;
    bool shell(double v0, double v1, bool& good);
    double figure(const std::array<double, kDims>& centre) const;
    bool fit(std::array<double, kDims>& p) const;
    std::vector<std::pair<double, std::array<double, kMaxTerms>>> positionsAt(const std::array<double, kDims>& p,
                                                                               double top) const;
    bool expired();

    template <class Visit>
    void reflections(const Box& b, double top, Visit&& visit, const bool& stop) const;

    const Shape shape_;
    const int terms_;
    const SearchLimits& limits_;
    const std::function<void(const DichotomyCell&)>& found_;
    int n_ = 0, maxMiss_ = 0;
    std::array<double, kLines> q_{}, slope_{}, tol_{};
    double maxSlope_ = 0;
    double termMin_ = 0, termMax_ = 0;
    std::vector<int> planeSums_;
    std::vector<std::array<double, kMaxTerms>> cells_;  // the terms of the cells reported
    long boxes_ = 0;
    bool timedOut_ = false;
};

// Whether the time limit passed (looked at every few boxes) or the shape's boxes are spent.
bool Dichotomy::expired() {
    if (++boxes_ >= kShapeBoxes) return true;
    if (boxes_ % kClockEvery != 0) return timedOut_;
    if (std::chrono::steady_clock::now() > limits_.deadline) timedOut_ = true;
    return timedOut_;
}

// Every reflection of the shape (one of each set of equal Q) whose lowest Q over the box is at
// most `top`: visit(qmin, qmax, c), its band of Q over the box and the coefficients of the terms
// (c[j] the factor of term j). The bands are summed term by term as the loops go.
template <class Visit>
void Dichotomy::reflections(const Box& b, double top, Visit&& visit, const bool& stop) const {
    std::array<double, kMaxTerms> c{};
    switch (shape_) {
        case Shape::Cubic:
            for (int s = 1; s * b.lo[0] <= top && !stop; ++s)
                if (threeSquares(s)) {
                    c[0] = s;
                    visit(s * b.lo[0], s * b.hi[0], c);
                }
            return;
        case Shape::Tetragonal:
        case Shape::Hexagonal:
            for (int l = 0; l * l * b.lo[1] <= top && !stop; ++l) {
                const double lo = l * l * b.lo[1], hi = l * l * b.hi[1];
                for (int s : planeSums_) {
                    if (s * b.lo[0] + lo > top || stop) break;
                    if (s == 0 && l == 0) continue;
                    c = {double(s), double(l * l), 0, 0};
                    visit(s * b.lo[0] + lo, s * b.hi[0] + hi, c);
                }
            }
            return;
        case Shape::Orthorhombic:
            for (int h = 0; h * h * b.lo[0] <= top && !stop; ++h) {
                const double h2 = double(h) * h, hlo = h2 * b.lo[0], hhi = h2 * b.hi[0];
                for (int k = 0; hlo + k * k * b.lo[1] <= top && !stop; ++k) {
                    const double k2 = double(k) * k, klo = hlo + k2 * b.lo[1], khi = hhi + k2 * b.hi[1];
                    for (int l = (h == 0 && k == 0 ? 1 : 0); klo + l * l * b.lo[2] <= top && !stop; ++l) {
                        const double l2 = double(l) * l;
                        c = {h2, k2, l2, 0};
                        visit(klo + l2 * b.lo[2], khi + l2 * b.hi[2], c);
                    }
                }
            }
            return;
        case Shape::Monoclinic: {
            // With 0 <= E <= A <= C, A h² + C l² + E hl is at least half A h² + C l².
            const int hmax = static_cast<int>(std::sqrt(2 * top / b.lo[0]));
            for (int l = 0; l * l * b.lo[2] <= 2 * top && !stop; ++l) {
                const double l2 = double(l) * l;
                for (int h = (l == 0 ? 0 : -hmax); h <= hmax && !stop; ++h) {
                    const double h2 = double(h) * h, hl = double(h) * l;
                    const double e1 = hl * b.lo[3], e2 = hl * b.hi[3];
                    const double lo = h2 * b.lo[0] + l2 * b.lo[2] + std::min(e1, e2);
                    const double hi = h2 * b.hi[0] + l2 * b.hi[2] + std::max(e1, e2);
                    for (int k = (h == 0 && l == 0 ? 1 : 0); lo + k * k * b.lo[1] <= top && !stop; ++k) {
                        const double k2 = double(k) * k;
                        c = {h2, k2, l2, hl};
                        visit(lo + k2 * b.lo[1], hi + k2 * b.hi[1], c);
                    }
                }
            }
            return;
        }
        case Shape::Triclinic: return;
    }
}

// The lines of the first `lines` that no band of the box reaches; `spread`, when asked for, gets, per term, the largest coefficient among the reflections that index a
// line: how far the term moves their positions.
int Dichotomy::missed(const Box& b, int lines, std::array<double, kMaxTerms>* spread) {
    const double zlo = b.lo[static_cast<std::size_t>(terms_)], zhi = b.hi[static_cast<std::size_t>(terms_)];
    std::array<double, kLines> low{}, high{};
    for (int i = 0; i < lines; ++i) {
        const std::size_t ui = static_cast<std::size_t>(i);
        // A line read z too high is at Q_obs - z·slope in truth.
        low[ui] = q_[ui] - zhi * slope_[ui] - tol_[ui];
        high[ui] = q_[ui] - zlo * slope_[ui] + tol_[ui];
    }
    const double top = high[static_cast<std::size_t>(lines - 1)];
    const std::uint32_t all = (std::uint32_t{1} << lines) - 1;
    std::uint32_t covered = 0;
    bool stop = false;
    if (spread) spread->fill(0);
    reflections(
        b, top,
        [&](double qmin, double qmax, const std::array<double, kMaxTerms>& c) {
            // The lines whose windows meet [qmin, qmax]: the windows rise with the line.
            int i = static_cast<int>(std::lower_bound(high.begin(), high.begin() + lines, qmin) - high.begin());
            bool any = false;
            for (; i < lines && low[static_cast<std::size_t>(i)] <= qmax; ++i) {
                covered |= std::uint32_t{1} << i;
                any = true;
            }
            if (any && spread)
                for (int j = 0; j < terms_; ++j) {
                    const std::size_t uj = static_cast<std::size_t>(j);
                    (*spread)[uj] = std::max((*spread)[uj], std::fabs(c[uj]));
                }
            if (!spread && covered == all) stop = true;
        },
        stop);
    return lines - std::popcount(covered);
}

// The determinant of the reciprocal metric: 1/V².
double Dichotomy::determinant(const std::array<double, kDims>& p) const {
    switch (shape_) {
        case Shape::Cubic: return p[0] * p[0] * p[0];
        case Shape::Tetragonal: return p[0] * p[0] * p[1];
        case Shape::Hexagonal: return 0.75 * p[0] * p[0] * p[1];
        case Shape::Orthorhombic: return p[0] * p[1] * p[2];
        case Shape::Monoclinic: return p[1] * (p[0] * p[2] - p[3] * p[3] / 4);
        case Shape::Triclinic: break;
    }
    return 0;
}

// The volumes of the box's cells: the determinant rises with A, B, C and falls with E >= 0.
bool Dichotomy::volumeRange(const Box& b, double& vmin, double& vmax) const {
    std::array<double, kDims> small = b.lo, large = b.hi;
    if (shape_ == Shape::Monoclinic) std::swap(small[3], large[3]);
    const double dmin = determinant(small), dmax = determinant(large);
    if (!(dmax > 0)) return false;
    vmin = 1.0 / std::sqrt(dmax);
    vmax = dmin > 0 ? 1.0 / std::sqrt(dmin) : std::numeric_limits<double>::infinity();
    return true;
}

// One setting of each lattice: orthorhombic a <= b <= c (A >= B >= C); monoclinic with the
// reduced net of a* and c* (0 <= E <= A <= C).
bool Dichotomy::feasible(const Box& b) const {
    if (shape_ == Shape::Orthorhombic) return b.lo[1] <= b.hi[0] && b.lo[2] <= b.hi[1];
    if (shape_ == Shape::Monoclinic) return b.lo[0] <= b.hi[2] && b.lo[3] <= b.hi[0];
    return true;
}

// The reflections of the cell of terms p up to `top`: (Q, coefficients), sorted by Q.
std::vector<std::pair<double, std::array<double, kMaxTerms>>> Dichotomy::positionsAt(const std::array<double, kDims>& p,
                                                                                      double top) const {
    Box point;
    point.lo = p;
    point.hi = p;
    std::vector<std::pair<double, std::array<double, kMaxTerms>>> out;
    const bool stop = false;
    reflections(
        point, top,
        [&](double q, double, const std::array<double, kMaxTerms>& c) {
            if (q <= top) out.push_back({q, c});
        },
        stop);
    std::sort(out.begin(), out.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    return out;
}

// Least squares of the terms and the zero shift of a leaf's centre on the first N lines, each
// given the reflection nearest to it, weighted as angles; false when too few lines are near or
// the cell is no cell.
bool Dichotomy::fit(std::array<double, kDims>& p) const {
    const std::size_t tz = static_cast<std::size_t>(terms_);
    const std::size_t last = static_cast<std::size_t>(n_ - 1);
    for (int pass = 0; pass < 2; ++pass) {
        const auto calc = positionsAt(p, q_[last] + maxSlope_ * (std::fabs(p[tz]) + kLineError) * 2);
        std::vector<std::vector<double>> a(tz + 1, std::vector<double>(tz + 1, 0.0));
        std::vector<double> b(tz + 1, 0.0);
        std::size_t rows = 0;
        for (int i = 0; i < n_; ++i) {
            const std::size_t ui = static_cast<std::size_t>(i);
            const double q = q_[ui] - p[tz] * slope_[ui];
            const auto at = std::lower_bound(calc.begin(), calc.end(), q, [](const auto& r, double v) { return r.first < v; });
            const std::pair<double, std::array<double, kMaxTerms>>* best = nullptr;
            if (at != calc.end()) best = &*at;
            if (at != calc.begin() && (!best || q - (at - 1)->first < best->first - q)) best = &*(at - 1);
            if (!best || std::fabs(best->first - q) > 2 * tol_[ui]) continue;
            std::array<double, kDims> row{};
            for (std::size_t j = 0; j < tz; ++j) row[j] = best->second[j];
            row[tz] = slope_[ui];  // Q_obs = Q(hkl) + z·slope
            const double w = 1.0 / (slope_[ui] * slope_[ui]);
            for (std::size_t j = 0; j <= tz; ++j) {
                for (std::size_t k = 0; k <= tz; ++k) a[j][k] += w * row[j] * row[k];
                b[j] += w * row[j] * q_[ui];
            }
            ++rows;
        }
        if (rows < tz + 3 || !solve(a, b)) return false;
        if (std::fabs(b[tz]) > 2 * kZeroRange) return false;
        for (std::size_t j = 0; j <= tz; ++j) p[j] = b[j];
    }
    return determinant(p) > 0 && p[0] > 0;
}

// A de Wolff-like figure of a leaf's centre on the first N lines (Q_N over twice the mean error
// times the positions to Q_N), by which the search decides to go on to larger cells or not. It
// is not what the cell is reported with: that is the evaluation's.
double Dichotomy::figure(const std::array<double, kDims>& centre) const {
    const std::size_t last = static_cast<std::size_t>(n_ - 1);
    const double z = centre[static_cast<std::size_t>(terms_)];
    const double qN = q_[last] - z * slope_[last];
    std::vector<double> calc;
    for (const auto& r : positionsAt(centre, qN + tol_[last])) calc.push_back(r.first);
    int positions = 0;
    double lastQ = -1;
    for (double q : calc) {
        if (q > qN) break;
        if (q > lastQ * (1 + 1e-9) + 1e-12) ++positions;
        lastQ = q;
    }
    double sum = 0;
    int matched = 0;
    for (int i = 0; i < n_; ++i) {
        const std::size_t ui = static_cast<std::size_t>(i);
        const double q = q_[ui] - z * slope_[ui];
        const auto at = std::lower_bound(calc.begin(), calc.end(), q);
        double best = std::numeric_limits<double>::infinity();
        if (at != calc.end()) best = *at - q;
        if (at != calc.begin()) best = std::min(best, q - *(at - 1));
        if (best <= 2 * tol_[ui]) {
            sum += best;
            ++matched;
        }
    }
    if (matched == 0 || positions == 0) return 0;
    return qN / (2 * std::max(sum / matched, 1e-7) * positions);
}

// The cells of volume v0 to v1 (of the shape's cell), each handed on; `good` tells whether one of
// them had a good figure. False when the clock stopped it.
bool Dichotomy::shell(double v0, double v1, bool& good) {
    const std::size_t tz = static_cast<std::size_t>(terms_);
    Box start;
    for (std::size_t j = 0; j < tz; ++j) {
        start.lo[j] = termMin_;
        start.hi[j] = termMax_;
    }
    if (shape_ == Shape::Monoclinic) start.lo[3] = 0;
    start.lo[tz] = -kZeroRange;
    start.hi[tz] = kZeroRange;
    // A leaf gives bands no wider than the N-th line's error there.
    const double leaf = tol_[static_cast<std::size_t>(n_ - 1)];
    const int early = std::min(n_, kEarlyLines);
    std::vector<Box> stack = {start};
    std::array<double, kMaxTerms> spread{};
    while (!stack.empty()) {
        if (expired()) return false;
        const Box b = stack.back();
        stack.pop_back();
        if (!feasible(b)) continue;
        double vmin = 0, vmax = 0;
        if (!volumeRange(b, vmin, vmax) || vmax < v0 || vmin >= v1) continue;
        if (early < n_ && missed(b, early, nullptr) > maxMiss_) continue;
        const int miss = missed(b, n_, &spread);
        if (miss > maxMiss_) continue;
        // How far each dimension moves the positions of the lines' reflections across the box.
        std::array<double, kDims> effect{};
        double total = 0;
        for (std::size_t j = 0; j <= tz; ++j) {
            effect[j] = (b.hi[j] - b.lo[j]) * (j < tz ? spread[j] : maxSlope_);
            total += effect[j];
        }
        if (total > leaf) {
            // Halved across the dimension that moves them most; a term spanning more than a factor
            // of 2 at its geometric mean, as its positions scale.
            const std::size_t j = static_cast<std::size_t>(std::max_element(effect.begin(), effect.begin() + tz + 1) - effect.begin());
            const bool geometric = j < tz && !(shape_ == Shape::Monoclinic && j == 3) && b.hi[j] > 2 * b.lo[j];
            const double mid = geometric ? std::sqrt(b.lo[j] * b.hi[j]) : (b.lo[j] + b.hi[j]) / 2;
            Box low = b, high = b;
            low.hi[j] = mid;
            high.lo[j] = mid;
            // The side of the larger terms (smaller cells) searched first.
            stack.push_back(low);
            stack.push_back(high);
            continue;
        }
        // A leaf: its centre, once per cell and in the shell the centre's volume falls in.
        std::array<double, kDims> centre{};
        for (std::size_t j = 0; j <= tz; ++j) centre[j] = (b.lo[j] + b.hi[j]) / 2;
        const double det = determinant(centre);
        if (!(det > 0)) continue;
        const double volume = 1.0 / std::sqrt(det);
        if (volume < v0 || volume >= v1) continue;
        if (!fit(centre)) continue;
        std::array<double, kMaxTerms> terms{};
        for (std::size_t j = 0; j < tz; ++j) terms[j] = centre[j];
        const bool known = std::any_of(cells_.begin(), cells_.end(), [&](const std::array<double, kMaxTerms>& k) {
            for (std::size_t j = 0; j < tz; ++j)
                if (std::fabs(k[j] - terms[j]) > kSameCell * std::max({std::fabs(k[j]), std::fabs(terms[j]), 0.1 * k[0]}))
                    return false;
            return true;
        });
        if (known) continue;
        cells_.push_back(terms);
        DichotomyCell cell;
        Metric& m = cell.metric;
        switch (shape_) {
            case Shape::Cubic: m = {terms[0], terms[0], terms[0], 0, 0, 0}; break;
            case Shape::Tetragonal: m = {terms[0], terms[0], terms[1], 0, 0, 0}; break;
            case Shape::Hexagonal: m = {terms[0], terms[0], terms[1], 0, 0, terms[0]}; break;
            case Shape::Orthorhombic: m = {terms[0], terms[1], terms[2], 0, 0, 0}; break;
            default: m = {terms[0], terms[1], terms[2], 0, terms[3], 0}; break;
        }
        cell.zeroShift = centre[tz];
        cell.good = figure(centre) >= kGoodFigure;
        found_(cell);
        // A good cell ends the search of the shape.
        if (cell.good) {
            good = true;
            return true;
        }
        if (cells_.size() >= kMaxCells) return true;
    }
    return true;
}

bool Dichotomy::run(double maxVolume) {
    if (terms_ == 0 || n_ < 2 || !(termMin_ < termMax_)) return true;
    // First every shell with no line left unindexed, then, when that found no good cell, with
    // the impurity lines allowed: a box that may leave any one line is kept far longer (a search
    // some ten times as long), and a pattern clean in its first lines needs none of it.
    const int allowed = maxMiss_;
    for (maxMiss_ = 0; maxMiss_ <= allowed; ++maxMiss_)
        for (double v0 = 0; v0 < maxVolume && cells_.size() < kMaxCells; v0 += kShell) {
            const double v1 = std::min(v0 + kShell, maxVolume);
            if (limits_.progress) {
                static const char* const kNames[] = {"cubic", "tetragonal", "hexagonal", "orthorhombic", "monoclinic"};
                char note[64];
                std::snprintf(note, sizeof note, "%s <= %.0f A^3", kNames[static_cast<int>(shape_)], v1);
                limits_.progress(note);
            }
            bool good = false;
            if (!shell(v0, v1, good)) return !timedOut_;
            if (good) return true;
        }
    return true;
}

}  // namespace

bool dichotomy(const SearchLines& lines, Shape shape, const SearchLimits& limits,
               const std::function<void(const DichotomyCell&)>& found) {
    if (lines.q.empty()) return true;
    double most = limits.maxVolume * centredRatio(shape);
    if (!(limits.maxVolume > 0)) {
        // The largest cell of the shape the lines support: a primitive cell of volume V has about
        // (2π/3)·Q^1.5·V reflections in the half sphere to Q, of which `multiplicity` share a
        // position; and no edge is longer than the longest axis tried.
        const int n = std::min(static_cast<int>(lines.q.size()), kLines);
        const double qN = lines.q[static_cast<std::size_t>(n - 1)];
        const double longest = longestAxis(shape) / std::sqrt(lines.q[0]);
        most = std::min(kReflectionsPerLine * n * multiplicity(shape) / (2 * kPi / 3 * std::pow(qN, 1.5)),
                        longest * longest * longest);
    }
    Dichotomy d(lines, shape, limits, found);
    return d.run(most);
}

}  // namespace telworn::indexing

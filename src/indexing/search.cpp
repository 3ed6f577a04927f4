#include "indexing/search.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <type_traits>

#include "indexing/dichotomy.hpp"

namespace telworn::indexing {

namespace {

// Window of the screening (degrees 2θ): wide enough for a zero shift of 0.1 degree and a cell
// solved from a few rough lines.
constexpr double kScreenWindow = 0.15;
// Window of the refinement once the zero shift is fitted, and of the centring test.
constexpr double kFitWindow = 0.06;
// Lines screened (the first N); of them 2 may stay unmatched (1 of fewer than 10): impurities.
constexpr int kScreenLines = 20;
// A trial with more calculated positions below the N-th line than this many per line is too
// large a cell for the data.
constexpr int kPositionsPerLine = 8;
// The figure of a trial is multiplied by this for every line of the first N it leaves unmatched.
constexpr double kMissFactor = 0.6;
// Zero shifts (degrees 2θ) the cells of low symmetry are made with.
constexpr double kTrialShifts[] = {0.0, -0.07, 0.07};
// Zero shifts (degrees 2θ) the cubic cells are made with. A cubic cell comes from one of the
// first two lines, and a shift left in a line at 15 degrees moves the lines near 90 degrees about
// seven times as far: past the screening's window once it is more than about 0.02 degree. (The
// tetragonal and hexagonal searches are too slow to repeat this often.)
constexpr double kCubicShifts[] = {0.0, -0.025, 0.025, -0.05, 0.05, -0.075, 0.075, -0.1, 0.1};
// Lines whose Q (or a quarter of it) may be an edge of the reciprocal basis.
constexpr int kBasisLines = 12;
// Cross terms of a pair of basis lines added when a pair of lines confirms them.
constexpr int kPairedTerms = 4;
// Trials of each shape that go to the evaluation whatever their screening figure.
constexpr int kFirstPerShape = 3;

// Reflections of the half sphere that share one position in a lattice of the shape, at most.
int coincident(Shape shape) {
    switch (shape) {
        case Shape::Cubic: return 24;
        case Shape::Tetragonal: return 8;
        case Shape::Hexagonal: return 12;
        case Shape::Orthorhombic: return 4;
        case Shape::Monoclinic: return 2;
        case Shape::Triclinic: return 1;
    }
    return 1;
}

struct Reflection {
    double q;
    int h, k, l;
};

// The 3x3 symmetric matrix of a metric and its inverse.
using Mat3 = std::array<std::array<double, 3>, 3>;

Mat3 matrixOf(const Metric& m) {
    return {{{m.A, m.F / 2, m.E / 2}, {m.F / 2, m.B, m.D / 2}, {m.E / 2, m.D / 2, m.C}}};
}

double determinant(const Mat3& g) {
    return g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) - g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
           g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
}

bool invert(const Mat3& g, Mat3& inv) {
    const double det = determinant(g);
    if (!(std::fabs(det) > 0)) return false;
    inv[0][0] = (g[1][1] * g[2][2] - g[1][2] * g[2][1]) / det;
    inv[0][1] = (g[0][2] * g[2][1] - g[0][1] * g[2][2]) / det;
    inv[0][2] = (g[0][1] * g[1][2] - g[0][2] * g[1][1]) / det;
    inv[1][0] = (g[1][2] * g[2][0] - g[1][0] * g[2][2]) / det;
    inv[1][1] = (g[0][0] * g[2][2] - g[0][2] * g[2][0]) / det;
    inv[1][2] = (g[0][2] * g[1][0] - g[0][0] * g[1][2]) / det;
    inv[2][0] = (g[1][0] * g[2][1] - g[1][1] * g[2][0]) / det;
    inv[2][1] = (g[0][1] * g[2][0] - g[0][0] * g[2][1]) / det;
    inv[2][2] = (g[0][0] * g[1][1] - g[0][1] * g[1][0]) / det;
    return true;
}

bool positiveDefinite(const Metric& m) {
    if (m.A <= 0 || m.B <= 0 || m.C <= 0) return false;
    if (m.A * m.B - m.F * m.F / 4 <= 0) return false;
    return determinant(matrixOf(m)) > 0;
}

double qOf(const Reflection& r) { return r.q; }
double qOf(double q) { return q; }

// Every reflection of the half space with Q up to qmax, sorted by Q; false when there are more
// than `cap` (the cell is too large for the data). The screening, which looks at positions only,
// takes their Q alone (R double): far quicker to sort.
template <class R>
bool generate(const Metric& m, double qmax, std::size_t cap, std::vector<R>& out) {
    out.clear();
    Mat3 direct;
    if (!positiveDefinite(m) || !invert(matrixOf(m), direct)) return false;
    const int hmax = static_cast<int>(std::sqrt(qmax * direct[0][0]));
    const int kmax = static_cast<int>(std::sqrt(qmax * direct[1][1]));
    const int lmax = static_cast<int>(std::sqrt(qmax * direct[2][2]));
    if constexpr (std::is_same_v<R, double>) {
        if (m.D == 0 && m.E == 0 && m.F == 0) {
            // An orthogonal metric: the reflections that differ in the signs of their indices
            // alone share one position, kept once and counted as often as the half space holds
            // them (half of 2 to the number of indices not 0).
            std::size_t count = 0;
            for (int h = 0; h <= hmax; ++h)
                for (int k = 0; k <= kmax; ++k) {
                    if (m.q(h, k, 0) > qmax && k > 0) break;
                    for (int l = h == 0 && k == 0 ? 1 : 0; l <= lmax; ++l) {
                        const double q = m.q(h, k, l);
                        if (q > qmax) break;
                        count += std::size_t{1} << ((h != 0) + (k != 0) + (l != 0) - 1);
                        if (count > cap) return false;
                        out.push_back(q);
                    }
                }
            std::sort(out.begin(), out.end());
            return true;
        }
        if (m.D == 0 && m.E == 0) {
            // No cross term with l (hexagonal, or a monoclinic trial with c unique): h k l and
            // h k -l share a position.
            std::size_t count = 0;
            for (int h = 0; h <= hmax; ++h)
                for (int k = h == 0 ? 0 : -kmax; k <= kmax; ++k) {
                    if (m.q(h, k, 0) > qmax) continue;
                    for (int l = h == 0 && k == 0 ? 1 : 0; l <= lmax; ++l) {
                        const double q = m.q(h, k, l);
                        if (q > qmax) break;
                        count += l != 0 && (h != 0 || k != 0) ? 2 : 1;
                        if (count > cap) return false;
                        out.push_back(q);
                    }
                }
            std::sort(out.begin(), out.end());
            return true;
        }
        // Positions alone are sorted, so the order they are met in does not matter: each row of
        // the box is walked from the vertex of its parabola outwards, as far as Q reaches qmax.
        // The same rows of k, as far as the least Q over l (a quadratic form in h and k) does.
        const double kk = m.B - m.D * m.D / (4 * m.C), hk = m.F - m.D * m.E / (2 * m.C),
                     hh = m.A - m.E * m.E / (4 * m.C);
        const double reach = qmax * (1 + 1e-7);  // against the rounding of the form
        auto from = [](double vertex, int first, int last) {
            return static_cast<int>(std::clamp(std::floor(vertex), double(first), double(last)));
        };
        auto row = [&](int h, int k) {
            const int first = h == 0 && k == 0 ? 1 : -lmax;
            const double vertex = -(m.D * k + m.E * h) / (2 * m.C);
            const int start = from(vertex, first, lmax);
            for (int l = start; l <= lmax; ++l) {
                const double q = m.q(h, k, l);
                if (q > qmax) {
                    if (l > vertex) break;
                    continue;
                }
                out.push_back(q);
            }
            for (int l = start - 1; l >= first; --l) {
                const double q = m.q(h, k, l);
                if (q > qmax) break;
                out.push_back(q);
            }
            return out.size() <= cap;
        };
        for (int h = 0; h <= hmax; ++h) {
            const int first = h == 0 ? 0 : -kmax;
            const double vertex = -hk * h / (2 * kk);
            const int start = from(vertex, first, kmax);
            auto least = [&](int k) { return hh * h * h + hk * h * k + kk * k * k; };
            for (int k = start; k <= kmax; ++k) {
                if (k > vertex && least(k) > reach) break;
                if (!row(h, k)) return false;
            }
            for (int k = start - 1; k >= first; --k) {
                if (least(k) > reach) break;
                if (!row(h, k)) return false;
            }
        }
        std::sort(out.begin(), out.end());
        return true;
    } else {
        for (int h = 0; h <= hmax; ++h)
            for (int k = (h == 0 ? 0 : -kmax); k <= kmax; ++k)
                for (int l = (h == 0 && k == 0 ? 1 : -lmax); l <= lmax; ++l) {
                    const double q = m.q(h, k, l);
                    if (q > qmax) continue;
                    out.push_back({q, h, k, l});
                    if (out.size() > cap) return false;
                }
        std::sort(out.begin(), out.end(), [](const R& x, const R& y) { return x.q < y.q; });
        return true;
    }
}

// The calculated reflection nearest to q, or nullptr.
template <class R>
const R* nearest(const std::vector<R>& calc, double q) {
    if (calc.empty()) return nullptr;
    auto it = std::lower_bound(calc.begin(), calc.end(), q, [](const R& r, double v) { return qOf(r) < v; });
    const R* best = nullptr;
    if (it != calc.end()) best = &*it;
    if (it != calc.begin()) {
        const R* before = &*(it - 1);
        if (!best || q - qOf(*before) < qOf(*best) - q) best = before;
    }
    return best;
}

// Distinct positions among the reflections up to qmax.
int positions(const std::vector<double>& calc, double qmax) {
    int count = 0;
    double last = -1;
    for (const double q : calc) {
        if (q > qmax) break;
        if (q > last * (1 + 1e-9) + 1e-12) ++count;
        last = q;
    }
    return count;
}

struct Screen {
    int matched = 0;
    int considered = 0;
    double score = 0;
};

class Searcher {
public:
    Searcher(const SearchLines& lines, const SearchLimits& limits) : lines_(lines), original_(lines), limits_(limits) {
        n_ = static_cast<int>(lines.q.size());
        N_ = std::min(n_, kScreenLines);
        qN_ = lines.q[static_cast<std::size_t>(N_ - 1)] + tolerance(N_ - 1, kScreenWindow);
        maxMiss_ = N_ >= 10 ? 2 : 1;
        cap_ = static_cast<std::size_t>(kPositionsPerLine * 24 * N_);
    }

    double tolerance(int i, double window) const {
        return lines_.slope[static_cast<std::size_t>(i)] * window * kRadian;
    }

    bool expired() {
        if (++ticks_ % 256 != 0) return timedOut_;
        if (std::chrono::steady_clock::now() > limits_.deadline) timedOut_ = true;
        return timedOut_;
    }
    bool timedOut() const { return timedOut_; }

    // Screens a metric against the first N lines; keeps it when it matches enough of them.
    void consider(const Metric& m, Shape shape, int crossTerm = -1) {
        ++screened_;
        if (!positiveDefinite(m)) return;
        const double volume = 1.0 / std::sqrt(determinant(matrixOf(m)));
        if (limits_.maxVolume > 0 && volume > limits_.maxVolume * 4.0) return;  // a centred cell is up to 4 times
        // The reflections of a half sphere up to the N-th line, about (2π/3)·Q^1.5·V, are at most
        // the positions allowed times the symmetry that makes them coincide.
        const std::size_t cap = static_cast<std::size_t>(kPositionsPerLine * N_ * coincident(shape));
        if (2.0944 * std::pow(qN_, 1.5) * volume > 1.5 * static_cast<double>(cap)) return;
        // The first lines first: most trials fail there, against a short list.
        const int early = std::min(N_, 8);
        const double qEarly = lines_.q[static_cast<std::size_t>(early - 1)] + tolerance(early - 1, kScreenWindow);
        if (!generate(m, qEarly, cap, calc_)) return;
        int missed = 0;
        for (int i = 0; i < early && missed <= maxMiss_; ++i) {
            const double* r = nearest(calc_, lines_.q[static_cast<std::size_t>(i)]);
            if (!r || std::fabs(*r - lines_.q[static_cast<std::size_t>(i)]) > tolerance(i, kScreenWindow)) ++missed;
        }
        if (missed > maxMiss_) return;
        if (!generate(m, qN_, cap, calc_)) return;
        const Screen s = screen(calc_, kScreenWindow);
        if (s.matched < N_ - maxMiss_) return;
        Trial t;
        t.metric = m;
        t.shape = shape;
        t.crossTerm = crossTerm;
        t.matched = s.matched;
        t.considered = s.considered;
        t.score = s.score;
        t.zeroShift = shift_;
        std::vector<Trial>& pool = pool_[static_cast<std::size_t>(shape)];
        pool.push_back(t);
        const std::size_t settings = settings_[static_cast<std::size_t>(shape)];
        if (pool.size() > 2000 / settings) prune(pool, 500 / settings);
    }

    Screen screen(const std::vector<double>& calc, double window, double zeroShift = 0) const {
        Screen s;
        s.considered = N_;
        double sumDelta = 0;
        for (int i = 0; i < N_; ++i) {
            const double q = lines_.q[static_cast<std::size_t>(i)] - zeroShift * kRadian * lines_.slope[static_cast<std::size_t>(i)];
            const double* r = nearest(calc, q);
            if (!r) continue;
            const double delta = std::fabs(*r - q);
            if (delta <= tolerance(i, window)) {
                ++s.matched;
                sumDelta += delta;
            }
        }
        const int npos = positions(calc, lines_.q[static_cast<std::size_t>(N_ - 1)]);
        // Too many positions: a cell that large indexes anything.
        if (npos > kPositionsPerLine * N_) s.matched = 0;
        if (s.matched == 0 || npos == 0) return s;
        const double eps = std::max(sumDelta / s.matched, 1e-7);
        s.score = lines_.q[static_cast<std::size_t>(N_ - 1)] / (2.0 * eps * npos) * std::pow(kMissFactor, N_ - s.matched);
        return s;
    }

    static void prune(std::vector<Trial>& pool, std::size_t keep) {
        std::sort(pool.begin(), pool.end(), [](const Trial& x, const Trial& y) { return x.score > y.score; });
        if (pool.size() > keep) pool.resize(keep);
    }

    // Trials made from the lines with `shift` (degrees 2θ) taken off: a zero shift moves the
    // first lines, from which the basis of a cell of low symmetry is taken, too far for the
    // later lines to be found.
    void setShift(double shift) {
        shift_ = shift;
        for (std::size_t i = 0; i < lines_.q.size(); ++i)
            lines_.q[i] = original_.q[i] - shift * kRadian * original_.slope[i];
    }

    void cubic();
    void tetragonalOrHexagonal(bool hexagonal);
    void orthorhombic();
    void orthorhombicZones();
    void basis(bool monoclinic);
    bool exhaustive(Shape shape);

    std::vector<Trial> finish(std::size_t keep);

    void progress(const std::string& what) {
        if (limits_.progress) limits_.progress(what);
    }

private:
    bool refine(Trial& t);
    bool rescore(Trial& t);
    void centre(Trial& t, int depth = 0, int slack = 0);
    int zoneExtra(double A, double B, double F) const;
    bool lineAt(double q) const;

    SearchLines lines_;           // the lines the trials are made from: shifted by shift_
    const SearchLines original_;  // the lines as observed
    double shift_ = 0;            // degrees 2θ taken off every line while trials are made
    const SearchLimits& limits_;
    int n_ = 0, N_ = 0, maxMiss_ = 0;
    double qN_ = 0;
    std::size_t cap_ = 0;
    std::vector<double> calc_;  // Q of the reflections of the trial screened
    std::array<std::vector<Trial>, 6> pool_;  // by shape: one shape's many trials crowd out no other's
    // The settings of one lattice, alike in their positions, that the basis search screened
    // before it took each lattice once (basis): its pools hold as many lattices as they did then.
    // More lattices in them let more cells that fit the lines by chance through to the
    // evaluation, and rank first.
    std::array<std::size_t, 6> settings_ = {1, 1, 1, 1, 1, 1};
    long ticks_ = 0;
    long screened_ = 0;
    bool timedOut_ = false;
};

void Searcher::cubic() {
    static const int kSums[] = {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 16};
    for (int i = 0; i < std::min(n_, 2); ++i)
        for (int s : kSums) {
            const double a = lines_.q[static_cast<std::size_t>(i)] / s;
            consider({a, a, a, 0, 0, 0}, Shape::Cubic);
        }
}

void Searcher::tetragonalOrHexagonal(bool hexagonal) {
    // h² + k² of the tetragonal and h² + hk + k² of the hexagonal net, l² of the axis.
    static const int kTetragonal[] = {0, 1, 2, 4, 5, 8, 9, 10};
    static const int kHexagonal[] = {0, 1, 3, 4, 7, 9, 12, 13};
    static const int kAxis[] = {0, 1, 4, 9, 16, 36};
    constexpr int kNet = 8, kAxes = 6;
    const int* net = hexagonal ? kHexagonal : kTetragonal;
    const int first = std::min(n_, 6);
    for (int i = 0; i < first; ++i)
        for (int j = i + 1; j < first; ++j)
            for (int a = 0; a < kNet; ++a)
                for (int b = 0; b < kAxes; ++b)
                    for (int c = 0; c < kNet; ++c)
                        for (int d = 0; d < kAxes; ++d) {
                            if (expired()) return;
                            const double det = static_cast<double>(net[a]) * kAxis[d] - static_cast<double>(net[c]) * kAxis[b];
                            if (det == 0) continue;
                            const double qi = lines_.q[static_cast<std::size_t>(i)], qj = lines_.q[static_cast<std::size_t>(j)];
                            const double A = (qi * kAxis[d] - qj * kAxis[b]) / det;
                            const double C = (net[a] * qj - net[c] * qi) / det;
                            if (A <= 0 || C <= 0) continue;
                            if (hexagonal)
                                consider({A, A, C, 0, 0, A}, Shape::Hexagonal);
                            else
                                consider({A, A, C, 0, 0, 0}, Shape::Tetragonal);
                        }
}

void Searcher::orthorhombic() {
    std::vector<std::array<int, 3>> squares;
    for (int h = 0; h <= 2; ++h)
        for (int k = 0; k <= 2; ++k)
            for (int l = 0; l <= 2; ++l)
                if (h + k + l > 0) squares.push_back({h * h, k * k, l * l});
    std::set<std::tuple<long, long, long>> seen;
    const int first = std::min(n_, 7);
    for (int i = 0; i < first; ++i)
        for (int j = i + 1; j < first; ++j)
            for (int k = j + 1; k < first; ++k)
                for (const auto& u : squares)
                    for (const auto& v : squares)
                        for (const auto& w : squares) {
                            if (expired()) return;
                            const Mat3 M = {{{double(u[0]), double(u[1]), double(u[2])},
                                             {double(v[0]), double(v[1]), double(v[2])},
                                             {double(w[0]), double(w[1]), double(w[2])}}};
                            Mat3 inv;
                            if (std::fabs(determinant(M)) < 0.5 || !invert(M, inv)) continue;
                            const double q[3] = {lines_.q[static_cast<std::size_t>(i)], lines_.q[static_cast<std::size_t>(j)],
                                                 lines_.q[static_cast<std::size_t>(k)]};
                            double p[3];
                            for (int r = 0; r < 3; ++r) p[r] = inv[r][0] * q[0] + inv[r][1] * q[1] + inv[r][2] * q[2];
                            if (p[0] <= 0 || p[1] <= 0 || p[2] <= 0) continue;
                            std::sort(p, p + 3);
                            const auto key = std::make_tuple(std::lround(std::log(p[0]) * 400), std::lround(std::log(p[1]) * 400),
                                                             std::lround(std::log(p[2]) * 400));
                            if (!seen.insert(key).second) continue;
                            consider({p[0], p[1], p[2], 0, 0, 0}, Shape::Orthorhombic);
                        }
}

// A dominant zone: the first lines all of one rectangular net (A, B), found from two of them;
// the third axis from a later line at (h, k, 1) or (h, k, 2).
void Searcher::orthorhombicZones() {
    std::vector<std::array<int, 2>> squares;
    for (int h = 0; h <= 3; ++h)
        for (int k = 0; k <= 3; ++k)
            if (h + k > 0) squares.push_back({h * h, k * k});
    struct Zone {
        int count;
        double A, B;
    };
    std::vector<Zone> zones;
    std::set<std::pair<long, long>> seen;
    const int first = std::min(n_, 8);
    for (int i = 0; i < first; ++i)
        for (int j = i + 1; j < first; ++j)
            for (const auto& u : squares)
                for (const auto& v : squares) {
                    if (expired()) return;
                    const double det = static_cast<double>(u[0]) * v[1] - static_cast<double>(u[1]) * v[0];
                    if (det == 0) continue;
                    const double qi = lines_.q[static_cast<std::size_t>(i)], qj = lines_.q[static_cast<std::size_t>(j)];
                    double A = (qi * v[1] - qj * u[1]) / det, B = (u[0] * qj - v[0] * qi) / det;
                    if (A <= 0 || B <= 0) continue;
                    if (A > B) std::swap(A, B);
                    if (!seen.insert({std::lround(std::log(A) * 400), std::lround(std::log(B) * 400)}).second) continue;
                    int count = 0;
                    for (int m = 0; m < N_; ++m) {
                        const double q = lines_.q[static_cast<std::size_t>(m)];
                        bool hit = false;
                        for (int h = 0; h <= 8 && !hit; ++h)
                            for (int k = 0; k <= 8 && !hit; ++k)
                                hit = (h + k > 0) && std::fabs(A * h * h + B * k * k - q) <= tolerance(m, kScreenWindow);
                        count += hit;
                    }
                    if (count >= 5) zones.push_back({count, A, B});
                }
    std::sort(zones.begin(), zones.end(), [](const Zone& x, const Zone& y) { return x.count > y.count; });
    if (zones.size() > 40) zones.resize(40);
    for (const Zone& z : zones)
        for (int m = 0; m < N_; ++m)
            for (int l = 1; l <= 2; ++l)
                for (int h = 0; h <= 2; ++h)
                    for (int k = 0; k <= 2; ++k) {
                        if (expired()) return;
                        const double C = (lines_.q[static_cast<std::size_t>(m)] - z.A * h * h - z.B * k * k) / (l * l);
                        if (C > 0) consider({z.A, z.B, C, 0, 0, 0}, Shape::Orthorhombic);
                    }
}

// Whether one of the first N lines lies within the screening window of q.
bool Searcher::lineAt(double q) const {
    const auto begin = lines_.q.begin(), end = begin + N_;
    const auto it = std::lower_bound(begin, end, q);
    for (auto j = it == begin ? it : it - 1; j != end && j <= it; ++j)
        if (std::fabs(*j - q) <= tolerance(static_cast<int>(j - begin), kScreenWindow)) return true;
    return false;
}

// Lines of the first N that the zone of A, B with cross term F indexes beyond its two rows.
int Searcher::zoneExtra(double A, double B, double F) const {
    int extra = 0;
    for (int i = 0; i < N_; ++i) {
        const double q = lines_.q[static_cast<std::size_t>(i)];
        const double tol = tolerance(i, kScreenWindow);
        bool found = false;
        for (int h = 1; h <= 4 && !found; ++h)
            for (int k = -4; k <= 4 && !found; ++k) {
                if (k == 0) continue;
                if (std::fabs(A * h * h + B * k * k + F * h * k - q) <= tol) found = true;
            }
        if (found) ++extra;
    }
    return extra;
}

// The cells whose reciprocal basis is three of the first lines (or a quarter of one, for a row of
// which only even orders appear): the cross terms are taken from lines the pairs' zones index.
void Searcher::basis(bool monoclinic) {
    settings_[static_cast<std::size_t>(monoclinic ? Shape::Monoclinic : Shape::Triclinic)] = monoclinic ? 2 : 4;
    const int first = std::min(n_, kBasisLines);
    std::vector<double> values;
    for (int i = 0; i < first; ++i) {
        values.push_back(lines_.q[static_cast<std::size_t>(i)]);
        values.push_back(lines_.q[static_cast<std::size_t>(i)] / 4);
    }
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    // Candidate cross terms of a pair: 0 and the terms that put a line at (1, ±1), best zones
    // first; and the terms of a line pair at (h, k) and (h, -k), whose sum is 2(h²A + k²B): the
    // zone relation of two lines, much less often met by chance than one line.
    auto crossTerms = [&](double A, double B) {
        struct Term {
            bool paired;
            int extra;
            double F;
        };
        std::vector<Term> found;
        // A line at (1, ±1), or at (1, ±2) or (2, ±1) when a glide takes out the first.
        static const int kAt[3][2] = {{1, 1}, {1, 2}, {2, 1}};
        for (int i = 0; i < N_; ++i)
            for (const auto& at : kAt) {
                const double h = at[0], k = at[1];
                const double q = lines_.q[static_cast<std::size_t>(i)];
                const double F = (q - h * h * A - k * k * B) / (h * k);
                if (std::fabs(F) > 1.999 * std::sqrt(A * B) || std::fabs(F) < 1e-9) continue;
                const bool paired = lineAt(q - 2 * h * k * F);
                for (double sign : {1.0, -1.0}) found.push_back({paired, zoneExtra(A, B, sign * F), sign * F});
            }
        std::stable_sort(found.begin(), found.end(), [](const Term& x, const Term& y) { return x.extra > y.extra; });
        std::vector<double> terms = {0.0};
        auto take = [&](const Term& f) {
            for (double t : terms)
                if (std::fabs(t - f.F) < 1e-4 * (A + B)) return false;
            terms.push_back(f.F);
            return true;
        };
        for (const Term& f : found) {
            if (terms.size() >= 6) break;
            if (f.extra < 3) break;
            take(f);
        }
        // Then up to kPairedTerms more that a pair of lines confirms, however few lines their zones
        // index besides.
        int paired = 0;
        for (const Term& f : found)
            if (f.paired && f.extra >= 2 && paired < kPairedTerms && take(f)) ++paired;
        return terms;
    };
    // The cross terms of each pair of values, found once, by magnitude: the signs of a cross
    // term that the list holds.
    struct Magnitude {
        double value;
        bool plus, minus;
        bool has(double sign) const { return value == 0 ? sign > 0 : sign > 0 ? plus : minus; }
    };
    std::vector<std::vector<Magnitude>> memo(values.size() * values.size());
    std::vector<bool> known(memo.size(), false);
    auto terms = [&](std::size_t x, std::size_t y) -> const std::vector<Magnitude>& {
        const std::size_t k = x * values.size() + y;
        if (!known[k]) {
            for (const double t : crossTerms(values[x], values[y])) {
                const double v = std::fabs(t);
                auto it = std::find_if(memo[k].begin(), memo[k].end(), [&](const Magnitude& m) { return m.value == v; });
                if (it == memo[k].end()) it = memo[k].insert(memo[k].end(), {v, false, false});
                (t >= 0 ? it->plus : it->minus) = true;
            }
            known[k] = true;
        }
        return memo[k];
    };
    const double q0 = lines_.q[0];
    for (std::size_t a = 0; a < values.size(); ++a) {
        if (values[a] > lines_.q[static_cast<std::size_t>(std::min(n_ - 1, 2))] * 1.0001) break;
        if (values[a] < q0 / 4.0001) continue;
        for (std::size_t b = a; b < values.size(); ++b)
            for (std::size_t c = b; c < values.size(); ++c) {
                if (expired()) return;
                const double A = values[a], B = values[b], C = values[c];
                const std::vector<Magnitude>& F = terms(a, b);
                const std::vector<Magnitude>& E = terms(a, c);
                const std::vector<Magnitude>& D = terms(b, c);
                for (const Magnitude& f : F)
                    for (const Magnitude& e : E)
                        for (const Magnitude& d : D) {
                            const int nonzero = (f.value != 0) + (e.value != 0) + (d.value != 0);
                            if (monoclinic ? nonzero > 1 : nonzero < 2) continue;
                            const int cross = d.value != 0 ? 3 : e.value != 0 ? 4 : f.value != 0 ? 5 : -1;
                            // Turning an axis round (h, k or l to its negative) changes the signs
                            // of the two cross terms it enters: the same lattice and the same
                            // positions, screened once. Only with three cross terms do two sign
                            // choices give two lattices, told apart by the sign of the product.
                            for (const double product : {1.0, -1.0}) {
                                if (nonzero < 3 && product < 0) break;
                                for (int signs = 0; signs < 8; ++signs) {
                                    const double sd = signs & 1 ? -1 : 1, se = signs & 2 ? -1 : 1, sf = signs & 4 ? -1 : 1;
                                    if (!d.has(sd) || !e.has(se) || !f.has(sf)) continue;
                                    if (nonzero == 3 && sd * se * sf != product) continue;
                                    consider({A, B, C, sd * d.value, se * e.value, sf * f.value},
                                             monoclinic ? Shape::Monoclinic : Shape::Triclinic, monoclinic ? cross : -1);
                                    break;
                                }
                            }
                        }
            }
    }
}

// The cells of the exhaustive search of a shape (dichotomy.hpp), screened as every trial is;
// whether one of them was good.
bool Searcher::exhaustive(Shape shape) {
    const double shift = shift_;
    bool good = false;
    const bool done = dichotomy(original_, shape, limits_, [&](const DichotomyCell& c) {
        setShift(c.zeroShift);
        consider(c.metric, shape, shape == Shape::Monoclinic ? 4 : -1);
        good = good || c.good;
    });
    setShift(shift);
    timedOut_ = timedOut_ || !done;
    return good;
}

// The parameters of a shape as templates of (A, B, C, D, E, F).
std::vector<std::array<double, 6>> templates(Shape shape, int crossTerm) {
    switch (shape) {
        case Shape::Cubic: return {{1, 1, 1, 0, 0, 0}};
        case Shape::Tetragonal: return {{1, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}};
        case Shape::Hexagonal: return {{1, 1, 0, 0, 0, 1}, {0, 0, 1, 0, 0, 0}};
        case Shape::Orthorhombic: return {{1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}};
        case Shape::Monoclinic: {
            std::vector<std::array<double, 6>> p = {{1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}};
            if (crossTerm >= 3) {
                std::array<double, 6> x{};
                x[static_cast<std::size_t>(crossTerm)] = 1;
                p.push_back(x);
            }
            return p;
        }
        case Shape::Triclinic: break;
    }
    std::vector<std::array<double, 6>> p(6, std::array<double, 6>{});
    for (std::size_t j = 0; j < 6; ++j) p[j][j] = 1;
    return p;
}

}  // namespace

bool solve(std::vector<std::vector<double>>& a, std::vector<double>& b) {
    const std::size_t n = b.size();
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t p = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        if (!(std::fabs(a[p][c]) > 1e-300)) return false;
        std::swap(a[p], a[c]);
        std::swap(b[p], b[c]);
        for (std::size_t r = 0; r < n; ++r) {
            if (r == c) continue;
            const double f = a[r][c] / a[c][c];
            for (std::size_t k = c; k < n; ++k) a[r][k] -= f * a[c][k];
            b[r] -= f * b[c];
        }
    }
    for (std::size_t c = 0; c < n; ++c) b[c] /= a[c][c];
    return true;
}

bool fitMetric(Shape shape, int crossTerm, const std::vector<FitLine>& lines, Metric& metric, double& zeroShift) {
    const auto tmpl = templates(shape, crossTerm);
    const std::size_t np = tmpl.size();
    const bool withZero = lines.size() >= np + 5;
    const std::size_t n = np + (withZero ? 1 : 0);
    if (lines.size() < np + 1) return false;
    std::vector<std::vector<double>> a(n, std::vector<double>(n, 0.0));
    std::vector<double> b(n, 0.0);
    for (const FitLine& o : lines) {
        const std::array<int, 3>& i = o.hkl;
        const std::array<double, 6> v = {double(i[0] * i[0]), double(i[1] * i[1]), double(i[2] * i[2]),
                                         double(i[1] * i[2]), double(i[0] * i[2]), double(i[0] * i[1])};
        std::vector<double> row(n);
        for (std::size_t j = 0; j < np; ++j) {
            double s = 0;
            for (std::size_t k = 0; k < 6; ++k) s += tmpl[j][k] * v[k];
            row[j] = s;
        }
        // Observed Q of an angle read z too high: Q_true = Q_obs - z·slope.
        if (withZero) row[np] = o.slope;
        const double w = 1.0 / (o.slope * o.slope);
        for (std::size_t j = 0; j < n; ++j) {
            for (std::size_t k = 0; k < n; ++k) a[j][k] += w * row[j] * row[k];
            b[j] += w * row[j] * o.q;
        }
    }
    if (!solve(a, b)) return false;
    Metric m;
    double* terms[6] = {&m.A, &m.B, &m.C, &m.D, &m.E, &m.F};
    for (std::size_t j = 0; j < np; ++j)
        for (std::size_t k = 0; k < 6; ++k) *terms[k] += b[j] * tmpl[j][k];
    double zero = withZero ? b[np] / kRadian : 0.0;
    if (std::fabs(zero) > kMaxZeroShift) zero = 0.0;
    if (!positiveDefinite(m)) return false;
    metric = m;
    zeroShift = zero;
    return true;
}

namespace {

// Least squares of the metric (and the zero shift, when enough lines carry it) on every line
// within the window of its nearest reflection, residuals weighted as angles.
bool Searcher::refine(Trial& t) {
    const double qmax = lines_.q.back() * 1.02 + tolerance(n_ - 1, kScreenWindow);
    std::vector<Reflection> calc;
    for (int pass = 0; pass < 4; ++pass) {
        if (!generate(t.metric, qmax, cap_ * 20, calc)) return false;
        const double window = pass == 0 ? kScreenWindow : kFitWindow;
        std::vector<FitLine> obs;
        for (int i = 0; i < n_; ++i) {
            const std::size_t ui = static_cast<std::size_t>(i);
            const double q = lines_.q[ui] - t.zeroShift * kRadian * lines_.slope[ui];
            const Reflection* r = nearest(calc, q);
            if (r && std::fabs(r->q - q) <= tolerance(i, window)) obs.push_back({{r->h, r->k, r->l}, lines_.q[ui], lines_.slope[ui]});
        }
        if (!fitMetric(t.shape, t.crossTerm, obs, t.metric, t.zeroShift)) return false;
    }
    return rescore(t);
}

// The screening figure of a refined trial, again (after its metric changed to a primitive cell).
bool Searcher::rescore(Trial& t) {
    if (!generate(t.metric, qN_, cap_, calc_)) return false;
    const Screen s = screen(calc_, kFitWindow, t.zeroShift);
    t.matched = s.matched;
    t.score = s.score;
    return s.matched >= N_ - maxMiss_;
}

// Metric of the primitive cell of the centred lattice whose condition all lines obey, or all but
// `slack` of them.
void Searcher::centre(Trial& t, int depth, int slack) {
    const double qmax = lines_.q.back() * 1.02;
    std::vector<Reflection> calc;
    if (!generate(t.metric, qmax, cap_ * 20, calc)) return;
    auto obeys = [](char c, const Reflection& r) {
        switch (c) {
            case 'I': return (r.h + r.k + r.l) % 2 == 0;
            case 'F': return (r.h + r.k) % 2 == 0 && (r.h + r.l) % 2 == 0;
            case 'C': return (r.h + r.k) % 2 == 0;
            case 'A': return (r.k + r.l) % 2 == 0;
            case 'B': return (r.h + r.l) % 2 == 0;
            case 'R': return (-r.h + r.k + r.l) % 3 == 0;
            // An axis twice too long: only even orders along it.
            case 'a': return r.h % 2 == 0;
            case 'b': return r.k % 2 == 0;
            case 'c': return r.l % 2 == 0;
            default: return true;
        }
    };
    auto matches = [&](char c) {
        std::vector<Reflection> allowed;
        for (const Reflection& r : calc)
            if (obeys(c, r)) allowed.push_back(r);
        int count = 0;
        bool removesLowLine = allowed.size() < calc.size();
        for (int i = 0; i < n_; ++i) {
            const std::size_t ui = static_cast<std::size_t>(i);
            const double q = lines_.q[ui] - t.zeroShift * kRadian * lines_.slope[ui];
            const Reflection* r = nearest(allowed, q);
            if (r && std::fabs(r->q - q) <= tolerance(i, kFitWindow)) ++count;
        }
        return removesLowLine || c == 'P' ? count : -1;
    };
    const int all = matches('P');
    char found = 'P';
    for (char c : std::string(t.shape == Shape::Hexagonal ? "Rc" : "FICABabc"))
        if (matches(c) >= all - (std::isupper(static_cast<unsigned char>(c)) ? slack : 0)) {
            found = c;
            break;
        }
    t.centring = std::islower(static_cast<unsigned char>(found)) ? 'P' : found;
    if (found == 'P') return;
    // Rows: the primitive vectors in terms of the cell's own (direct space).
    static const std::map<char, Mat3> kPrimitive = {
        {'I', {{{-0.5, 0.5, 0.5}, {0.5, -0.5, 0.5}, {0.5, 0.5, -0.5}}}},
        {'F', {{{0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}}}},
        {'C', {{{0.5, 0.5, 0}, {-0.5, 0.5, 0}, {0, 0, 1}}}},
        {'A', {{{1, 0, 0}, {0, 0.5, 0.5}, {0, -0.5, 0.5}}}},
        {'B', {{{0.5, 0, 0.5}, {0, 1, 0}, {-0.5, 0, 0.5}}}},
        {'R', {{{2.0 / 3, 1.0 / 3, 1.0 / 3}, {-1.0 / 3, 1.0 / 3, 1.0 / 3}, {-1.0 / 3, -2.0 / 3, 1.0 / 3}}}},
        {'a', {{{0.5, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
        {'b', {{{1, 0, 0}, {0, 0.5, 0}, {0, 0, 1}}}},
        {'c', {{{1, 0, 0}, {0, 1, 0}, {0, 0, 0.5}}}},
    };
    const Mat3& P = kPrimitive.at(found);
    Mat3 G;
    if (!invert(matrixOf(t.metric), G)) return;
    Mat3 Gp{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) s += P[i][k] * G[k][l] * P[j][l];
            Gp[i][j] = s;
        }
    Mat3 Gs;
    if (!invert(Gp, Gs)) return;
    t.metric = {Gs[0][0], Gs[1][1], Gs[2][2], 2 * Gs[1][2], 2 * Gs[0][2], 2 * Gs[0][1]};
    if (std::islower(static_cast<unsigned char>(found))) {
        // The cell of half the volume keeps its shape; it may be centred or too long itself.
        t.conventional = directCell(t.metric);
        if (++depth < 3) centre(t, depth);
    }
}

std::vector<Trial> Searcher::finish(std::size_t keep) {
    setShift(0);
    std::vector<Trial> refined;
    for (std::size_t shape = 0; shape < pool_.size(); ++shape) {
        std::vector<Trial>& pool = pool_[shape];
        prune(pool, 60 / settings_[shape]);
        for (Trial t : pool) {
            if (!refine(t)) continue;
            t.conventional = directCell(t.metric);
            // The centred lattice whose condition one line breaks goes to the evaluation beside
            // the lattice the lines imply: that line may be an impurity that a reflection the
            // centring forbids happens to fit, and the primitive cell is then a multiple.
            Trial loose = t;
            centre(t);
            centre(loose, 0, 1);
            for (Trial* x : {&t, &loose}) {
                if (x == &loose && (loose.centring == 'P' || loose.centring == t.centring)) continue;
                if (x->centring != 'P' && !rescore(*x)) continue;
                x->primitive = directCell(x->metric);
                x->volume = 1.0 / std::sqrt(determinant(matrixOf(x->metric)));
                if (limits_.maxVolume > 0 && x->volume > limits_.maxVolume) continue;
                refined.push_back(*x);
            }
        }
    }
    std::sort(refined.begin(), refined.end(), [](const Trial& x, const Trial& y) { return x.score > y.score; });
    // One trial per lattice: the same primitive volume and the same first calculated positions.
    std::vector<Trial> out;
    std::vector<std::vector<double>> fingerprints;
    for (const Trial& t : refined) {
        std::vector<Reflection> calc;
        if (!generate(t.metric, qN_, cap_ * 20, calc)) continue;
        std::vector<double> fp;
        double last = -1;
        for (const Reflection& r : calc) {
            if (r.q > last * (1 + 1e-6)) fp.push_back(r.q);
            last = r.q;
            if (fp.size() >= 12) break;
        }
        bool same = false;
        for (std::size_t k = 0; k < out.size() && !same; ++k) {
            if (std::fabs(out[k].volume - t.volume) > 0.01 * t.volume || fingerprints[k].size() != fp.size()) continue;
            bool all = true;
            for (std::size_t j = 0; j < fp.size() && all; ++j) all = std::fabs(fp[j] - fingerprints[k][j]) < 2e-3 * fp[j];
            same = all;
        }
        if (same) continue;
        out.push_back(t);
        fingerprints.push_back(fp);
    }
    // The best few of every shape first, so that the many trials of the low shapes, which fit
    // any pattern somewhat, leave room for the cell of a high one; then the rest by figure.
    std::vector<Trial> chosen;
    std::array<int, 6> taken{};
    for (const Trial& t : out)
        if (taken[static_cast<std::size_t>(t.shape)]++ < kFirstPerShape) chosen.push_back(t);
    taken = {};
    for (const Trial& t : out)
        if (taken[static_cast<std::size_t>(t.shape)]++ >= kFirstPerShape) chosen.push_back(t);
    if (chosen.size() > keep) chosen.resize(keep);
    return chosen;
}

}  // namespace

SearchLines searchLines(const std::vector<double>& dSpacings, double wavelength) {
    SearchLines s;
    s.wavelength = wavelength;
    std::vector<double> d = dSpacings;
    std::sort(d.begin(), d.end(), std::greater<>());
    for (double x : d) {
        const double q = 1.0 / (x * x);
        const double sinTheta = std::min(1.0, wavelength / (2.0 * x));
        const double theta = std::asin(sinTheta);
        s.q.push_back(q);
        s.twoTheta.push_back(2.0 * theta / kRadian);
        // Q = 2(1 - cos 2θ)/λ², so dQ/d(2θ) = 2 sin 2θ / λ²; kept away from zero at 90 degrees θ.
        s.slope.push_back(std::max(2.0 * std::sin(2.0 * theta), 0.05) / (wavelength * wavelength));
    }
    return s;
}

std::vector<Trial> searchCells(const SearchLines& lines, const SearchLimits& limits, std::size_t keep,
                               bool& timedOut, bool* goodCell) {
    Searcher s(lines, limits);
    auto wants = [&](char shape) { return limits.shapes.find(shape) != std::string::npos; };
    if (wants('C')) {
        s.progress("cubic");
        for (double shift : kCubicShifts) {
            s.setShift(shift);
            s.cubic();
        }
    }
    s.setShift(0);
    if (wants('T')) {
        s.progress("tetragonal");
        s.tetragonalOrHexagonal(false);
    }
    if (wants('H')) {
        s.progress("hexagonal");
        s.tetragonalOrHexagonal(true);
    }
    if (wants('O')) {
        s.progress("orthorhombic");
        s.orthorhombic();
        s.orthorhombicZones();
    }
    for (double shift : kTrialShifts) {
        s.setShift(shift);
        if (wants('M')) {
            s.progress("monoclinic");
            s.basis(true);
        }
        if (wants('A')) {
            s.progress("triclinic");
            s.basis(false);
        }
    }
    // The exhaustive searches, down to the first shape that finds a good cell: the shapes below
    // it index the same lines with more parameters.
    bool good = false;
    for (const auto& [letter, shape] : {std::pair{'C', Shape::Cubic}, std::pair{'T', Shape::Tetragonal},
                                        std::pair{'H', Shape::Hexagonal}, std::pair{'O', Shape::Orthorhombic},
                                        std::pair{'M', Shape::Monoclinic}})
        if (limits.exhaustive.find(letter) != std::string::npos && !good) good = s.exhaustive(shape);
    if (goodCell) *goodCell = good;
    s.progress("refining");
    std::vector<Trial> out = s.finish(keep);
    timedOut = s.timedOut();
    return out;
}

std::array<double, 6> directCell(const Metric& m) {
    Mat3 G;
    if (!invert(matrixOf(m), G)) return {};
    const double a = std::sqrt(G[0][0]), b = std::sqrt(G[1][1]), c = std::sqrt(G[2][2]);
    auto angle = [](double x) { return std::acos(std::clamp(x, -1.0, 1.0)) / kRadian; };
    return {a, b, c, angle(G[1][2] / (b * c)), angle(G[0][2] / (a * c)), angle(G[0][1] / (a * b))};
}

}  // namespace telworn::indexing

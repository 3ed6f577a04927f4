// The search for trial cells: from the positions of the first lines, reciprocal metrics of every
// lattice shape are tried, screened against all lines, refined with the zero shift and reduced to
// a primitive cell. Everything here works in double on Q = 1/d²; what a trial cell is worth in the
// end is left to the evaluation (indexing.cpp).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace telworn::indexing {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kRadian = kPi / 180.0;
// The largest zero shift the fit accepts (degrees 2θ).
inline constexpr double kMaxZeroShift = 0.2;

// Q(hkl) = A h² + B k² + C l² + D kl + E hl + F hk (reciprocal angstroms squared).
struct Metric {
    double A = 0, B = 0, C = 0, D = 0, E = 0, F = 0;
    double q(int h, int k, int l) const {
        return A * h * h + B * k * k + C * l * l + D * k * l + E * h * l + F * h * k;
    }
};

// The lines the search works on, sorted by increasing Q.
struct SearchLines {
    std::vector<double> q;         // 1/d²
    std::vector<double> twoTheta;  // degrees, with the search's wavelength
    std::vector<double> slope;     // dQ/d(2θ) per radian
    double wavelength = 0;
};

SearchLines searchLines(const std::vector<double>& dSpacings, double wavelength);

// The shape of a trial metric: which terms its parameters move together.
enum class Shape { Cubic, Tetragonal, Hexagonal, Orthorhombic, Monoclinic, Triclinic };

// A trial cell after screening and refinement: the metric, its primitive direct cell and what
// the screening found.
struct Trial {
    Metric metric;
    Shape shape = Shape::Triclinic;
    int crossTerm = -1;                        // monoclinic: 3 D, 4 E, 5 F
    double zeroShift = 0;                      // degrees 2θ (observed minus true)
    int matched = 0;                           // lines of the first N within tolerance
    int considered = 0;                        // N
    double score = 0;                          // a de Wolff-like screening figure
    double volume = 0;                         // of the primitive cell
    std::array<double, 6> primitive{};         // a, b, c, α, β, γ of the primitive cell
    std::array<double, 6> conventional{};      // the cell of the trial's own shape, before centring
    char centring = 'P';                       // found from the lines: P, A, B, C, I, F, R
};

struct SearchLimits {
    std::string shapes;    // the shapes searched: C T H O M A (H serves R as well)
    double maxVolume = 0;  // cubic angstroms
    std::chrono::steady_clock::time_point deadline;
    std::function<void(const std::string&)> progress;  // may be empty
    std::string exhaustive;  // the shapes searched exhaustively as well (dichotomy.hpp): C T H O M
};

// The trial cells of the shapes asked for, best screening figure first, at most
// `keep` of them, each reduced to a primitive cell; `timedOut` tells when the deadline stopped
// the search early, `good` (when given) whether an exhaustive search found a cell of a good
// screening figure, which ended the exhaustive searches of the shapes below it.
std::vector<Trial> searchCells(const SearchLines& lines, const SearchLimits& limits, std::size_t keep,
                               bool& timedOut, bool* good = nullptr);

// Solves the normal equations a x = b in place, x in b (Gauss-Jordan with partial pivoting);
// false when they are singular.
bool solve(std::vector<std::vector<double>>& a, std::vector<double>& b);

// A line of a least-squares fit: the indices it is given, its Q and dQ/d(2θ) per radian.
struct FitLine {
    std::array<int, 3> hkl{};
    double q = 0, slope = 0;
};

// Least squares of the metric of a shape (monoclinic: with the cross term `crossTerm`, 3 D,
// 4 E, 5 F) on indexed lines, and of the zero shift (degrees 2θ, observed minus true; 0 when
// fewer than five lines more than the metric's terms carry it, or when the fit puts it beyond
// kMaxZeroShift), residuals weighted as angles. False, and nothing changed, when the lines are
// too few, the equations singular or the metric not positive definite.
bool fitMetric(Shape shape, int crossTerm, const std::vector<FitLine>& lines, Metric& metric, double& zeroShift);

// The direct cell (a, b, c, α, β, γ; degrees) of a reciprocal metric.
std::array<double, 6> directCell(const Metric& m);

}  // namespace telworn::indexing

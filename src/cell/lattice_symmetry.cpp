#include "cell/lattice_symmetry.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "cell/cell_checks.hpp"
#include "math/matrix3.hpp"
#include "cell/niggli_reduction.hpp"
#include "run/diagnostics.hpp"
#include "dataset/card.hpp"

namespace telworn {

namespace {

constexpr std::string_view kSYM = "SYM     ";
constexpr std::string_view kSYMtst = "SYMtst  ";
// The character tests read the reduced form, which is held in double (cell_state.hpp), and work
// at its precision: a test of a long cell's cross terms in single precision would see the 0.004
// A² error of the form's step, not the lattice.
constexpr double kDegreesPerRadian = 57.29578;

// Tolerances of the character tests: 0.004 relative, 0.04 square angstroms absolute; a sum of two
// cross terms is small below 0.08, all three below 0.12.
constexpr double kRelTol = 0.004;
constexpr double kAbsTolA2 = 0.04;
constexpr double kPairSmallA2 = 0.08;
constexpr double kAllSmallA2 = 0.12;
// Working angles within this of 90 degrees count as exactly 90.
constexpr float kRightAngleWindowDeg = 0.05f;
// Mixed signs are read as type II when every working angle is at least this.
constexpr float kObtuseLimitDeg = 89.99f;
// The conventional cell reproduces the QX cell within 0.004 / 4 of each QX value.
constexpr double kCompareTol = 0.004 / 4.0;

// Lattice character table: number, Bravais lattice, conventional matrix rows (in terms of the
// reduced axes). The conditions of each character are in `characterHolds`.
struct LatticeCharacterEntry {
    const char* lattice;
    int rows[9];
};
constexpr LatticeCharacterEntry kCharacters[45] = {
    /*  0 */ {"  ", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    /*  1 */ {"CF", {1, -1, 1, 1, 1, -1, -1, 1, 1}},
    /*  2 */ {"RH", {1, -1, 0, -1, 0, 1, -1, -1, -1}},
    /*  3 */ {"CP", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    /*  4 */ {"RH", {1, -1, 0, -1, 0, 1, -1, -1, -1}},
    /*  5 */ {"CI", {1, 0, 1, 1, 1, 0, 0, 1, 1}},
    /*  6 */ {"TI", {0, 1, 1, 1, 0, 1, 1, 1, 0}},
    /*  7 */ {"TI", {1, 0, 1, 1, 1, 0, 0, 1, 1}},
    /*  8 */ {"OI", {-1, -1, 0, -1, 0, -1, 0, -1, -1}},
    /*  9 */ {"RH", {1, 0, 0, -1, 1, 0, -1, -1, 3}},
    /* 10 */ {"MC", {1, 1, 0, 1, -1, 0, 0, 0, -1}},
    /* 11 */ {"TP", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    /* 12 */ {"HP", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    /* 13 */ {"OC", {1, 1, 0, -1, 1, 0, 0, 0, 1}},
    /* 14 */ {"MC", {1, 1, 0, -1, 1, 0, 0, 0, 1}},
    /* 15 */ {"TI", {1, 0, 0, 0, 1, 0, 1, 1, 2}},
    /* 16 */ {"OF", {-1, -1, 0, 1, -1, 0, 1, 1, 2}},
    /* 17 */ {"MI", {-1, 0, -1, -1, -1, 0, 0, 1, 1}},
    /* 18 */ {"TI", {0, -1, 1, 1, -1, -1, 1, 0, 0}},
    /* 19 */ {"OI", {-1, 0, 0, 0, -1, 1, -1, 1, 1}},
    /* 20 */ {"MC", {0, 1, 1, 0, 1, -1, -1, 0, 0}},
    /* 21 */ {"TP", {0, 1, 0, 0, 0, 1, 1, 0, 0}},
    /* 22 */ {"HP", {0, 1, 0, 0, 0, 1, 1, 0, 0}},
    /* 23 */ {"OC", {0, 1, 1, 0, -1, 1, 1, 0, 0}},
    /* 24 */ {"RH", {1, 2, 1, 0, -1, 1, 1, 0, 0}},
    /* 25 */ {"MC", {0, 1, 1, 0, -1, 1, 1, 0, 0}},
    /* 26 */ {"OF", {1, 0, 0, -1, 2, 0, -1, 0, 2}},
    /* 27 */ {"MI", {0, -1, 1, -1, 0, 0, 1, -1, -1}},
    /* 28 */ {"MC", {-1, 0, 0, -1, 0, 2, 0, 1, 0}},
    /* 29 */ {"MC", {1, 0, 0, 1, -2, 0, 0, 0, -1}},
    /* 30 */ {"MC", {0, 1, 0, 0, 1, -2, -1, 0, 0}},
    /* 31 */ {"AP", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    /* 32 */ {"OP", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    /* 33 */ {"MP", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    /* 34 */ {"MP", {-1, 0, 0, 0, 0, -1, 0, -1, 0}},
    /* 35 */ {"MP", {0, -1, 0, -1, 0, 0, 0, 0, -1}},
    /* 36 */ {"OC", {1, 0, 0, -1, 0, -2, 0, 1, 0}},
    /* 37 */ {"MC", {1, 0, 2, 1, 0, 0, 0, 1, 0}},
    /* 38 */ {"OC", {-1, 0, 0, 1, 2, 0, 0, 0, -1}},
    /* 39 */ {"MC", {-1, -2, 0, -1, 0, 0, 0, 0, -1}},
    /* 40 */ {"OC", {0, -1, 0, 0, 1, 2, -1, 0, 0}},
    /* 41 */ {"MC", {0, -1, -2, 0, -1, 0, -1, 0, 0}},
    /* 42 */ {"OI", {-1, 0, 0, 0, -1, 0, 1, 1, 2}},
    /* 43 */ {"MI", {-1, 0, 0, -1, -1, -2, 0, -1, 0}},
    /* 44 */ {"AP", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
};

const LatticeCharacterEntry& latticeCharacterEntry(int32_t character) {
    return kCharacters[character >= 1 && character <= 44 ? character : 0];
}

// X ≈ Y: |X − Y| < 0.004·|X| + 0.04; the [F] conditions use the tolerance of F instead.
bool near(double x, double y) { return std::fabs(x - y) < kRelTol * std::fabs(x) + kAbsTolA2; }
bool nearF(double x, double y, double F) { return std::fabs(x - y) < kRelTol * std::fabs(F) + kAbsTolA2; }
bool pairSmall(double sum) { return std::fabs(sum) < kPairSmallA2; }
bool small(double x) { return std::fabs(x) < kAbsTolA2; }

bool characterHolds(int n, const LatticeForm& f) {
    const double A = f.A, B = f.B, D = f.D, E = f.E, F = f.F;
    const bool allSmall = std::fabs(D) + std::fabs(E) + std::fabs(F) < kAllSmallA2;
    switch (n) {
    case 1: return near(D, A / 2) && near(E, A / 2) && near(F, A / 2);
    case 2: return near(D, E) && near(E, F);
    case 3: return allSmall;
    case 4: return near(D, E) && near(E, F);
    case 5: return near(D, -A / 3) && near(E, -A / 3) && near(F, -A / 3);
    case 6: return near(D, E) && near(D, -(A + F) / 2);
    case 7: return near(E, F) && near(E, -(A + D) / 2);
    case 8: return nearF(A + D + E + F, 0, F);
    case 9: return near(D, A / 2) && near(E, A / 2) && near(F, A / 2);
    case 10: return near(D, E);
    case 11: return allSmall;
    case 12: return pairSmall(D + E) && near(F, -A / 2);
    case 13: return pairSmall(D + E);
    case 14: return near(D, E);
    case 15: return near(D, E) && near(D, -A / 2);
    case 16: return near(D, E) && nearF(2 * D + A + F, 0, F);
    case 17: return nearF(A + D + E + F, 0, F);
    case 18: return near(D, A / 4) && near(E, F) && near(E, A / 2);
    case 19: return near(E, F) && near(E, A / 2);
    case 20: return near(E, F);
    case 21: return allSmall;
    case 22: return pairSmall(E + F) && near(D, -B / 2);
    case 23: return pairSmall(E + F);
    case 24: return near(D, -(B - A / 3) / 2) && near(E, F) && near(E, -A / 3);
    case 25: return near(E, F);
    case 26: return near(D, A / 4) && near(E, F) && near(E, A / 2);
    case 27: return near(E, F) && near(E, A / 2);
    case 28: return near(D, F / 2) && near(E, A / 2);
    case 29: return near(D, E / 2) && near(F, A / 2);
    case 30: return near(D, B / 2) && near(E, F / 2);
    case 32: return allSmall;
    case 33: return pairSmall(D + F);
    case 34: return pairSmall(D + E);
    case 35: return pairSmall(E + F);
    case 36: return pairSmall(D + F) && near(E, -A / 2);
    case 37: return near(E, -A / 2) && small(F);
    case 38: return pairSmall(D + E) && near(F, -A / 2);
    case 39: return near(F, -A / 2) && small(E);
    case 40: return pairSmall(E + F) && near(D, -B / 2);
    case 41: return near(D, -B / 2) && small(F);
    case 42: return small(F) && near(D, -B / 2) && near(E, -A / 2);
    case 43: return near(D, -(B + F) / 2) && near(E, -(A + F) / 2);
    default: return true;  // 31 and 44 end their sign type
    }
}

// The groups in the order the tests pass through them, and the characters of each by sign type.
enum Group { kAllEqual, kAEqualsB, kBEqualsC, kGeneral };
constexpr int kTypeI[4][6] = {{1, 2}, {9, 10}, {18, 19, 20}, {26, 27, 28, 29, 30, 31}};
constexpr int kTypeICount[4] = {2, 2, 3, 6};
constexpr int kTypeII[4][13] = {{3, 5, 4, 6, 7, 8},
                                {12, 11, 15, 13, 16, 17, 14},
                                {24, 22, 21, 23, 25},
                                {32, 36, 38, 40, 42, 33, 34, 35, 37, 39, 41, 43, 44}};
constexpr int kTypeIICount[4] = {6, 7, 5, 13};

double cosDeg(double deg) { return std::cos(deg / kDegreesPerRadian); }
double acosDeg(double c) { return std::acos(std::clamp(c, -1.0, 1.0)) * kDegreesPerRadian; }

// u·G·v over the metric of the recorded reduced cell.
struct Metric {
    double G[3][3];
    explicit Metric(const ReducedCellRecord& r) {
        const double a = r.a, b = r.b, c = r.c;
        G[0][0] = a * a;
        G[1][1] = b * b;
        G[2][2] = c * c;
        G[1][2] = G[2][1] = b * c * cosDeg(r.alpha);
        G[0][2] = G[2][0] = a * c * cosDeg(r.beta);
        G[0][1] = G[1][0] = a * b * cosDeg(r.gamma);
    }
    double product(const Matrix3& m, int u, int v) const {
        double s = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) s += m(u, i + 1) * G[i][j] * m(v, j + 1);
        return s;
    }
};

// Rows (r1, r2, r3) of the conventional matrix replaced by combinations of them.
Matrix3 withRows(const Matrix3& m, int s1, int s2, int s3, int k1, int k2, int k3, int extra = 0) {
    // Row i of the result is s_i · r_{k_i}; `extra` adds r3 to the third row (C to I) when 3,
    // or -r3 to the first row (I to C) when -1.
    Matrix3 out;
    const int s[3] = {s1, s2, s3}, k[3] = {k1, k2, k3};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) out(i, j) = static_cast<float>(s[i - 1] * static_cast<double>(m(k[i - 1], j)));
    if (extra == 3)
        for (int j = 1; j <= 3; ++j) out(3, j) = static_cast<float>(static_cast<double>(out(3, j)) + m(3, j));
    if (extra == -1)
        for (int j = 1; j <= 3; ++j) out(1, j) = static_cast<float>(static_cast<double>(out(1, j)) - m(3, j));
    return out;
}

bool isOneOf(int n, std::initializer_list<int> list) { return std::find(list.begin(), list.end(), n) != list.end(); }
bool isOneOf(const std::string& s, std::initializer_list<const char*> list) {
    for (const char* x : list)
        if (s == x) return true;
    return false;
}

// Choice between the C- and the I-centred monoclinic cell of a character.
void SYMCHK(Run& run, LatticeSymmetry& sym, const LatticeForm& f) {
    const int n = sym.latticeCharacter;
    bool cToI = false, iToC = false;
    if (isOneOf(n, {20, 25, 41})) cToI = f.A < 4 * std::fabs(f.E);
    else if (n == 37) cToI = f.B < 4 * std::fabs(f.D);
    else if (isOneOf(n, {10, 14, 39})) cToI = f.C < 4 * std::fabs(f.D);
    else if (n == 17) iToC = f.C + 2 * std::fabs(f.E) > 3 * f.A;
    else if (n == 27) iToC = f.C + 2 * std::fabs(f.D) > 3 * f.B;
    else {
        static constexpr fortio::Format kRefused = fortio::layout<"('  SUBROUTINE SYMCHK given ISEQ= ',I3)">;
        writeBanner(run.files.report, 2);
        ++run.ds.errorCount;
        run.files.report.write(kRefused, {n});
        return;
    }
    if (cToI) {
        sym.conventionalMatrix = withRows(sym.conventionalMatrix, -1, 1, 1, 3, 2, 1, 3);  // (−r3, r2, r1 + r3)
        sym.reducedLattice = "MI";
    } else if (iToC) {
        sym.conventionalMatrix = withRows(sym.conventionalMatrix, -1, 1, 1, 1, 2, 1, -1);  // (−r1 − r3, r2, r1)
        sym.reducedLattice = "MC";
    }
}

// Lattice character, conventional matrix and the two lattice symbols. `recorded` are D, E, F of
// the recorded reduced cell, `terms` the same as the sign type reads them (right angles of the
// working cell zero), `axisSigns` the signs of the reduced axes that made them alike.
void SYMlat(Run& run, LatticeSymmetry& sym, const float working[6], const float recorded[3], const float terms[3],
            const int axisSigns[3]) {
    DataSet& ds = run.ds;
    // 1. The reduced form of the working cell; its right angles are exact.
    auto cosine = [](float deg) { return deg == 90.0f ? 0.0 : cosDeg(deg); };
    const double a = working[0], b = working[1], c = working[2];
    LatticeForm f;
    f.A = a * a;
    f.B = b * b;
    f.C = c * c;
    f.D = b * c * cosine(working[3]);
    f.E = a * c * cosine(working[4]);
    f.F = a * b * cosine(working[5]);
    // 2-3. The character and its table entry.
    sym.latticeCharacter = SYMtst(run, f, recorded, terms, working);
    const LatticeCharacterEntry& e = latticeCharacterEntry(sym.latticeCharacter);
    // The rows are taken on the sign-changed axes; an anorthic cell is the reduced cell itself,
    // which the anorthic setting rule turns by the recorded signs.
    const bool anorthic = sym.latticeCharacter == 31 || sym.latticeCharacter == 44;
    Matrix3 m;
    for (int k = 1; k <= 9; ++k)
        m.element(k) = static_cast<float>(e.rows[k - 1] * (anorthic ? 1 : axisSigns[(k - 1) % 3]));
    sym.conventionalMatrix = m;
    sym.reducedLattice = e.lattice;
    // 4. The lattice the data set declares.
    const char first = ds.spaceGroup.qxSpaceGroupSymbol.empty() ? ' ' : ds.spaceGroup.qxSpaceGroupSymbol[0];
    sym.qxLattice = std::string(1, ds.crystalSystem) + (ds.crystalSystem == 'R' ? 'H' : first == ' ' ? 'P' : first);
    // 5. Monoclinic characters whose other centering may give the better cell (before any setting
    // rule has turned the axes).
    if (isOneOf(sym.latticeCharacter, {10, 14, 17, 20, 25, 27, 37, 39, 41})) SYMCHK(run, sym, f);
}

// Cell spanned by the rows of the conventional matrix over the recorded reduced cell.
void conventionalCellOf(LatticeSymmetry& sym, const Metric& g) {
    const Matrix3& m = sym.conventionalMatrix;
    const double a = std::sqrt(std::max(0.0, g.product(m, 1, 1)));
    const double b = std::sqrt(std::max(0.0, g.product(m, 2, 2)));
    const double c = std::sqrt(std::max(0.0, g.product(m, 3, 3)));
    sym.conventionalCell[0] = static_cast<float>(a);
    sym.conventionalCell[1] = static_cast<float>(b);
    sym.conventionalCell[2] = static_cast<float>(c);
    sym.conventionalCell[5] = static_cast<float>(acosDeg(g.product(m, 1, 2) / (a * b)));
    sym.conventionalCell[4] = static_cast<float>(acosDeg(g.product(m, 1, 3) / (a * c)));
    sym.conventionalCell[3] = static_cast<float>(acosDeg(g.product(m, 2, 3) / (b * c)));
}

// Setting rules: the conventional axes in the conventions of the QX setting. True when the
// matrix was changed. `recordedD` is D of the recorded cell, `volume` its volume.
bool applySettingRule(LatticeSymmetry& sym, double recordedD, double volume) {
    const int n = sym.latticeCharacter;
    Matrix3& m = sym.conventionalMatrix;
    const float a = sym.conventionalCell[0], b = sym.conventionalCell[1], c = sym.conventionalCell[2];
    if (n == 31 || n == 44) {
        // D is positive as the reduction types the cell: beyond the reduction's zero. The QX
        // setting of an anorthic cell is its reduced cell turned by that type, and an absolute
        // bound on D (1.0E-4 square angstroms) chose the other axes for a right angle that the
        // reduction counted as zero.
        const bool positive = recordedD > 0.0 && !crossTermIsZero(recordedD, niggliTolerance(volume));
        m = positive ? withRows(m, -1, -1, 1, 2, 3, 1) : withRows(m, 1, 1, 1, 2, 3, 1);
        return true;
    }
    if (isOneOf(n, {10, 14, 17, 20, 25, 27, 28, 29, 30, 33, 34, 35, 37, 39, 41, 43})) {
        if (sym.reducedLattice == "MP" || sym.reducedLattice == "MI") {
            m = withRows(m, -1, -1, -1, 3, 2, 1);
            return true;
        }
        if (sym.reducedLattice == "MC" && a < c) {
            sym.reducedLattice = "MA";
            m = withRows(m, -1, -1, -1, 3, 2, 1);
            return true;
        }
        return false;
    }
    if (isOneOf(n, {8, 13, 16, 19, 23, 26, 32, 36, 38, 40, 42})) {
        if (isOneOf(sym.reducedLattice, {"OP", "OI", "OF"})) {
            m = withRows(m, 1, 1, 1, 2, 3, 1);
            return true;
        }
        if (sym.reducedLattice == "OC") {
            if (c < a && a < b) return false;
            if (a <= c && c < b) {
                m = withRows(m, -1, -1, -1, 3, 2, 1);
                sym.reducedLattice = "OA";
                return true;
            }
            if (a < b && b < c) {
                m = withRows(m, 1, 1, 1, 2, 3, 1);
                sym.reducedLattice = "OB";
                return true;
            }
        }
        return false;
    }
    return false;
}

// True when the conventional cell reproduces the cell in the QX setting.
bool SYMcmp(const LatticeSymmetry& sym, const TransformedCell& qx) {
    const double conventional[6] = {sym.conventionalCell[3], sym.conventionalCell[4], sym.conventionalCell[5],
                                    sym.conventionalCell[0], sym.conventionalCell[1], sym.conventionalCell[2]};
    const double target[6] = {qx.alphaDeg, qx.betaDeg, qx.gammaDeg, qx.a, qx.b, qx.c};
    for (int i = 0; i < 6; ++i)
        if (std::fabs(conventional[i] - target[i]) > kCompareTol * target[i]) return false;
    return true;
}

// Headline when the lattices differ: the metric has more symmetry than the crystal system, or
// the reduced form may be wrong.
bool metricExceeds(char system, const std::string& reduced) {
    switch (system) {
    case 'A': return true;
    case 'M': return !isOneOf(reduced, {"AP", "MP", "MA", "MC", "MI"});
    case 'O': return isOneOf(reduced, {"TP", "TI", "HP", "RH", "CP", "CF", "CI"});
    case 'T':
    case 'H':
    case 'R': return isOneOf(reduced, {"CP", "CF", "CI"});
    default: return false;
    }
}

// Sign changes of two axes for a form with a zero term (the reduction's normalisation of a zero
// cosine): afterwards no term is positive. terms are D, E, F; D belongs to the axes b, c, E to
// a, c, F to a, b.
void normaliseRightAngles(float working[6], float terms[3], int axisSigns[3]) {
    bool zero = false, positive = false;
    for (int i = 0; i < 3; ++i) {
        if (working[3 + i] == 90.0f) {
            terms[i] = 0.0f;
            zero = true;
        } else if (terms[i] > 0.0f) {
            positive = true;
        }
    }
    if (!zero || !positive) return;
    auto sign = [&](int i) { return terms[i] > 0.0f ? '+' : terms[i] < 0.0f ? '-' : '0'; };
    const std::string pattern{sign(0), sign(1), sign(2)};
    int flipped;  // the axis that keeps its sign
    if (isOneOf(pattern, {"0++", "0+0", "-+0", "-0+"})) flipped = 0;       // diag(1, -1, -1)
    else if (isOneOf(pattern, {"+0+", "00+", "+-0", "0-+"})) flipped = 1;  // diag(-1, 1, -1)
    else flipped = 2;                                                       // diag(-1, -1, 1)
    for (int k = 0; k < 3; ++k) axisSigns[k] = k == flipped ? 1 : -1;
    // A term changes sign when exactly one of its two axes does: D (b, c), E (a, c), F (a, b).
    constexpr int kAxes[3][2] = {{1, 2}, {0, 2}, {0, 1}};
    for (int i = 0; i < 3; ++i)
        if (axisSigns[kAxes[i][0]] * axisSigns[kAxes[i][1]] < 0) {
            terms[i] = -terms[i];
            if (working[3 + i] != 90.0f) working[3 + i] = 180.0f - working[3 + i];
        }
}

}  // namespace

int32_t SYMtst(Run& run, const LatticeForm& f, const float recordedDEF[3], const float typeDEF[3],
               const float working[6]) {
    // 2. Equal edges.
    const bool aEqualsC = std::fabs(f.A - f.C) < kRelTol * f.C;
    const bool aEqualsB = std::fabs(f.A - f.B) < kRelTol * f.B;
    const bool bEqualsC = std::fabs(f.B - f.C) < kRelTol * f.C;

    // 3. Sign type. Mixed signs of the recorded cross terms are reported; the type is read from
    // the terms with the right angles of the working cell counted as zero, and only when those
    // are mixed as well from the working angles.
    auto signs = [](const float def[3]) {
        const float D = def[0], E = def[1], F = def[2];
        const float t = static_cast<float>(kRelTol);
        return D < t && E < t && F <= t ? 2 : D > t && E > t && F >= t ? 1 : 0;  // 0 mixed
    };
    if (signs(recordedDEF) == 0) run.warning(28, kSYMtst);
    bool typeI = signs(typeDEF) == 1;
    if (signs(typeDEF) == 0)
        typeI = !(working[3] >= kObtuseLimitDeg && working[4] >= kObtuseLimitDeg && working[5] >= kObtuseLimitDeg);

    // 4-5. From the starting group on, the first character whose conditions hold.
    int group = aEqualsC ? kAllEqual : aEqualsB ? kAEqualsB : bEqualsC ? kBEqualsC : kGeneral;
    for (; group <= kGeneral; ++group) {
        if (group == kBEqualsC && std::fabs(working[1] - working[2]) > kRelTol * std::fabs(working[1])) {
            group = kGeneral;
        }
        const int* list = typeI ? kTypeI[group] : kTypeII[group];
        const int count = typeI ? kTypeICount[group] : kTypeIICount[group];
        for (int i = 0; i < count; ++i)
            if (characterHolds(list[i], f)) return list[i];
    }
    return typeI ? 31 : 44;
}

void SYM(Run& run) {
    DataSet& ds = run.ds;
    CellState& cs = ds.cell;
    if (!cs.reductionDone) return;
    LatticeSymmetry& sym = cs.symmetry;
    const ReducedCellRecord& rec = cs.reducedCellRecord;

    // 1-2. The working reduced cell: angles near 90 degrees are 90.
    int32_t cardCharacter = 0;
    sym.symmetryFlag = ' ';
    float working[6] = {rec.a, rec.b, rec.c, rec.alpha, rec.beta, rec.gamma};
    for (int i = 3; i < 6; ++i)
        if (working[i] > 90.0f - kRightAngleWindowDeg && working[i] < 90.0f + kRightAngleWindowDeg) working[i] = 90.0f;

    // A right angle of the working cell is a zero term of the form, and a form with a zero term is
    // of the non-positive type, as the reduction types it; the working cell is turned so that its
    // other terms are not positive (two reduced axes change sign, an acute angle becomes obtuse).
    // Without this a cell of right angles within the window but just below 90 degrees would be
    // tested as acute: 5, 6, 7 with angles of 89.98 degrees anorthic, where 90.02 is "OP".
    const float recorded[3] = {rec.D, rec.E, rec.F};
    float terms[3] = {rec.D, rec.E, rec.F};
    int axisSigns[3] = {1, 1, 1};
    normaliseRightAngles(working, terms, axisSigns);

    // 3. Character, matrix, lattices.
    sym.latticeCharacter = 0;
    SYMlat(run, sym, working, recorded, terms, axisSigns);

    // Recorded terms all beyond the sign tolerance (0.004) have a sign type of their own. When
    // the cell with its right angles mended shows no lattice above the anorthic one, the cell is
    // typed from the recorded terms and angles: the mend gave the all-obtuse character 44 to
    // 5, 6, 7, 89.96, 80, 85 (D, E, F = 0.029, 6.08, 2.61, all acute), and a monoclinic C cell
    // near a pseudo-orthorhombic relation (5.8816 16.0204 23.1208, beta 90.122) lost its
    // character 29 when one reduced angle (89.958) fell inside the 0.05 degree window and the
    // other (89.878) outside it, its term 0.29 square angstroms beyond "E small". The mend keeps
    // the cells it finds a lattice for (all angles 89.98 degrees: "OP").
    const float signTol = static_cast<float>(kRelTol);
    const bool recordedBeyond =
        std::fabs(rec.D) > signTol && std::fabs(rec.E) > signTol && std::fabs(rec.F) > signTol;
    const bool sameSigns = (rec.D > 0.0f) == (rec.E > 0.0f) && (rec.D > 0.0f) == (rec.F > 0.0f);
    if (recordedBeyond && sameSigns && (sym.latticeCharacter == 31 || sym.latticeCharacter == 44)) {
        float asRecorded[6] = {rec.a, rec.b, rec.c, rec.alpha, rec.beta, rec.gamma};
        const int unchanged[3] = {1, 1, 1};
        sym.latticeCharacter = 0;
        SYMlat(run, sym, asRecorded, recorded, recorded, unchanged);
    }

    // 4. D from the recorded angles, for the anorthic setting rule.
    const double recordedD = static_cast<double>(rec.b) * rec.c * cosDeg(rec.alpha);

    // 5-6. The conventional cell, and once more (at most) after a setting rule turned its axes.
    const Metric g(rec);
    conventionalCellOf(sym, g);
    if (applySettingRule(sym, recordedD, rec.volume)) conventionalCellOf(sym, g);

    if (sym.reducedLattice != sym.qxLattice) {
        // 7. The metric implies another lattice than the data set declares.
        ++ds.warningCount;
        writeBanner(run.files.report, 1);
        static constexpr fortio::Format kExceeds = fortio::layout<"('   METRIC SYMMETRY EXCEEDS CRYSTAL SYMMETRY')">;
        static constexpr fortio::Format kMayBeWrong = fortio::layout<"('   REDUCED FORM may not be CORRECT')">;
        run.files.report.write(metricExceeds(ds.crystalSystem, sym.reducedLattice) ? kExceeds : kMayBeWrong);
        static constexpr fortio::Format kLattices =
            fortio::layout<"(' ',5X,'QX BRAVAIS LATTICE = ',A2,2X,'BRAVAIS LATTICE FROM REDUCED CELL=',A2)">;
        run.files.report.write(kLattices, {sym.qxLattice, sym.reducedLattice});
        static constexpr fortio::Format kCell = fortio::layout<"(' ',5X,A2,' CELL PARAMETERS:',3F8.3,3F8.2)">;
        const float* cc = sym.conventionalCell;
        run.files.report.write(kCell, {sym.reducedLattice, cc[0], cc[1], cc[2], cc[3], cc[4], cc[5]});
        // The matrix from the input cell of the data set to the conventional cell.
        const Matrix3 total = MATprd(sym.conventionalMatrix, rec.matrix);
        static constexpr fortio::Format kMatrix = fortio::layout<"(' ',5X,' MATRIX (INITIAL TO ',A2,'): ',3F4.1,'/',3F4.1,'/',3F4.1)">;
        fortio::Items items{sym.reducedLattice};
        for (int k = 1; k <= 9; ++k) items.emplace_back(total.element(k));
        run.files.report.write(kMatrix, items);
        cardCharacter = sym.latticeCharacter;
        sym.symmetryFlag = 'X';
    } else {
        // 8. Same lattice: the conventional cell must be the QX cell.
        cardCharacter = sym.latticeCharacter;
        if (!SYMcmp(sym, cs.transformedCell)) {
            run.warning(27, kSYM);
            sym.symmetryFlag = 'X';
        }
    }

    // 9. Card D: the reduced cell with its lattice character.
    static constexpr fortio::Format kCardD = fortio::layout<"(3F8.3,3F7.2,F9.2,11X,I2,A1,3X,A7,A1,'D')">;
    static constexpr fortio::Format kCardDLarge = fortio::layout<"(3F8.3,3F7.2,F9.0,11X,I2,A1,3X,A7,A1,'D')">;
    const fortio::Format& layout = rec.volume > 999999.0f ? kCardDLarge : kCardD;
    const auto out = layout.write({rec.a, rec.b, rec.c, rec.alpha, rec.beta, rec.gamma, rec.volume, cardCharacter,
                                   sym.symmetryFlag, ds.dataSetId, cardSystemCode(ds)});
    if (!out.records.empty()) ds.reducedCellCardText = card::image(out.records.front());
    sym.checked = true;
}

}  // namespace telworn

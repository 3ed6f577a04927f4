#include "pattern/reflection_generation.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "run/diagnostics.hpp"
#include "spacegroup/reflection_conditions.hpp"

namespace telworn {

namespace {

constexpr float kMinutesPerRadian = 3437.7468f;
constexpr float kHalfPi = 1.5707964f;  // pi/2 as a REAL
constexpr float kMergeTolA = 0.00001f;  // entries closer in d than this may be merged, angstroms
constexpr float kDminRaise = 1.08f;     // DMIN factor when 700 entries do not suffice
// The l loop ends when the ellipsoid has no k left; a metric that is not positive definite has
// no such end, so the loop is bounded as well.
constexpr int32_t kMaxL = 100000;

// A linear form c1·h + c2·k + c3·l.
struct Form {
    int c1, c2, c3;
    int32_t operator()(int32_t h, int32_t k, int32_t l) const { return c1 * h + c2 * k + c3 * l; }
};
constexpr Form kNone{0, 0, 0};

struct ConditionType {
    int zoneCount;
    std::array<Form, 2> zone;       // forms that must be 0 for the type to apply
    int conditionCount;
    std::array<Form, 3> condition;  // forms that must be multiples of the modulus
};

constexpr Form H{1, 0, 0}, K{0, 1, 0}, L{0, 0, 1};
constexpr Form HmK{1, -1, 0}, KmL{0, 1, -1};
constexpr Form HpK{1, 1, 0}, HpL{1, 0, 1}, KpL{0, 1, 1};

constexpr std::array<ConditionType, 27> kConditionTypes = {{
    /*  1 HKL H+K    */ {0, {kNone, kNone}, 1, {HpK, kNone, kNone}},
    /*  2 HKL H+L    */ {0, {kNone, kNone}, 1, {HpL, kNone, kNone}},
    /*  3 HKL K+L    */ {0, {kNone, kNone}, 1, {KpL, kNone, kNone}},
    /*  4 HKL F      */ {0, {kNone, kNone}, 3, {HpK, HpL, KpL}},
    /*  5 HKL H+K+L  */ {0, {kNone, kNone}, 1, {Form{1, 1, 1}, kNone, kNone}},
    /*  6 HKL -H+K+L */ {0, {kNone, kNone}, 1, {Form{-1, 1, 1}, kNone, kNone}},
    /*  7 HHL H      */ {1, {HmK, kNone}, 1, {H, kNone, kNone}},
    /*  8 HHL L      */ {1, {HmK, kNone}, 1, {L, kNone, kNone}},
    /*  9 HHL H+L    */ {1, {HmK, kNone}, 1, {HpL, kNone, kNone}},
    /* 10 HHL 2H+L   */ {1, {HmK, kNone}, 1, {Form{2, 0, 1}, kNone, kNone}},
    /* 11 0KL K      */ {1, {H, kNone}, 1, {K, kNone, kNone}},
    /* 12 0KL L      */ {1, {H, kNone}, 1, {L, kNone, kNone}},
    /* 13 0KL K+L    */ {1, {H, kNone}, 1, {KpL, kNone, kNone}},
    /* 14 H0L H      */ {1, {K, kNone}, 1, {H, kNone, kNone}},
    /* 15 H0L L      */ {1, {K, kNone}, 1, {L, kNone, kNone}},
    /* 16 H0L H+L    */ {1, {K, kNone}, 1, {HpL, kNone, kNone}},
    /* 17 HK0 H      */ {1, {L, kNone}, 1, {H, kNone, kNone}},
    /* 18 HK0 K      */ {1, {L, kNone}, 1, {K, kNone, kNone}},
    /* 19 HK0 H+K    */ {1, {L, kNone}, 1, {HpK, kNone, kNone}},
    /* 20 HH0 H      */ {2, {HmK, L}, 1, {H, kNone, kNone}},
    /* 21 H00 H      */ {2, {K, L}, 1, {H, kNone, kNone}},
    /* 22 0K0 K      */ {2, {H, L}, 1, {K, kNone, kNone}},
    /* 23 00L L      */ {2, {H, K}, 1, {L, kNone, kNone}},
    /* 24 HLL H      */ {1, {KmL, kNone}, 1, {H, kNone, kNone}},
    /* 25 HLL L      */ {1, {KmL, kNone}, 1, {L, kNone, kNone}},
    /* 26 HLL H+L    */ {1, {KmL, kNone}, 1, {HpL, kNone, kNone}},
    /* 27 HLL H+2L   */ {1, {KmL, kNone}, 1, {Form{1, 0, 2}, kNone, kNone}},
}};

int32_t truncToInt(float x) {
    // Truncation toward zero; values beyond the integer range cannot be indices of a real cell.
    constexpr float kLimit = 1.0e6f;
    return static_cast<int32_t>(std::clamp(x, -kLimit, kLimit));
}

void fillMetric(WorkCell& w) {
    RecipMetric& G = w.recipMetric;
    G.G11 = w.edgeStar[1] * w.edgeStar[1];
    G.G22 = w.edgeStar[2] * w.edgeStar[2];
    G.G33 = w.edgeStar[3] * w.edgeStar[3];
    G.G12 = w.edgeStar[1] * w.edgeStar[2] * w.cosStar[3];
    G.G23 = w.edgeStar[2] * w.edgeStar[3] * w.cosStar[1];
    G.G13 = w.edgeStar[3] * w.edgeStar[1] * w.cosStar[2];
}

}  // namespace

float thetaOf(float wavelength, float d) {
    const float s = (wavelength / 2.0f) / d;
    if (!(d > 0.0f) || s > 1.0f) return 90.0f;
    return std::asin(s) * 57.29578f;
}

void RECcel(Run& run) {
    WorkCell& w = run.ds.pattern.workCell;
    for (int i = 1; i <= 3; ++i) {
        int j = i % 3 + 1, k = j % 3 + 1;
        w.cosStar[i] = (w.cosAngle[j] * w.cosAngle[k] - w.cosAngle[i]) / (w.sinAngle[j] * w.sinAngle[k]);
        w.sinStar[i] = std::sqrt(std::max(0.0f, 1.0f - w.cosStar[i] * w.cosStar[i]));
        w.edgeStar[j] = 1.0f / (w.edge[j] * w.sinStar[i] * w.sinAngle[k]);
        w.angleStar[i] = (kHalfPi - std::atan(w.cosStar[i] / w.sinStar[i])) * kMinutesPerRadian;
    }
    w.volumeStar = w.edgeStar[1] * w.edgeStar[2] * w.edgeStar[3] * w.sinAngle[1] * w.sinStar[2] * w.sinStar[3];
    w.volume = 1.0f / w.volumeStar;
    fillMetric(w);
}

float Qhkl(const Run& run, int32_t h, int32_t k, int32_t l) {
    const RecipMetric& G = run.ds.pattern.workCell.recipMetric;
    const float fh = static_cast<float>(h), fk = static_cast<float>(k), fl = static_cast<float>(l);
    return G.G11 * (fh * fh) + G.G22 * (fk * fk) + G.G33 * (fl * fl) + 2.0f * G.G12 * fh * fk +
           2.0f * G.G23 * fk * fl + 2.0f * G.G13 * fh * fl;
}

void EXTlst(Run& run) {
    DataSet& ds = run.ds;
    PatternState& p = ds.pattern;
    p.activeConditionCount = 0;
    if (ds.spaceGroup.generationCode == 8) ds.extinctionDigits[6] = 3;
    for (int t = 1; t <= 27; ++t) {
        int32_t n = ds.extinctionDigits[t];
        if (n == 2 || n == 3 || n == 4 || n == 6) p.activeConditions[++p.activeConditionCount] = t;
    }
}

namespace {

int32_t absentByConditions(const Run& run, int32_t h, int32_t k, int32_t l) {
    const PatternState& p = run.ds.pattern;
    for (int a = 1; a <= p.activeConditionCount; ++a) {
        int t = p.activeConditions[a];
        const ConditionType& c = kConditionTypes[static_cast<std::size_t>(t - 1)];
        bool inZone = true;
        for (int z = 0; z < c.zoneCount; ++z)
            if (c.zone[static_cast<std::size_t>(z)](h, k, l) != 0) inZone = false;
        if (!inZone) continue;
        int32_t n = run.ds.extinctionDigits[t];
        for (int f = 0; f < c.conditionCount; ++f)
            if (c.condition[static_cast<std::size_t>(f)](h, k, l) % n != 0) return 1;
    }
    return 0;
}

}  // namespace

int32_t EXTtst(const Run& run, int32_t h, int32_t k, int32_t l) {
    const DataSet& ds = run.ds;
    // The moduli of a file record hold each zone condition in one sign convention of its
    // indices ((h,h,l) but not (h,-h,l) or (h,l,h)). Every group of the crystal family has the
    // lowest Laue class of the family among its symmetry, and absences are the same for
    // equivalent triples: a triple is absent when one of its images meets a condition. On
    // rhombohedral axes no sign convention serves the zones of a c glide, so every condition
    // is read that way there, card H's too (the R-3c:R record copied onto card H gives the
    // file's pattern); elsewhere card H is tested as punched.
    const bool byImages = ds.spaceGroup.extinctionRecordUsed || ds.spaceGroup.ITYP == 7;
    if (!byImages) return absentByConditions(run, h, k, l);
    std::array<Triple, kMaxLaueImages> images;
    const int n = laueImages(ds, ds.spaceGroup.ITYP, {h, k, l}, images);
    for (int i = 0; i < n; ++i) {
        const Triple& t = images[static_cast<std::size_t>(i)];
        if (absentByConditions(run, t[0], t[1], t[2]) == 1) return 1;
    }
    return 0;
}

namespace {

// One pass of the generation for the current DMIN; false when 700 entries did not suffice and
// DMIN was raised, so that the generation must start again.
bool generateOnce(Run& run) {
    DataSet& ds = run.ds;
    PatternState& p = ds.pattern;
    CalcPattern& cp = p.calc;
    const RecipMetric& G = p.workCell.recipMetric;
    const int32_t code = ds.spaceGroup.generationCode;

    // 1.
    const float Qmax = 1.0f / (cp.DMIN * cp.DMIN);
    cp.calcCount = 0;
    const float det = G.G11 * G.G22 - G.G12 * G.G12;
    if (!(det > 0.0f) || !(G.G11 > 0.0f) || !std::isfinite(Qmax)) return true;

    // 2. l ascending; for each l, k descending; for each k, h descending.
    for (int32_t l = 0; l <= kMaxL; ++l) {
        const float fl = static_cast<float>(l);
        const float c1 = 2.0f * G.G13 * fl, c2 = 2.0f * G.G23 * fl;
        const float C0 = G.G33 * (fl * fl) - Qmax;
        const float m = G.G12 * c1 - G.G11 * c2;
        const float discK = m * m - (4.0f * G.G11 * C0 - c1 * c1) * det;
        if (discK < 0.0f) return true;
        int32_t kmin = truncToInt((m - std::sqrt(discK)) * 0.5f / det);
        const int32_t kmax = truncToInt((m + std::sqrt(discK)) * 0.5f / det);
        switch (code) {
        case 1: kmin = std::max(kmin, l); break;
        case 2: case 3: case 5: case 8: kmin = std::max(kmin, 0); break;
        case 4: if (ds.cell.IFA != 0) kmin = std::max(kmin, 0); break;
        default: break;
        }
        for (int32_t k = kmax; k >= kmin; --k) {
            const float fk = static_cast<float>(k);
            const float Bh = 2.0f * G.G12 * fk + c1;
            const float Ck = (fk * G.G22 + fl * G.G23) * fk + (fk * G.G23 + fl * G.G33) * fl - Qmax;
            const float A2 = 2.0f * G.G11;
            const float discH = Bh * Bh - 2.0f * A2 * Ck;
            if (discH < 0.0f) continue;
            int32_t hmin = truncToInt(-(std::sqrt(discH) + Bh) / A2);
            const int32_t hmax = truncToInt((std::sqrt(discH) - Bh) / A2);
            switch (code) {
            case 1: case 2: case 5: hmin = std::max(hmin, k); break;
            case 3: hmin = std::max(hmin, 0); break;
            case 4: if (ds.cell.IFA == 0) hmin = std::max(hmin, 0); break;
            case 8: hmin = std::max(hmin, l % 3 == 0 ? k : 0); break;
            default: break;
            }
            for (int32_t h = hmax; h >= hmin; --h) {
                int32_t rh = h, rk = k;
                if (p.activeConditionCount >= 1 && EXTtst(run, h, k, l) == 1) {
                    // Pa3: the hk0 and kh0 reflections are not equivalent; the allowed one of the
                    // pair stands for the pair.
                    if (ds.spaceGroup.spaceGroupNumber == "205 " && EXTtst(run, k, h, l) == 0) {
                        rh = k;
                        rk = h;
                    } else {
                        continue;
                    }
                }
                const float Q = Qhkl(run, rh, rk, l);
                if (Q <= 0.0f) continue;
                const float d = 1.0f / std::sqrt(Q);
                if (d < cp.DMIN) continue;
                cp.line[++cp.calcCount] = CalcLine{rh, rk, l, d};
                if (cp.calcCount < kMaxCalcLines) continue;
                HKLsrt(run);
                HKLmrg(run);
                if (cp.calcCount < kMaxCalcLines) continue;
                static constexpr fortio::Format kMore = fortio::layout<"(' **  MORE THAN',I4,' REFLECTIONS EXIST for DMIN =',F10.5)">;
                static constexpr fortio::Format kReset =
                    fortio::layout<"(' DMIN RESET to',F10.5,' and GENERATION of',' INDICES RESTARTED from BEGINNING  ***')">;
                writeBanner(run.files.report, 1);
                ++ds.warningCount;
                run.files.report.write(kMore, {int32_t{kMaxCalcLines}, cp.DMIN});
                cp.DMIN = cp.DMIN * kDminRaise;
                run.files.report.write(kReset, {cp.DMIN});
                return false;
            }
        }
    }
    return true;
}

}  // namespace

void HKLgen(Run& run) {
    // Each restart raises DMIN by 8 %, so the range shrinks until it holds fewer than 700 entries.
    while (!generateOnce(run)) {
    }
}

void HKLsrt(Run& run) {
    CalcPattern& cp = run.ds.pattern.calc;
    // Decreasing d, lines of equal d in the order they came: what the passes of neighbour
    // exchanges below leave, which a stable sort gives in n log n steps instead of n^2. The
    // passes stay for a d that is not a number (no order to sort by) and a count past the table.
    CalcLine* const first = cp.line.begin();
    const bool sortable = cp.calcCount >= 0 && cp.calcCount <= cp.line.size() &&
                          std::none_of(first, first + std::max(cp.calcCount, 0), [](const CalcLine& c) { return std::isnan(c.d); });
    if (sortable) {
        std::stable_sort(first, first + cp.calcCount, [](const CalcLine& a, const CalcLine& b) { return a.d > b.d; });
        return;
    }
    for (int m = cp.calcCount; m >= 2; --m)
        for (int i = 1; i <= m - 1; ++i)
            if (cp.line[i].d < cp.line[i + 1].d) std::swap(cp.line[i], cp.line[i + 1]);
}

void HKLmrg(Run& run) {
    CalcPattern& cp = run.ds.pattern.calc;
    const int32_t ITYP = run.ds.spaceGroup.ITYP;
    for (int i = 1; i + 1 <= cp.calcCount; ++i) {
        int j = i + 1;
        const Triple ti{cp.line[i].h, cp.line[i].k, cp.line[i].l};
        while (j <= cp.calcCount && cp.line[i].d - cp.line[j].d < kMergeTolA &&
               tstHKL(run, ITYP, ti, Triple{cp.line[j].h, cp.line[j].k, cp.line[j].l}) == 0)
            ++j;
        int removed = j - (i + 1);
        if (removed == 0) continue;
        for (int s = j; s <= cp.calcCount; ++s) cp.line[s - removed] = cp.line[s];
        cp.calcCount -= removed;
    }
}

void DSPref(Run& run) {
    WorkCell& w = run.ds.pattern.workCell;
    fillMetric(w);
    CalcPattern& cp = run.ds.pattern.calc;
    for (int i = 1; i <= cp.calcCount; ++i) {
        float Q = Qhkl(run, cp.line[i].h, cp.line[i].k, cp.line[i].l);
        cp.line[i].d = Q <= 0.0f ? 0.0f : 1.0f / std::sqrt(Q);
    }
}

}  // namespace telworn

#include "spacegroup/reflection_conditions.hpp"

#include <string>
#include <utility>

#include "run/diagnostics.hpp"
#include "dataset/card.hpp"

namespace telworn {

namespace {

// Products of index pairs (1 = h, 2 = k, 3 = l) that make up each quadratic invariant.
struct Invariant {
    int count;
    std::array<std::pair<int, int>, 3> products;
};
constexpr std::array<Invariant, 10> kInvariants = {{
    /*  1 h²           */ {1, {{{1, 1}, {0, 0}, {0, 0}}}},
    /*  2 k²           */ {1, {{{2, 2}, {0, 0}, {0, 0}}}},
    /*  3 l²           */ {1, {{{3, 3}, {0, 0}, {0, 0}}}},
    /*  4 hk           */ {1, {{{1, 2}, {0, 0}, {0, 0}}}},
    /*  5 kl           */ {1, {{{2, 3}, {0, 0}, {0, 0}}}},
    /*  6 lh           */ {1, {{{3, 1}, {0, 0}, {0, 0}}}},
    /*  7 h² + hk + k² */ {3, {{{1, 1}, {1, 2}, {2, 2}}}},
    /*  8 h² + k² + l² */ {3, {{{1, 1}, {2, 2}, {3, 3}}}},
    /*  9 hk + kl + lh */ {3, {{{1, 2}, {2, 3}, {3, 1}}}},
    /* 10 h² + k²      */ {2, {{{1, 1}, {2, 2}, {0, 0}}}},
}};

// The invariants each Laue class compares, in order (0 ends a list).
constexpr std::array<std::array<int, 6>, 7> kClassInvariants = {{
    /* 1 cubic        */ {8, 0, 0, 0, 0, 0},
    /* 2 hexagonal    */ {3, 7, 0, 0, 0, 0},
    /* 3 orthorhombic */ {1, 2, 3, 0, 0, 0},
    /* 4 monoclinic   */ {1, 2, 3, 6, 0, 0},
    /* 5 tetragonal   */ {3, 10, 0, 0, 0, 0},
    /* 6 anorthic     */ {1, 2, 3, 4, 5, 6},
    /* 7 rhombohedral */ {8, 9, 0, 0, 0, 0},
}};

void readDigits(std::string_view record, OneBased<int32_t, 27>& digits, bool& ok) {
    // "(20X,27I1,29X,A4)": a blank digit reads as 0; a record with another character there is
    // taken as no entry for its number.
    static constexpr fortio::Format kRecord = fortio::layout<"(20X,27I1,29X,A4)">;
    OneBased<int32_t, 27> read{};
    std::string number(4, ' ');
    std::vector<fortio::Target> targets;
    for (int t = 1; t <= 27; ++t) targets.emplace_back(&read[t]);
    targets.emplace_back(&number);
    ok = static_cast<bool>(kRecord.read(record, targets));
    if (ok) digits = read;
}

}  // namespace

void EXTspg(Run& run) {
    DataSet& ds = run.ds;
    ds.extinctionDigits.fill(0);
    ds.spaceGroup.extinctionRecordUsed = false;
    std::string number = ds.spaceGroup.spaceGroupNumber;

    if (number != "    " && number != "  0 ") {
        // The table numbers a rhombohedral group once, for both axes; its conditions on
        // rhombohedral axes are those of a record of their own.
        if (ds.crystalSystem == 'R' && ds.cell.hexAxesRhombohedral != 1) number[3] = 'R';
        run.files.extinction.rewind();
        // The number in columns 77-80 (blank past the end of a short record).
        auto numbered = [&](std::string_view record) {
            if (number.size() != 4) return false;
            for (int k = 0; k < 4; ++k)
                if (card::at(record, 77 + k) != number[static_cast<std::size_t>(k)]) return false;
            return true;
        };
        while (auto record = run.files.extinction.next()) {
            if (!numbered(*record)) continue;
            const std::string image = card::image(*record);
            bool ok = false;
            readDigits(image, ds.extinctionDigits, ok);
            if (ok) {
                ds.spaceGroup.extinctionRecordUsed = true;
                return;
            }
        }
        static constexpr fortio::Format kNoEntry = fortio::layout<"('  No ENTRY in FILE for SPACE GROUP',A4)">;
        writeBanner(run.files.report, 2);
        run.files.report.write(kNoEntry, {ds.spaceGroup.spaceGroupNumber});
        ++ds.errorCount;
    }

    if (card::at(ds.spaceGroupSymbol, 2) != ' ') {
        static constexpr fortio::Format kExplicit =
            fortio::layout<"(' You should input EXTINCTIONS explicitly.',/,12X,'SPACE GROUP ',A8,/,11X,'only conditions for LATTICE CENTERING generated')">;
        writeBanner(run.files.report, 1);
        run.files.report.write(kExplicit, {ds.spaceGroupSymbol});
        ++ds.warningCount;
    }

    const bool rhombohedralFlag = ds.IED1[2] == 'R';
    switch (card::at(ds.spaceGroupSymbol, 1)) {
    case 'A': ds.extinctionDigits[3] = 2; break;  // k+l
    case 'B': ds.extinctionDigits[2] = 2; break;  // h+l
    case 'C': ds.extinctionDigits[1] = 2; break;  // h+k
    case 'F': if (!rhombohedralFlag) ds.extinctionDigits[4] = 2; break;
    case 'I': if (!rhombohedralFlag) ds.extinctionDigits[5] = 2; break;
    case 'R': if (ds.cell.hexAxesRhombohedral == 1) ds.extinctionDigits[6] = 3; break;
    default: break;
    }
}

void SYScod(const DataSet& ds, char system, int32_t& np, int32_t& ITYP, int32_t& generationCode) {
    struct Codes { int32_t np, ITYP, generationCode; };
    Codes c{};
    switch (system) {
    case 'C': c = {1, 1, 1}; break;
    case 'H': c = {2, 2, 2}; break;
    case 'R': c = ds.cell.hexAxesRhombohedral == 1 ? Codes{2, 2, 8} : Codes{2, 7, 7}; break;
    case 'O': c = {3, 3, 3}; break;
    case 'M': c = {4, 4, 4}; break;
    case 'T': c = {2, 5, 5}; break;
    case 'A': c = {6, 6, 6}; break;
    default: ITYP = 0; return;
    }
    np = c.np;
    ITYP = c.ITYP;
    generationCode = c.generationCode;
}

int laueImages(const DataSet& ds, int32_t ITYP, const Triple& t, std::array<Triple, kMaxLaueImages>& images) {
    const auto [h, k, l] = t;
    int n = 0;
    auto add = [&](int32_t a, int32_t b, int32_t c) { images[static_cast<std::size_t>(n++)] = {a, b, c}; };
    switch (ITYP) {
    case 1:  // m-3: the cyclic permutations, each with its sign changes
        for (const Triple& p : {Triple{h, k, l}, Triple{l, h, k}, Triple{k, l, h}}) {
            add(p[0], p[1], p[2]);
            add(-p[0], p[1], p[2]);
            add(p[0], -p[1], p[2]);
            add(p[0], p[1], -p[2]);
        }
        break;
    case 2:  // -3 on hexagonal axes
        add(h, k, l);
        add(k, -h - k, l);
        add(-h - k, h, l);
        break;
    case 3:  // mmm
        add(h, k, l);
        add(-h, k, l);
        add(h, -k, l);
        add(h, k, -l);
        break;
    case 4: {  // 2/m, the unique axis as the equivalence test takes it
        const CellState& c = ds.cell;
        add(h, k, l);
        if (c.IFB == 0) add(-h, k, -l);
        else if (c.IFC == 0) add(-h, -k, l);
        else if (c.IFA == 0) add(h, -k, -l);
        break;
    }
    case 5:  // 4/m
        add(h, k, l);
        add(-k, h, l);
        add(-h, -k, l);
        add(k, -h, l);
        break;
    case 7:  // -3 on rhombohedral axes
        add(h, k, l);
        add(l, h, k);
        add(k, l, h);
        break;
    default:  // -1: a triple and its Friedel mate meet the same conditions
        add(h, k, l);
        break;
    }
    return n;
}

int32_t tstHKL(Run& run, int32_t ITYP, const Triple& X, const Triple& Y) {
    if (ITYP < 1 || ITYP > 7) return 1;
    Triple x = X, y = Y;
    if (ITYP == 4) {
        // Bring the unique axis to the position of b.
        const CellState& c = run.ds.cell;
        if (c.IFB == 0) {
        } else if (c.IFC == 0) {
            std::swap(x[1], x[2]);
            std::swap(y[1], y[2]);
        } else if (c.IFA == 0) {
            std::swap(x[0], x[1]);
            std::swap(y[0], y[1]);
        } else {
            run.error(47, "tstHKL");
            return 1;
        }
    }
    for (int n : kClassInvariants[static_cast<std::size_t>(ITYP - 1)]) {
        if (n == 0) break;
        const Invariant& inv = kInvariants[static_cast<std::size_t>(n - 1)];
        int32_t D = 0;
        for (int p = 0; p < inv.count; ++p) {
            auto [i, j] = inv.products[static_cast<std::size_t>(p)];
            D += x[static_cast<std::size_t>(i - 1)] * x[static_cast<std::size_t>(j - 1)] -
                 y[static_cast<std::size_t>(i - 1)] * y[static_cast<std::size_t>(j - 1)];
        }
        if (D != 0) return 1;
    }
    return 0;
}

}  // namespace telworn

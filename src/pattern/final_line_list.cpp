#include "pattern/final_line_list.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "dataset/card.hpp"
#include "pattern/reflection_generation.hpp"
#include "spacegroup/reflection_conditions.hpp"

namespace telworn {

namespace {

constexpr float kAssignLimit2Theta = 0.5f;   // an unindexed line this close takes the calculated indices
constexpr float kNoD = 1.0e30f;             // d of a triple whose Q is not positive

bool isIndexed(char flag) { return flag == ' ' || flag == 'M' || flag == '+' || flag == 'E' || flag == 'C'; }

// One merge of the calculated and the observed lines, printed in decreasing d.
class Merge {
public:
    explicit Merge(Run& run) : run_(run), ds_(run.ds), p_(ds_.pattern), L_(ds_.lines), cp_(p_.calc) {}

    void list() {
        print_ = ds_.control.IXPD == 0;
        if (print_) {
            static constexpr fortio::Format kHead1 =
                fortio::layout<"(/,27X,'<AUTHOR >',4X,'<PROGRAM>',5X,'OBS',5X,'CALC',3X,'DIFF',2X,'FINL')">;
            static constexpr fortio::Format kHead2 =
                fortio::layout<"(3X,'N',2X,'D calc',2X,'D obs',3X,'INT',3X,'H   K   L',4X,'H   K   L',4X,A1,'Theta',2X,A1,'Theta',1X,A1,'Theta',2X,'WT')">;
            out().write(kHead1);
            out().write(kHead2, {"2", "2", "2"});
        }
        int i = 1;
        // j is the calculated line the observed lines are compared with: their nearest one.
        // Every calculated line is listed once, in order: on a line of its own, or beside the
        // observed line it indexes. Without observed lines the first step lists them all.
        int n = L_.lineCount >= 1 ? p_.nearCalc[1] : cp_.calcCount + 1;
        bool sameJ = false;      // line i goes against the current j without the merge step
        bool afterBoth = false;  // ... and the line before it was printed beside its calculated line
        for (;;) {
            if (!sameJ) {
                listThrough(n - 1);
                j_ = n;
            }
            if (i > L_.lineCount) break;
            const Kind kind = afterBoth ? printBeside(i) : process(i);
            if (i + 1 > L_.lineCount) break;
            if (p_.nearCalc[i + 1] != n) {
                n = p_.nearCalc[i + 1];
                sameJ = afterBoth = false;
            } else {
                sameJ = true;
                afterBoth = kind == Kind::both;
            }
            ++i;
        }
        listThrough(cp_.calcCount);
    }

private:
    enum class Kind { both, other };

    OutputUnit& out() { return run_.files.report; }
    bool haveJ() const { return j_ >= 1 && j_ <= cp_.calcCount; }
    Triple tripleJ() const { return haveJ() ? Triple{cp_.line[j_].h, cp_.line[j_].k, cp_.line[j_].l} : Triple{0, 0, 0}; }
    float dJ() const { return haveJ() ? cp_.line[j_].d : 0.0f; }
    float twoTheta(float d) const { return 2.0f * thetaOf(ds_.wavelength, d); }

    float dOfTriple(const Triple& t) const {
        const float Q = Qhkl(run_, t[0], t[1], t[2]);
        return Q <= 0.0f ? kNoD : 1.0f / std::sqrt(Q);
    }

    // Lists the calculated lines up to `last` that are not listed yet, each on a line of its own.
    void listThrough(int last) {
        static constexpr fortio::Format kCalc = fortio::layout<"(' ',I3,F8.4,26X,3I4,9X,F9.3)">;
        for (; listed_ < last && listed_ < cp_.calcCount; ++listed_) {
            const int j = listed_ + 1;
            const CalcLine& c = cp_.line[j];
            if (print_) out().write(kCalc, {int32_t{j}, c.d, c.h, c.k, c.l, twoTheta(c.d)});
        }
    }
    // Line j printed beside an observed line is listed there.
    void listedBeside() { listed_ = std::max(listed_, std::min(j_, cp_.calcCount)); }

    // The observed columns of a line: 2θo, 2θ(dcmp), their difference and the weight squared.
    fortio::Items tail(int i, float dcmp) const {
        const float tObs = 2.0f * L_.theta[i];
        const float tCmp = twoTheta(dcmp);
        const float w = p_.lineWeight[i];
        return {p_.lineCode[i], tObs, tCmp, tCmp - tObs, w * w};
    }

    void printBoth(int i, float dcmp, const Triple& author) {
        static constexpr fortio::Format kBoth = fortio::layout<"(' ',I3,2F8.4,A1,I3,A1,3I4,A1,3I4,A2,2F8.3,F7.3,F5.1)">;
        listedBeside();
        if (!print_) return;
        const Triple t = tripleJ();
        fortio::Items items{int32_t{j_}, dcmp, L_.dSpacing[i], L_.lineFlag[i], L_.intensity[i], L_.intensityFlag[i],
                            author[0], author[1], author[2], L_.indexFlag[i], t[0], t[1], t[2]};
        for (auto& x : tail(i, dcmp)) items.push_back(x);
        out().write(kBoth, items);
    }

    void printProgram(int i, float dcmp) {
        static constexpr fortio::Format kProgram = fortio::layout<"(' ',I3,2F8.4,A1,I3,A1,12X,A1,3I4,A2,2F8.3,F7.3,F5.1)">;
        listedBeside();
        if (!print_) return;
        const Triple t = tripleJ();
        fortio::Items items{int32_t{j_}, dcmp, L_.dSpacing[i], L_.lineFlag[i], L_.intensity[i], L_.intensityFlag[i],
                            L_.indexFlag[i], t[0], t[1], t[2]};
        for (auto& x : tail(i, dcmp)) items.push_back(x);
        out().write(kProgram, items);
    }

    void printAuthor(int i, float dcmp, const Triple& author, bool star) {
        static constexpr fortio::Format kAuthor = fortio::layout<"(' ***',2F8.4,A1,I3,A1,3I4,A1,12X,A2,2F8.3,F7.3,F5.1)">;
        static constexpr fortio::Format kStar = fortio::layout<"(' ?\?\?',2F8.4,A1,I3,A1,3I4,A1,12X,A2,2F8.3,F7.3,F5.1)">;
        if (!print_) return;
        fortio::Items items{dcmp, L_.dSpacing[i], L_.lineFlag[i], L_.intensity[i], L_.intensityFlag[i],
                            author[0], author[1], author[2], L_.indexFlag[i]};
        for (auto& x : tail(i, dcmp)) items.push_back(x);
        out().write(star ? kStar : kAuthor, items);
    }

    // A line after one printed beside the same calculated line: no index assignment.
    Kind printBeside(int i) {
        const Triple author{L_.hIndex[i], L_.kIndex[i], L_.lIndex[i]};
        const float dcmp = p_.lineDcalc[i];
        if (L_.indexFlag[i] == 'U') printProgram(i, dcmp);
        else printAuthor(i, dcmp, author, false);
        return Kind::other;
    }

    Kind process(int i) {
        Triple author{L_.hIndex[i], L_.kIndex[i], L_.lIndex[i]};
        float dcmp = p_.lineDcalc[i];
        const char flag = L_.indexFlag[i];
        // 1.
        if (flag == 'N' || flag == '*') dcmp = dOfTriple(author);
        // 2.
        if (L_.dSpacing[i] < cp_.DMIN) {
            if (!beyondShown_) {
                beyondShown_ = true;
                // Every calculated line lies within the range: all of them come first.
                listThrough(cp_.calcCount);
                static constexpr fortio::Format kBegin =
                    fortio::layout<"('  **  Begin LISTING INPUT REFLECTIONS beyond HKL/D-GEN','RANGE  **')">;
                if (print_) out().write(kBegin);
            }
            if (flag == 'U' || flag == '*' || flag == 'N') {
                static constexpr fortio::Format kBeyond =
                    fortio::layout<"(' ',I3,2X,'******',F8.4,A1,I3,A1,12X,A1,3(1X,'***'),A2,F8.3,2X,'******',3X,'****')">;
                if (print_)
                    out().write(kBeyond, {int32_t{j_}, L_.dSpacing[i], L_.lineFlag[i], L_.intensity[i], L_.intensityFlag[i],
                                          flag, p_.lineCode[i], 2.0f * L_.theta[i]});
                return Kind::other;
            }
            dcmp = dOfTriple(author);
        }
        // 3.
        if (flag == '*' || flag == 'N') {
            // The calculated line comes first when the punched triple's d is smaller, unless the
            // next observed line shares it and may list it beside; j stays.
            if (haveJ() && dcmp < dJ() && !nextShares(i)) listThrough(j_);
            printAuthor(i, dcmp, author, true);
            return Kind::other;
        }
        if (!(flag == ' ' || flag == 'M' || flag == '+' || flag == 'E')) {
            const float delta = twoTheta(dcmp) - 2.0f * L_.theta[i];
            if (L_.lineFlag[i] == '$' || std::fabs(delta) > kAssignLimit2Theta || !haveJ()) {
                printProgram(i, dcmp);
                return Kind::other;
            }
            author = tripleJ();
            L_.hIndex[i] = author[0];
            L_.kIndex[i] = author[1];
            L_.lIndex[i] = author[2];
            L_.indexFlag[i] = 'C';
        }
        // 4. Author path.
        if (haveJ() && tstHKL(run_, ds_.spaceGroup.ITYP, author, tripleJ()) == 0) {
            printBoth(i, dcmp, author);
            return Kind::both;
        }
        // Line j waits for the next observed line that shares it, which may list it beside;
        // otherwise it is listed here, before the line when the line's d is the smaller.
        if (dcmp > dJ()) {
            printAuthor(i, dcmp, author, false);
            if (!nextShares(i)) listThrough(j_);
        } else {
            if (!nextShares(i)) listThrough(j_);
            printAuthor(i, dcmp, author, false);
        }
        return Kind::other;
    }

    bool nextShares(int i) const { return i + 1 <= L_.lineCount && p_.nearCalc[i + 1] == p_.nearCalc[i]; }

    Run& run_;
    DataSet& ds_;
    PatternState& p_;
    ObservedLine& L_;
    const CalcPattern& cp_;
    int j_ = 1;
    int listed_ = 0;  // calculated lines 1..listed_ are listed
    bool print_ = false;
    bool beyondShown_ = false;
};

}  // namespace

void FNlst(Run& run) {
    DataSet& ds = run.ds;
    Merge(run).list();
    ds.pattern.cellIndexesLines = 0;
    for (int i = 1; i <= ds.lines.lineCount; ++i)
        if (isIndexed(ds.lines.indexFlag[i])) ds.pattern.cellIndexesLines = 1;
    if (ds.pattern.cellIndexesLines == 0 && ds.control.IJOB == 1) run.error(29, "FNlst");
}

}  // namespace telworn

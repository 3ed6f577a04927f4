#include "pattern/centering_tests.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "run/diagnostics.hpp"
#include "dataset/card.hpp"

namespace telworn {

namespace {

constexpr int kLinesUsed = 30;     // the first indexed lines tested
constexpr int kFewestLines = 5;    // this many or fewer lines tell nothing

bool even(int32_t n) { return n == 2 * (n / 2); }

}  // namespace

void CNTtst(Run& run) {
    DataSet& ds = run.ds;
    const ObservedLine& L = ds.lines;
    // Counters in the order A, B, C, F, I, R.
    enum { A, B, C, F, I, R };
    std::array<int32_t, 6> fit{};
    int32_t used = 0;
    for (int n = 1; n <= L.lineCount && used < kLinesUsed; ++n) {
        const char flag = L.indexFlag[n];
        if (flag == 'U' || flag == '*' || flag == 'N') continue;
        ++used;
        const int32_t h = L.hIndex[n], k = L.kIndex[n], l = L.lIndex[n];
        if (even(k + l)) ++fit[A];
        if (even(h + l)) ++fit[B];
        if (even(h + k)) ++fit[C];
        if ((even(h) && even(k) && even(l)) || (!even(h) && !even(k) && !even(l))) ++fit[F];
        if (even(h + k + l)) ++fit[I];
        const int32_t t = -h + k + l;
        if (t == 3 * (t / 3)) ++fit[R];
    }
    if (used <= kFewestLines) return;

    if (ds.control.IXPD != 2) {
        static constexpr fortio::Format kSummary =
            fortio::layout<"(/,' SUMMARY OF TESTS FOR LATTICE CENTERING',/,/,' ',5X,'# INDEXED LINES USED=',I3,/,' ',5X,'# FITTING A-CENTERED=',I3,1X,'(K+L EVEN)',/,' ',5X,'# FITTING B-CENTERED=',I3,1X,'(H+L EVEN)',/,' ',5X,'# FITTING C-CENTERED=',I3,1X,'(H+K EVEN)',/,' ',5X,'# FITTING F-CENTERED=',I3,1X,'(H+K, K+L, H+L EVEN)',/,' ',5X,'# FITTING I-CENTERED=',I3,1X,'(H+K+L EVEN)',/,' ',5X,'# FITTING R-CENTERED=',I3,1X,'(-H+K+L=3N)')">;
        run.files.report.write(kSummary, {used, fit[A], fit[B], fit[C], fit[F], fit[I], fit[R]});
    }
    const int32_t m = std::max<int32_t>(1, (used + 5) / 10);

    std::string_view tested;
    switch (card::at(ds.cellCardText, 79)) {
    case 'T': tested = "IFC"; break;
    case 'H': tested = "R"; break;
    case 'C': tested = "IF"; break;
    case 'R': tested = ""; break;
    default: tested = "IFCBA"; break;
    }
    static constexpr fortio::Format kPossibly = fortio::layout<"(/,'   The LATTICE is POSSIBLY ',A1,' -CENTERED')">;
    for (char letter : tested) {
        const int counter = letter == 'A' ? fit[A] : letter == 'B' ? fit[B] : letter == 'C' ? fit[C]
                          : letter == 'F' ? fit[F] : letter == 'I' ? fit[I] : fit[R];
        if (counter + m < used) continue;
        ++ds.warningCount;
        writeBanner(run.files.report, 1);
        run.files.report.write(kPossibly, {letter});
        if (letter == 'F') break;  // F implies A, B and C
    }
}

}  // namespace telworn

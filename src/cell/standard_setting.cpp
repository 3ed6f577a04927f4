#include "cell/standard_setting.hpp"

#include <cmath>

namespace telworn {

void QXtran(Run& run, float& a, float& b, float& c) {
    DataSet& ds = run.ds;
    if (ds.crystalSystem != 'O') {
        run.error(8, "QXtran");
        return;
    }
    const char lattice = ds.spaceGroupSymbol.empty() ? ' ' : ds.spaceGroupSymbol[0];
    if (ds.IED3[1] != 'E' && lattice != 'P') {
        // The shortest edge; of equal shortest edges the last one counts.
        const float old[4] = {0, a, b, c};
        int shortest = 0;
        if (a <= b && a <= c) shortest = 1;
        if (b <= a && b <= c) shortest = 2;
        if (c <= a && c <= b) shortest = 3;
        // Source positions of the new a, b, c: new c shortest, new b longest.
        int from[3] = {1, 2, 3};
        switch (shortest) {
        case 1: b > c ? (from[0] = 3, from[1] = 2) : (from[0] = 2, from[1] = 3); from[2] = 1; break;
        case 2: a > c ? (from[0] = 3, from[1] = 1) : (from[0] = 1, from[1] = 3); from[2] = 2; break;
        case 3: a > b ? (from[0] = 2, from[1] = 1) : (from[0] = 1, from[1] = 2); from[2] = 3; break;
        default: from[0] = from[1] = from[2] = 0; break;  // an edge that is not a number
        }
        if (from[0] == 0) {
            run.error(9, "QXtran");
            return;
        }
        a = old[from[0]];
        b = old[from[1]];
        c = old[from[2]];
        bool seen[4] = {false, false, false, false};
        for (int f : from) seen[f] = true;
        if (!(seen[1] && seen[2] && seen[3])) {
            run.error(9, "QXtran");
            return;
        }
        if (!(from[0] == 1 && from[1] == 2 && from[2] == 3)) run.warning(3, "QXtran");
    }
    // Two edges within 1 per cent make the orientation of the space group doubtful.
    auto close = [](float x, float y) { return 2.0f * std::fabs(x - y) / (x + y) <= 0.01f; };
    if (close(a, b) || close(a, c) || close(b, c)) run.warning(4, "QXtran");
}

}  // namespace telworn

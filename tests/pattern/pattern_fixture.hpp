// Working cells and calculated patterns for the pattern-analysis tests.
#pragma once

#include <cmath>
#include <string>

#include "pattern/reflection_generation.hpp"
#include "spacegroup/reflection_conditions.hpp"
#include "support/test_support.hpp"

namespace telworn::testing {

// The direct working cell (angles in degrees), its reciprocal cell and metric.
inline void setWorkCell(Run& run, double a, double b, double c, double al, double be, double ga) {
    WorkCell& w = run.ds.pattern.workCell;
    const double e[3] = {a, b, c}, g[3] = {al, be, ga};
    for (int i = 1; i <= 3; ++i) {
        w.edge[i] = static_cast<float>(e[i - 1]);
        w.angle[i] = static_cast<float>(g[i - 1] * 60.0);
        const double rad = double(w.angle[i]) * 0.00029088821;
        w.cosAngle[i] = static_cast<float>(std::cos(rad));
        w.sinAngle[i] = static_cast<float>(std::sin(rad));
    }
    RECcel(run);
}

// Crystal-system codes and the active conditions for `system`, the conditions as they stand.
inline void setSystem(Run& run, char system, int hexAxes = 0) {
    DataSet& ds = run.ds;
    ds.crystalSystem = system;
    ds.cell.hexAxesRhombohedral = hexAxes;
    if (system == 'M') {
        ds.cell.IFA = 1;
        ds.cell.IFB = 0;
        ds.cell.IFC = 1;
    }
    SYScod(ds, system, ds.spaceGroup.np, ds.spaceGroup.ITYP, ds.spaceGroup.generationCode);
    EXTlst(run);
}

// Generates, sorts and merges the calculated pattern down to `dmin`.
inline void generate(Run& run, double dmin) {
    run.ds.pattern.calc.DMIN = static_cast<float>(dmin);
    HKLgen(run);
    HKLsrt(run);
    HKLmrg(run);
}

}  // namespace telworn::testing

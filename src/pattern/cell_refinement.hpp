// Least-squares refinement of the reciprocal working cell against the observed Bragg angles.
#pragma once

#include <array>
#include <cstdint>

#include "run/run.hpp"

namespace telworn {

// Clears the normal equations and residual sums at the start of an indexing pass.
void LSQrst(Run& run);
// Adds the observation of one used line: calculated θ (degrees), residual θc − θo (degrees),
// weight, calculated d, λ/2 and the working triple.
void LSQacc(Run& run, float thetaCalc, float resid, float weight, float dCalc, float halfLambda,
            const std::array<int32_t, 3>& hkl);
// The refinement loop; true when it ends with a refined cell in the working cell.
bool LSQref(Run& run);
// Adds the reciprocal shifts of the last solve to the working cell pair by pair (a* with cos α*,
// then b*, c*). A pair whose edge is no longer positive or whose cosine reaches 1 in magnitude
// is reported (both when both are wrong); the shifts applied up to it are taken back and the
// result is false.
bool applyRecipShifts(Run& run);
// Prints the results of a cycle, or with `final` the final block.
void LSQprt(Run& run, bool final);

}  // namespace telworn

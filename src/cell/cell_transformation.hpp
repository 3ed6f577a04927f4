// Transformation of the input cell by a matrix, through the metric, with propagated esds.
#pragma once

#include <array>

#include "math/matrix3.hpp"
#include "run/run.hpp"

namespace telworn {

// Applies cell.transformMatrix to the completed input cell: fills transformedCell (all but Z)
// and metricCross.
void CELLtr(Run& run);
// The metric of the input cell transformed by M, in double, in CELLtr's order: a'², b'², c',
// a'b'·cos γ', a'c'·cos β', b'c'·cos α'.
std::array<double, 6> transformedMetric(const DataSet& ds, const Matrix3& M);
// CELLtr, then records the result as the reduced cell (reducedCellRecord).
void SYMrec(Run& run);

}  // namespace telworn

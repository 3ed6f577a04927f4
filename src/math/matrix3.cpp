#include "math/matrix3.hpp"

namespace telworn {

Matrix3 MATprd(const Matrix3& P, const Matrix3& Q) {
    Matrix3 R;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            float sum = 0.0f;
            for (int k = 1; k <= 3; ++k) sum += P(i, k) * Q(k, j);
            R(i, j) = sum;
        }
    return R;
}

}  // namespace telworn

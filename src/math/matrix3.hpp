// 3x3 matrices of reals as the cell transformations use them: row K gives new axis K in terms of
// the old axes; element (i, j) is 1-based, and element k = 1..9 counts row by row, so that
// M(3K-2), M(3K-1), M(3K) are row K.
#pragma once

#include <initializer_list>

#include "math/one_based.hpp"

namespace telworn {

struct Matrix3 {
    OneBased<float, 9> M{};

    float& operator()(int i, int j) { return M[3 * (i - 1) + j]; }
    float operator()(int i, int j) const { return M[3 * (i - 1) + j]; }
    float& element(int k) { return M[k]; }
    float element(int k) const { return M[k]; }

    static Matrix3 identity() { return rows({1, 0, 0, 0, 1, 0, 0, 0, 1}); }
    // The nine elements row by row.
    static Matrix3 rows(std::initializer_list<float> nine) {
        Matrix3 m;
        int k = 0;
        for (float v : nine)
            if (k < 9) m.M[++k] = v;
        return m;
    }
    bool operator==(const Matrix3&) const = default;
};

// R = P·Q, R(i,j) = sum over k of P(i,k)·Q(k,j).
Matrix3 MATprd(const Matrix3& P, const Matrix3& Q);

}  // namespace telworn

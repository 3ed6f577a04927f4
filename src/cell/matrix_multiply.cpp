#include "cell/matrix_multiply.hpp"

#include <stdexcept>

namespace telworn {

void MATmul(Run& run, std::span<const float> A, int32_t rowsA, int32_t colsA, std::span<const float> B,
            int32_t rowsB, int32_t colsB, std::span<float> C) {
    if (colsA != rowsB) {
        run.error(36, "MATmul");
        return;
    }
    // Arrays smaller than their stated dimensions are a fault of the caller, not of the data.
    auto need = [](int32_t r, int32_t c) { return static_cast<std::size_t>(r < 0 || c < 0 ? 0 : r * c); };
    if (A.size() < need(rowsA, colsA) || B.size() < need(rowsB, colsB) || C.size() < need(rowsA, colsB))
        throw std::out_of_range("MATmul: array smaller than its dimensions");
    for (int32_t j = 1; j <= colsB; ++j)
        for (int32_t i = 1; i <= rowsA; ++i) {
            float sum = 0.0f;
            for (int32_t k = 1; k <= colsA; ++k)
                sum += A[static_cast<std::size_t>(i + rowsA * (k - 1) - 1)] *
                       B[static_cast<std::size_t>(k + rowsB * (j - 1) - 1)];
            C[static_cast<std::size_t>(i + rowsA * (j - 1) - 1)] = sum;
        }
}

}  // namespace telworn

// Fixed-size arrays indexed from 1, as the data set's tables are numbered (line 1..200, flag 1..6).
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace telworn {

template <class T, int N>
class OneBased {
public:
    static constexpr int size() { return N; }

    T& operator[](int i) { return items_[slot(i)]; }
    const T& operator[](int i) const { return items_[slot(i)]; }

    void fill(const T& value) { items_.fill(value); }
    T* begin() { return items_.data(); }
    T* end() { return items_.data() + N; }
    const T* begin() const { return items_.data(); }
    const T* end() const { return items_.data() + N; }

    bool operator==(const OneBased&) const = default;

private:
    static std::size_t slot(int i) {
        // An index outside the table is a fault of the program, never of the data: stop loudly.
        if (i < 1 || i > N)
            throw std::out_of_range("index " + std::to_string(i) + " outside 1.." + std::to_string(N));
        return static_cast<std::size_t>(i - 1);
    }
    std::array<T, N> items_{};
};

}  // namespace telworn

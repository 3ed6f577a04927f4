// The Fortran compiler of this machine as the oracle for layouts: a test writes a small program,
// the oracle compiles and runs it in a temporary directory and hands back what it wrote.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fortio/format.hpp"

namespace fortio::testing {

// Where the compiler must be; a test that needs it fails when it is not there.
constexpr const char* kGfortran = "/usr/bin/gfortran";

struct OracleRun {
    bool ok = false;
    std::string failure;  // why it did not run, compiler messages included
    std::string output;   // the bytes the program wrote to the file 'out.txt'
};

// Compiles `source` (free form, no line length limit) and runs it in a fresh temporary directory.
OracleRun runFortran(const std::string& source);

// Fortran source text for a constant: a character literal in double quotes, an integer, a
// default real with exactly the bits of the float, a logical.
std::string fortranString(std::string_view text);
std::string fortranInteger(int32_t v);
std::string fortranReal(float v);
std::string fortranItem(const Item& item);

// The bytes a formatted sequential file holds after one write statement of fortio's records.
std::string fileBytes(const Output& out);

// Printable form of a byte string for failure messages: the text between |bars|, each line end
// shown as \n.
std::string shown(std::string_view bytes);

// One write statement: a layout and its items.
struct WriteCase {
    std::string layout;
    Items items;
};

// Writes every case with fortio and with gfortran (to a formatted file, as the system writes
// its files) and compares the bytes. Returns "" when all agree; otherwise a description of the
// first differences, or of why the oracle did not run.
std::string writeDifferences(const std::vector<WriteCase>& cases, std::size_t maxShown = 20);

inline float floatFromBits(uint32_t bits) { return std::bit_cast<float>(bits); }

// REAL arithmetic as a Fortran program does it: `statements` (with `declarations` before them,
// under implicit none) write one value per record to unit 10, integers with '(I0)', reals as
// their bits, write(10, '(I0)') transfer(x, 0). The values come back in order. An intrinsic
// (sin, cos, ...) of a constant expression is folded by the compiler, correctly rounded, where the
// run-time library may differ in the last place: give it a variable.
struct RealResults {
    bool ok = false;
    std::string failure;
    std::vector<int64_t> values;
};
RealResults realResults(const std::string& declarations, const std::string& statements);

// The bits of a float as the Fortran program writes them (transfer to a default integer).
inline int64_t bitsOf(float v) { return std::bit_cast<int32_t>(v); }

}  // namespace fortio::testing

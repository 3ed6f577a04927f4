// The molecular mass, the atom count and the calculated density against a Fortran program that
// sums and divides in REAL in the same order: bit for bit, and the density comparison decided
// the same way at its 10 % boundary.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "chem/densities.hpp"
#include "chem/element_table.hpp"
#include "chem/molecular_mass.hpp"
#include "chem_fixture.hpp"
#include "fortio/gfortran_oracle.hpp"

namespace telworn {
namespace {

using fortio::testing::bitsOf;
using fortio::testing::fortranReal;
using fortio::testing::realResults;

struct Group {
    int row;
    std::string count;  // as punched: digits with a point
};

TEST(RealArithmetic, MolecularMassSumsInSinglePrecision) {
    // 400 formulas of two to six groups with counts of up to three decimals; the REAL program
    // reads each count digit by digit as POSTML does (count × 10 + d, then + d × 10**(-k)).
    std::mt19937 random(20261224);
    std::vector<std::vector<Group>> formulas;
    for (int f = 0; f < 400; ++f) {
        std::vector<Group> groups;
        const int n = 2 + static_cast<int>(random() % 5);
        for (int g = 0; g < n; ++g) {
            const int row = 1 + static_cast<int>(random() % 103);
            std::string count = std::to_string(1 + random() % 60);
            const int decimals = static_cast<int>(random() % 4);
            if (decimals > 0) {
                count += '.';
                for (int k = 0; k < decimals; ++k) count += static_cast<char>('0' + random() % 10);
            }
            groups.push_back({row, count});
        }
        formulas.push_back(groups);
    }
    std::string statements;
    for (const auto& groups : formulas) {
        statements += "  xm = 0.0\n  at = 0.0\n";
        for (const Group& g : groups) {
            statements += "  c = 0.0\n  k = 0\n  point = .false.\n";
            for (char ch : g.count) {
                if (ch == '.') {
                    statements += "  point = .true.\n";
                    continue;
                }
                const std::string d = std::string(1, ch) + ".0";
                statements += "  if (point) then\n    k = k + 1\n    c = c + " + d + " * 10.0**(-k)\n  else\n    c = c * 10.0 + " +
                              d + "\n  end if\n";
            }
            statements += "  xm = xm + " + fortranReal(elementTable(g.row).weight) + " * c\n  at = at + c\n";
        }
        statements += "  write(10, '(I0)') transfer(xm, 0)\n  write(10, '(I0)') transfer(at, 0)\n";
    }
    const auto oracle = realResults("  real :: xm, at, c\n  integer :: k\n  logical :: point", statements);
    ASSERT_TRUE(oracle.ok) << oracle.failure;
    ASSERT_EQ(oracle.values.size(), 2 * formulas.size());
    int differing = 0;
    for (std::size_t f = 0; f < formulas.size(); ++f) {
        std::string text;
        for (const Group& g : formulas[f]) {
            std::string symbol(elementTable(g.row).symbol);
            if (symbol[1] == ' ') symbol.pop_back();
            text += (text.empty() ? "" : " ") + symbol + g.count;
        }
        ASSERT_LE(text.size(), 67u);
        testing::TestRun t;
        testing::punchEmpirical(t.ds, text);
        computeMolecularMass(t.run);
        if ((bitsOf(t.ds.chem.molecularMass) != oracle.values[2 * f] ||
             bitsOf(t.ds.chem.atomCount) != oracle.values[2 * f + 1]) &&
            ++differing <= 10)
            ADD_FAILURE() << text << ": mass " << t.ds.chem.molecularMass << " atoms " << t.ds.chem.atomCount
                          << " differ from REAL";
    }
    EXPECT_EQ(differing, 0);
}

TEST(RealArithmetic, CalculatedDensityInSinglePrecision) {
    // mass × Z × 10 / (V × 6.022169), and the measured density compared at 10 %: measured values
    // a few units of the third decimal either side of 1.1 × the density.
    std::mt19937 random(46);
    struct Case {
        float mass, z, volume, measured;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 300; ++i) {
        const float mass = static_cast<float>(20 + random() % 50000) / 100.0f;
        const float z = static_cast<float>(1 + random() % 16);
        const float volume = static_cast<float>(20000 + random() % 400000) / 100.0f;  // densities below the 99.999 cap
        const double density = mass * z * 10.0 / (volume * 6.022169);
        const double boundary = std::round(density * 1.1 * 1000.0);
        for (int j = -2; j <= 2; ++j) cases.push_back({mass, z, volume, static_cast<float>((boundary + j) / 1000.0)});
    }
    std::string statements;
    for (const Case& c : cases) {
        statements += "  dx = " + fortranReal(c.mass) + " * " + fortranReal(c.z) + " * 10.0 / (" + fortranReal(c.volume) +
                      " * 6.022169)\n  dm = " + fortranReal(c.measured) +
                      "\n  write(10, '(I0)') transfer(dx, 0)\n"
                      "  write(10, '(I0)') merge(1, 0, abs(dx - dm) / dx * 100.0 > 10.0)\n";
    }
    const auto oracle = realResults("  real :: dx, dm", statements);
    ASSERT_TRUE(oracle.ok) << oracle.failure;
    ASSERT_EQ(oracle.values.size(), 2 * cases.size());
    int differing = 0, warned = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        testing::TestRun t;
        t.ds.chem.molecularMass = c.mass;
        t.ds.formulaUnitsZ = c.z;
        t.ds.cell.cellVolume = c.volume;
        t.ds.cell.settingDeterminant = 1.0f;
        t.ds.cell.transformedCell.volume = c.volume;
        t.ds.cell.transformedCell.Z = c.z;
        t.ds.measuredDensity = c.measured;
        computeDensity(t.run);
        warned += t.ds.warningCount;
        if ((bitsOf(t.ds.chem.calculatedDensity) != oracle.values[2 * i] ||
             t.ds.warningCount != oracle.values[2 * i + 1]) &&
            ++differing <= 10)
            ADD_FAILURE() << "mass " << c.mass << " Z " << c.z << " V " << c.volume << " measured " << c.measured
                          << ": density " << t.ds.chem.calculatedDensity << ", warnings " << t.ds.warningCount;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(warned, 0);  // the sweep straddles the boundary
    EXPECT_LT(warned, static_cast<int>(cases.size()));
}

}  // namespace
}  // namespace telworn

// Calculated and approximate densities, on data sets whose cell values are set as the unit-cell
// steps leave them.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "chem/densities.hpp"
#include "chem/molecular_mass.hpp"
#include "chem_fixture.hpp"

namespace telworn {
namespace {

using testing::findings;
using testing::punchEmpirical;
using testing::TestRun;
using testing::trimmed;

constexpr double kWorkedDigits = 5e-5;  // the worked density is given to four decimals

// A data set after the cell steps: input cell volume V and Z; the QX cell of volume
// V * determinant holding Z * determinant formula units.
void cellRecord(DataSet& ds, float mass, float z, float volume, float determinant = 1.0f) {
    ds.chem.molecularMass = mass;
    ds.formulaUnitsZ = z;
    ds.cell.cellVolume = volume;
    ds.cell.settingDeterminant = determinant;
    ds.cell.transformedCell.volume = volume * determinant;
    ds.cell.transformedCell.Z = z * determinant;
}

TEST(CalculatedDensity, WorkedExampleAndTheAuthorsValues) {
    struct Case {
        float measured, xray;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {2.16f, 0, {}},
        {2.40f, 0, {"  CALCULATED and AUTHORS obsv DENSITIES DIFFER by > 10.0%"}},  // 10.9 %
        {0, 2.17f, {}},                                                          // 0.29 %
        {0, 2.20f, {"  CALCULATED and AUTHORS calc DENSITIES DIFFER by >  1.0%"}},  // 1.7 %
        {2.40f, 2.20f,
         {"  CALCULATED and AUTHORS obsv DENSITIES DIFFER by > 10.0%",
          "  CALCULATED and AUTHORS calc DENSITIES DIFFER by >  1.0%"}},
    };
    for (const Case& c : cases) {
        TestRun t;
        cellRecord(t.ds, 58.44f, 4, 179.4f);
        t.ds.measuredDensity = c.measured;
        t.ds.xrayDensity = c.xray;
        computeDensity(t.run);
        EXPECT_NEAR(t.ds.chem.calculatedDensity, 2.1637, kWorkedDigits);
        EXPECT_NEAR(t.ds.chem.calculatedDensity, 58.44 * 4 * 10 / (179.4 * 6.022169), 1e-6);
        EXPECT_EQ(t.ds.chem.calculatedDensityFlag, ' ');
        // Without a banner, one warning each.
        EXPECT_EQ(trimmed(t.report()), c.lines) << c.measured << " " << c.xray;
        EXPECT_EQ(t.ds.warningCount, static_cast<int>(c.lines.size()));
    }
}

TEST(CalculatedDensity, ZAssumedWhenNotPunched) {
    // An F-centred input cell, its primitive QX cell a quarter of it: one unit in the QX cell
    // is four in the input cell.
    TestRun t;
    cellRecord(t.ds, 58.44f, 0, 179.4f, 0.25f);
    t.ds.cell.transformedCell.Z = 0;
    t.ds.measuredDensity = 3.5f;
    computeDensity(t.run);
    EXPECT_NEAR(t.ds.chem.calculatedDensity, 2.1637, kWorkedDigits);
    EXPECT_EQ(t.ds.chem.calculatedDensityFlag, 'G');
    EXPECT_TRUE(t.report().empty());  // no comparison, no range check
    EXPECT_EQ(t.ds.formulaUnitsZ, 0.0f);
    EXPECT_EQ(t.ds.cell.transformedCell.Z, 0.0f);
    EXPECT_EQ(t.ds.chem.zAssumed, 1);

    // Without a transformed cell nothing is computed, and the range check is skipped.
    TestRun u;
    cellRecord(u.ds, 58.44f, 0, 179.4f, 0);
    computeDensity(u.run);
    EXPECT_EQ(u.ds.chem.calculatedDensity, 0.0f);
    EXPECT_TRUE(u.report().empty());
}

TEST(CalculatedDensity, ApproximateFormulaIsNotCompared) {
    for (char which : {'M', 'E', 'Z'}) {
        TestRun t;
        cellRecord(t.ds, 58.44f, 4, 179.4f);
        if (which == 'M') t.ds.chem.molMassFlag = 'G';
        if (which == 'E') t.ds.empiricalFlag = 'G';
        if (which == 'Z') t.ds.IED3[2] = 'G';
        t.ds.measuredDensity = 5.0f;
        computeDensity(t.run);
        EXPECT_NEAR(t.ds.chem.calculatedDensity, 2.1637, kWorkedDigits);
        EXPECT_EQ(t.ds.chem.calculatedDensityFlag, 'G');
        EXPECT_TRUE(t.report().empty()) << which;
    }
    // The range check still runs when there are no authors' values.
    TestRun u;
    cellRecord(u.ds, 58.44f, 4, 1794.0f);
    u.ds.chem.molMassFlag = 'G';
    computeDensity(u.run);
    EXPECT_EQ(findings(u.report()), std::vector<std::string>{"  CALCULATED DENSITY of  0.22 is LESS than 0.50 "});
}

TEST(CalculatedDensity, RangeCheck) {
    struct Case {
        float mass;
        const char* line;  // "" none
        float stored;
    };
    // Z 1 in a cell of 10/6.022169 cubic angstroms: the density is the mass.
    const Case cases[] = {
        {30.0f, "  CALCULATED DENSITY of 30.00 is GREATER than 25.0", 30.0f},
        {120.0f, "  CALCULATED DENSITY of100.00 is GREATER than 25.0", 99.999f},
        {0.4f, "  CALCULATED DENSITY of  0.40 is LESS than 0.50 ", 0.4f},
        {3.0f, "", 3.0f},
    };
    const float volume = static_cast<float>(10.0 / 6.022169);
    for (const Case& c : cases) {
        TestRun t;
        cellRecord(t.ds, c.mass, 1, volume);
        computeDensity(t.run);
        EXPECT_NEAR(t.ds.chem.calculatedDensity, c.stored, 1e-4);
        if (*c.line) {
            EXPECT_EQ(findings(t.report()), std::vector<std::string>{c.line});
            EXPECT_EQ(t.ds.warningCount, 1);
        } else {
            EXPECT_TRUE(t.report().empty());
        }
    }
    // A mass below 0.1 computes nothing; the density 0 is then too low.
    TestRun z;
    cellRecord(z.ds, 0.05f, 4, 179.4f);
    computeDensity(z.run);
    EXPECT_EQ(findings(z.report()), std::vector<std::string>{"  CALCULATED DENSITY of  0.00 is LESS than 0.50 "});
}

TEST(CalculatedDensity, InputAndTransformedCellsDisagree) {
    TestRun t;
    cellRecord(t.ds, 58.44f, 4, 179.4f);
    t.ds.cell.transformedCell.volume = 2 * 179.4f;  // the same Z in twice the volume
    t.ds.measuredDensity = 2.16f;
    computeDensity(t.run);
    EXPECT_EQ(t.ds.errorCount, 1);
    ASSERT_EQ(t.report().size(), 3u);
    EXPECT_EQ(t.report()[2].substr(0, 50), "  CALCULATED DENSITY of ORIGINAL and TRANSFORMED D");
    EXPECT_EQ(t.report()[2].substr(69), "        ");
    EXPECT_NEAR(t.ds.chem.calculatedDensity, 2.1637, kWorkedDigits);
}

TEST(ApproximateDensity, ComparedWithTheCalculatedOne) {
    struct Case {
        float calculated, qxZ;
        const char* line;
    };
    // mass 60.22169 and formula volume 100/3: the approximate density is 3.0.
    const Case cases[] = {
        {2.0f, 4, " CALCULATED and APPROXIMATE DENSITIES DIFFER by   50 %"},
        {2.5f, 4, ""},  // 20 %
        {2.0f, 0, ""},  // no Z in the QX cell
        {0.0f, 4, ""},  // no calculated density
        {0.01f, 4, " CALCULATED and APPROXIMATE DENSITIES DIFFER by **** %"},
    };
    for (const Case& c : cases) {
        TestRun t;
        t.ds.chem.molecularMass = 60.22169f;
        t.ds.chem.formulaVolume = static_cast<float>(100.0 / 3.0);
        t.ds.chem.calculatedDensity = c.calculated;
        t.ds.cell.transformedCell.Z = c.qxZ;
        estimateDensity(t.run);
        EXPECT_NEAR(t.ds.chem.approximateDensity, 3.0f, 1e-5);
        if (*c.line) {
            EXPECT_EQ(findings(t.report()), std::vector<std::string>{c.line});
            EXPECT_EQ(t.ds.warningCount, 1);
        } else {
            EXPECT_TRUE(t.report().empty()) << c.calculated;
        }
    }
}

// Real substances: empirical formula, Z and cell (a, b, c, alpha, beta, gamma).
struct Substance {
    const char* punched;
    const char* oracle;
    float z;
    const char* cell;
};
const Substance kSubstances[] = {
    {"Na Cl", "NaCl", 4, "5.6402 5.6402 5.6402 90 90 90"},
    {"Si", "Si", 8, "5.43088 5.43088 5.43088 90 90 90"},
    {"Cu", "Cu", 4, "3.6149 3.6149 3.6149 90 90 90"},
    {"Mg O", "MgO", 4, "4.2112 4.2112 4.2112 90 90 90"},
    {"O2 Si", "SiO2", 3, "4.9134 4.9134 5.4052 90 90 120"},
    {"C Ca O3", "CaCO3", 6, "4.9896 4.9896 17.0610 90 90 120"},
    {"Al2 O3", "Al2O3", 6, "4.7589 4.7589 12.991 90 90 120"},
    {"O2 Ti", "TiO2", 2, "4.5937 4.5937 2.9587 90 90 90"},
    {"Ca H4 O6 S", "CaSO6H4", 4, "5.679 15.202 6.522 90 118.43 90"},
    {"Al K O8 Si3", "KAlSi3O8", 4, "8.5632 12.963 7.299 90.65 115.83 87.70"},
    {"C6 H12 O6", "C6H12O6", 4, "10.36 14.84 4.97 90 90 90"},
};

TEST(CalculatedDensity, RealSubstancesAgreeWithMassZOverVolumeAvogadro) {
    // The oracle sums the weights of the program's edition; Avogadro's number 6.022169
    // against 6.0221418 differs by 0.0005 %, the weights' printed digits by up to 5E-5.
    constexpr double kTolerance = 6e-5;  // relative
    for (const Substance& s : kSubstances) {
        std::vector<std::string> args{"density", s.oracle};
        std::ostringstream z;
        z << s.z;
        args.push_back(z.str());
        std::istringstream cell(s.cell);
        for (std::string p; cell >> p;) args.push_back(p);
        const std::vector<std::string> lines = testing::oracle(args);
        ASSERT_EQ(lines.size(), 1u) << s.oracle;
        double volume = 0, density = 0;
        std::istringstream(lines[0]) >> volume >> density;

        TestRun t;
        punchEmpirical(t.ds, s.punched);
        computeMolecularMass(t.run);
        cellRecord(t.ds, t.ds.chem.molecularMass, s.z, static_cast<float>(volume));
        computeDensity(t.run);
        EXPECT_NEAR(t.ds.chem.calculatedDensity, density, density * kTolerance) << s.oracle;
        EXPECT_TRUE(t.report().empty()) << s.oracle;
    }
}

}  // namespace
}  // namespace telworn

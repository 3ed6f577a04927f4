// Radiation and wavelength of card F against the table of common anode elements.
#include <gtest/gtest.h>

#include "dataset/card.hpp"
#include "input/deck_fixture.hpp"
#include "input/radiation.hpp"

namespace telworn::testing {
namespace {

const std::string kWarningBanner = " ** WARNING ==>";

std::string tableMessage(std::string text) {
    text.resize(69, ' ');
    return text + std::string(8, ' ');  // no routine name
}

struct RadiationCase {
    std::string radiation;   // columns 1-6
    std::string wavelength;  // columns 7-15
    std::vector<std::string> report;
    std::string storedSymbol;  // columns 1-2 afterwards
};

std::vector<std::string> notInTable(const std::string& symbol) {
    return {"", kWarningBanner, "  Radiation type \"" + symbol + "\" is not in the table of common radiations"};
}
std::vector<std::string> defaultCu(const std::string& symbol) {
    return {"  Radiation type \"" + symbol + "\" is invalid with default Cu wavelength (CARDF)"};
}
std::vector<std::string> differs(const std::string& symbol, const std::string& w) {
    return {"  For Rad. type \"" + symbol + "\", wavelength " + w + " differs from average wavelength by >0.004"};
}

TEST(Radiation, TableCases) {
    const std::vector<RadiationCase> cases = {
        {"", "", {}, "  "},
        {"", "  1.54056", {"", kWarningBanner, tableMessage("  Wavelength present without corresponding Radiation on CARDF")}, "  "},
        // K-alpha-1 wavelengths of the anodes (angstroms) lie within 0.004 of the table's averages.
        {"Cu", "  1.54056", {}, "Cu"},
        {"Mo", "  0.70930", {}, "Mo"},
        {"Fe", "  1.93604", {}, "Fe"},
        {"Cr", "  2.28970", {}, "Cr"},
        {"Co", "  1.78897", {}, "Co"},
        {"Ag", "  0.55941", {}, "Ag"},
        {"Ni", "  1.65791", {}, "Ni"},
        {"Mn", "  2.10182", {}, "Mn"},
        {"CuKa1", "  1.54056", {}, "Cu"},
        {"CU", "  1.54056", {}, "Cu"},
        {"CU", "", {}, "Cu"},
        {"Cu", "", {}, "Cu"},
        {"Mo", "", defaultCu("Mo"), "Mo"},
        {"MO", "", defaultCu("Mo"), "Mo"},
        {"Mo", "  0.0    ", defaultCu("Mo"), "Mo"},
        // A wavelength that does not read counts as none.
        {"Mo", "  0.7x   ", defaultCu("Mo"), "Mo"},
        {"Cu", "  1.5x   ", {}, "Cu"},
        // Cu K-beta is another wavelength. At the edges, in single precision: 1.546 lies 0.00399995
        // above 1.542, 1.538 lies 0.00400007 below it.
        {"Cu", "  1.39222", differs("Cu", "  1.39222"), "Cu"},
        {"Cu", "  1.54600", {}, "Cu"},
        {"Cu", "  1.53800", differs("Cu", "  1.53800"), "Cu"},
        {"Cu", "  1.54700", differs("Cu", "  1.54700"), "Cu"},
        {"Cu", " 15405.98", differs("Cu", "*********"), "Cu"},
        {"Xx", "  1.0    ", notInTable("Xx"), "Xx"},
        {"XX", "  1.0    ", notInTable("XX"), "XX"},
        {"cu", "  1.54056", notInTable("cu"), "cu"},
        {"W", "  0.20901", notInTable("W "), "W "},
    };
    for (const RadiationCase& c : cases) {
        SCOPED_TRACE("\"" + c.radiation + "\" \"" + c.wavelength + "\"");
        TestRun t;
        t.ds.experimentCard1Text = punch('F', {{1, c.radiation}, {7, c.wavelength}});
        t.ds.present('F') = true;
        t.ds.count('F') = 1;
        const std::string before = t.ds.experimentCard1Text;
        checkRadiation(t.run);
        EXPECT_EQ(t.report(), c.report);
        EXPECT_EQ(t.ds.warningCount, c.report.empty() ? 0 : 1);
        std::string expected = before;
        card::put(expected, 1, 2, c.storedSymbol);
        EXPECT_EQ(t.ds.experimentCard1Text, expected);
    }
}

TEST(Radiation, NothingWithoutCardF) {
    TestRun t;
    t.ds.experimentCard1Text = punch('F', {{1, "XX"}, {7, "  1.0"}});
    checkRadiation(t.run);
    EXPECT_TRUE(t.report().empty());
    EXPECT_EQ(t.ds.warningCount, 0);
}

}  // namespace
}  // namespace telworn::testing

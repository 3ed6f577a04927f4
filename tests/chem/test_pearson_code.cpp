// The Pearson code: derived into card A, or checked against a flagged card A.
#include <gtest/gtest.h>

#include "chem/pearson_code.hpp"
#include "chem_fixture.hpp"

namespace telworn {
namespace {

using testing::findings;
using testing::TestRun;

// A data set after the cell, space-group and molecular-mass steps.
void structure(TestRun& t, char system, const char* qxSymbol, float qxZ, float atomsPerUnit) {
    t.ds.crystalSystem = system;
    t.ds.dataSetId = "PC00001";
    t.ds.spaceGroup.qxSpaceGroupSymbol = qxSymbol;
    t.ds.spaceGroup.qxSpaceGroupSymbol.resize(8, ' ');
    t.ds.cell.transformedCell.Z = qxZ;
    t.ds.chem.atomCount = atomsPerUnit;
}

// Card A as the card reader leaves a flagged one: letters, atoms, flag "E", structure type.
void flaggedCard(TestRun& t, const char* letters, float atoms, const char* atomsText) {
    t.ds.typeCardText = card::image(std::string(letters) + atomsText + "E" + "      NaCl type");
    t.ds.pearsonLetters[1] = letters[0];
    t.ds.pearsonLetters[2] = letters[1];
    t.ds.pearsonAtoms = atoms;
    t.ds.typeCardFlag = 'E';
    t.ds.mark('A');
}

std::string cardA(const std::string& columns1to16, const std::string& id, char system) {
    std::string image = card::blank();
    card::put(image, 1, 16, columns1to16);
    card::put(image, 72, 7, id);
    card::put(image, 79, system);
    card::put(image, 80, 'A');
    return image;
}

TEST(PearsonCode, LettersAndAtomsOfTheCell) {
    struct Case {
        char system;
        const char* symbol;
        float qxZ, atoms;
        const char* columns;  // columns 1-9 of the card written
    };
    const Case cases[] = {
        {'C', "F m 3 m", 4, 2, "cF   8.00"},
        {'R', "R -3 m", 3, 5, "hR   5.00"},  // three rhombohedral cells in the hexagonal one
        {'H', "P 63/mmc", 2, 2, "hP   4.00"},
        {'M', "I 2/a", 4, 6, "mC  24.00"},
        {'M', "A 2/a", 4, 6, "mC  24.00"},
        {'M', "P 21/c", 4, 6, "mP  24.00"},
        {'O', "A m a 2", 4, 3, "oC  12.00"},
        {'O', "B b m m", 4, 3, "oC  12.00"},
        {'O', "I m m m", 2, 3, "oI   6.00"},
        {'O', "F d d d", 8, 3, "oF  24.00"},
        {'T', "I 41/amd", 4, 6, "tI  24.00"},
        {'A', "P -1", 2, 9.5f, "aP  19.00"},
        {'C', "", 4, 2, "c?   8.00"},
        {'C', "F m 3 m", 0, 2, "cF?      "},  // no Z in the QX cell: no atoms
    };
    for (const Case& c : cases) {
        TestRun t;
        structure(t, c.system, c.symbol, c.qxZ, c.atoms);
        pearsonCode(t.run);
        EXPECT_TRUE(t.report().empty()) << c.symbol;
        EXPECT_TRUE(t.ds.present('A'));
        EXPECT_EQ(t.ds.count('A'), 1);
        EXPECT_EQ(t.ds.typeCardText, cardA(c.columns, "PC00001", c.system)) << c.system << " " << c.symbol;
    }
}

TEST(PearsonCode, WorkedExamplesSetTheFields) {
    TestRun t;
    structure(t, 'C', "F m 3 m", 4, 2);
    pearsonCode(t.run);
    EXPECT_EQ(t.ds.pearsonLetters[1], 'c');
    EXPECT_EQ(t.ds.pearsonLetters[2], 'F');
    EXPECT_EQ(t.ds.pearsonAtoms, 8.0f);
    EXPECT_EQ(t.ds.chem.atomCount, 8.0f);  // now per cell

    TestRun r;
    structure(r, 'R', "R -3 m", 3, 5);
    pearsonCode(r.run);
    EXPECT_EQ(r.ds.pearsonLetters[1], 'h');
    EXPECT_EQ(r.ds.pearsonLetters[2], 'R');
    EXPECT_FLOAT_EQ(r.ds.pearsonAtoms, 5.0f);
}

TEST(PearsonCode, FlaggedCardIsCheckedNotReplaced) {
    struct Case {
        const char* letters;
        float punched;
        const char* punchedText;
        float atomsPerUnit;  // four units in the cell
        const char* line;    // "" none
    };
    const Case cases[] = {
        {"cP", 8, "   8.00", 2, " CALCULATED PEARSON CODE \"cF\"  INCONSISTENT with INPUT \"cP\""},
        {"cF", 16, "  16.00", 2, "  CALCULATED ATOMS   8.00 and INPUT ATOMS  16.00 DISAGREE"},
        {"cF", 8, "   8.00", 2.0125f, ""},  // 8.05 calculated
    };
    for (const Case& c : cases) {
        TestRun t;
        structure(t, 'C', "F m 3 m", 4, c.atomsPerUnit);
        flaggedCard(t, c.letters, c.punched, c.punchedText);
        const std::string before = t.ds.typeCardText;
        pearsonCode(t.run);
        EXPECT_EQ(t.ds.typeCardText, before);
        if (*c.line) {
            EXPECT_EQ(findings(t.report()), std::vector<std::string>{c.line});
            EXPECT_EQ(t.ds.warningCount, 1);
        } else {
            EXPECT_TRUE(t.report().empty());
        }
    }

    // A flagged card without atoms gets the calculated atoms; flag and the rest stay.
    TestRun u;
    structure(u, 'C', "F m 3 m", 4, 2);
    flaggedCard(u, "cF", 0, "?      ");
    pearsonCode(u.run);
    std::string expected = cardA("cF   8.00E", "PC00001", 'C');
    card::put(expected, 17, 9, "NaCl type");
    EXPECT_EQ(u.ds.typeCardText, expected);
    EXPECT_TRUE(u.report().empty());
}

TEST(PearsonCode, LimitsAndNoCell) {
    TestRun t;
    structure(t, 'C', "F m 3 m", 4, 2600);
    pearsonCode(t.run);
    EXPECT_EQ(findings(t.report()), std::vector<std::string>{" STRUCTURE CODE NOT DETERMINED.   10400.00 ATOMS"});
    EXPECT_FALSE(t.ds.present('A'));

    for (char system : {'X', ' '}) {
        TestRun u;
        structure(u, system, "P 1", 1, 2);
        pearsonCode(u.run);
        EXPECT_FALSE(u.ds.present('A'));
        EXPECT_EQ(u.ds.chem.atomCount, 2.0f);
    }
}

}  // namespace
}  // namespace telworn

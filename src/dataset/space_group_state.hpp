// Space-group values derived for the data set: numbers from the table, the symbol in the QX setting.
#pragma once

#include <cstdint>
#include <string>

namespace telworn {

struct SpaceGroupState {
    std::string spaceGroupNumber = std::string(4, ' ');    // number and setting letter
    char spaceGroupFlag = ' ';                             // "*" when found in the alternate table
    std::string qxSpaceGroupSymbol = std::string(8, ' ');  // symbol in the QX setting
    char qxSettingFlag = ' ';                              // card 4 column 9
    char qxSpaceGroupFlag = ' ';                           // "*" asks for the QX aspect step
    std::string qxSpaceGroupNumber = std::string(4, ' ');

    // Codes of the pattern analysis set from the crystal system (reflection_conditions.hpp).
    int32_t generationCode = 0;  // index range of the reflection generation, 1..8
    int32_t ITYP = 0;            // Laue-class code of the equivalence test and the refinement, 1..7
    int32_t np = 0;              // number of cell parameters the refinement varies, 1..6
    // The condition moduli came from a record of the extinction file (not from card H or the
    // lattice letter): a triple is then tested with its images in the Laue class.
    bool extinctionRecordUsed = false;
};

}  // namespace telworn

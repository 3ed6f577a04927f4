// Space-group values derived for the data set: numbers from the table, the symbol in the QX setting.
#pragma once

#include <string>

namespace telworn {

struct SpaceGroupState {
    std::string spaceGroupNumber = std::string(4, ' ');    // number and setting letter
    char spaceGroupFlag = ' ';                             // "*" when found in the alternate table
    std::string qxSpaceGroupSymbol = std::string(8, ' ');  // symbol in the QX setting
    char qxSettingFlag = ' ';                              // card 4 column 9
    char qxSpaceGroupFlag = ' ';                           // "*" asks for the QX aspect step
    std::string qxSpaceGroupNumber = std::string(4, ' ');
};

}  // namespace telworn

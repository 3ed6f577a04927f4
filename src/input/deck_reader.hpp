// The card deck reader: reads the cards of one data set into the data set record.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/run.hpp"

namespace telworn {

void readDeck(Run& run);
void resetDataSet(DataSet& ds);

}  // namespace telworn

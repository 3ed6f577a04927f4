#include "input/deck_reader.hpp"

namespace telworn {

void readDeck(Run&) {
}

void resetDataSet(DataSet& ds) {
    // The control parameters and the counters belong to the run, not to the deck.
    Control control = ds.control;
    int32_t warnings = ds.warningCount, errors = ds.errorCount;
    ds = DataSet{};
    ds.control = control;
    ds.warningCount = warnings;
    ds.errorCount = errors;
}

}  // namespace telworn

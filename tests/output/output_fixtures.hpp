// Small builders for the data sets of the output tests.
#pragma once

#include <string>

#include "dataset/card.hpp"
#include "dataset/data_set.hpp"

namespace telworn::testing {

// Appends an observed line.
inline void addLine(DataSet& ds, float d, int32_t intensity, char intensityFlag = ' ', int32_t h = 0,
                    int32_t k = 0, int32_t l = 0, char indexFlag = ' ', char lineFlag = ' ') {
    ObservedLine& o = ds.lines;
    const int n = ++o.lineCount;
    o.dSpacing[n] = d;
    o.intensity[n] = intensity;
    o.intensityFlag[n] = intensityFlag;
    o.hIndex[n] = h;
    o.kIndex[n] = k;
    o.lIndex[n] = l;
    o.indexFlag[n] = (h == 0 && k == 0 && l == 0) ? 'U' : indexFlag;
    o.lineFlag[n] = lineFlag;
}

// An 80-column card: `data` from column 1, the identifier in 72-78, the crystal system in 79
// and the type code in 80.
inline std::string cardImage(const std::string& data, const std::string& id, char system, char type) {
    std::string c = card::blank();
    card::put(c, 1, 71, data);
    card::put(c, 72, 7, id);
    card::put(c, 79, system);
    card::put(c, 80, type);
    return c;
}

// Stores a card of the data set in its slot, framed with the data set's identifier and system,
// and marks its type present.
inline void storeCard(DataSet& ds, std::string& slot, const std::string& data, char type) {
    slot = cardImage(data, ds.dataSetId, ds.crystalSystem, type);
    ds.mark(type);
}

// Puts `text` into columns first.. of an image.
inline void at(std::string& image, int first, const std::string& text) {
    card::put(image, first, static_cast<int>(text.size()), text);
}

}  // namespace telworn::testing

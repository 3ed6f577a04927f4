// The element table: atomic weight and four atomic-volume columns of every symbol a formula
// may hold, by row (rows 1-103 hydrogen to lawrencium by atomic number, then D, T, Ln, TR).
#pragma once

#include <string_view>

namespace telworn {

inline constexpr int kElementRows = 107;
// Rows looked up by symbol; "Ln" and "TR" (106, 107) stand for an unspecified lanthanoid and
// rare earth and are taken only by name.
inline constexpr int kElementRowsBySymbol = 105;
inline constexpr int kLanthanoidRow = 106;
inline constexpr int kRareEarthRow = 107;

// Which volume column the data set uses (see selectAtomicVolumes).
enum class VolumeColumn { VA, VB, VC, VD };

struct ElementRow {
    std::string_view symbol;  // two characters; a one-letter symbol is followed by a blank
    float weight;             // atomic weight
    float VA, VB, VC, VD;     // atomic volumes in cubic angstroms

    constexpr float volume(VolumeColumn column) const {
        switch (column) {
            case VolumeColumn::VA: return VA;
            case VolumeColumn::VB: return VB;
            case VolumeColumn::VC: return VC;
            case VolumeColumn::VD: return VD;
        }
        return 0;
    }
};

// Row 1..107 of the table.
const ElementRow& elementTable(int row);

// Row 1..105 whose symbol is `symbol` exactly (case-sensitive); 0 when there is none.
int elementRowOf(std::string_view symbol);

}  // namespace telworn

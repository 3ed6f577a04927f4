// The symbols a formula may hold: the 103 elements hydrogen to lawrencium, deuterium "D",
// tritium "T", "Ln" (a lanthanoid) and "TR" (a rare earth), in alphabetical order. The formula
// check accepts exactly these; the empirical formula is written in this order (or with C, H, D,
// T first for organic substances); the element and name check compares its symbols with them.
#pragma once

#include <iterator>
#include <string_view>

namespace telworn {

inline constexpr int kFormulaSymbolCount = 107;

// Two characters each, a one-letter symbol followed by a blank. "TR" is the only entry whose
// second letter is a capital.
inline constexpr std::string_view formulaSymbolList[] = {
    "Ac", "Ag", "Al", "Am", "Ar", "As", "At", "Au", "B ", "Ba", "Be", "Bi", "Bk", "Br", "C ", "Ca",
    "Cd", "Ce", "Cf", "Cl", "Cm", "Co", "Cr", "Cs", "Cu", "D ", "Dy", "Er", "Es", "Eu", "F ", "Fe",
    "Fm", "Fr", "Ga", "Gd", "Ge", "H ", "He", "Hf", "Hg", "Ho", "I ", "In", "Ir", "K ", "Kr", "La",
    "Li", "Ln", "Lr", "Lu", "Md", "Mg", "Mn", "Mo", "N ", "Na", "Nb", "Nd", "Ne", "Ni", "No", "Np",
    "O ", "Os", "P ", "Pa", "Pb", "Pd", "Pm", "Po", "Pr", "Pt", "Pu", "Ra", "Rb", "Re", "Rh", "Rn",
    "Ru", "S ", "Sb", "Sc", "Se", "Si", "Sm", "Sn", "Sr", "T ", "Ta", "Tb", "Tc", "Te", "Th", "Ti",
    "Tl", "Tm", "TR", "U ", "V ", "W ", "Xe", "Y ", "Yb", "Zn", "Zr",
};
static_assert(std::size(formulaSymbolList) == kFormulaSymbolCount);

// `symbol` (two characters) is in the list, compared exactly.
constexpr bool isFormulaSymbol(std::string_view symbol) {
    for (std::string_view s : formulaSymbolList)
        if (s == symbol) return true;
    return false;
}

}  // namespace telworn

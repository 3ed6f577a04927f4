// The names of a ZAM entry from what a CIF holds: a chemical name freed of CIF markup or formed
// from the formula, checked against the standard-name file as the evaluation checks it, and the
// mineral groups of a mineral from the standard mineral file.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace telworn::import {

// Element symbols with their counts, in the order the formula gives them.
using Composition = std::vector<std::pair<std::string, double>>;

// "Ca Mg O6 Si2", "Mg3Si4O10(OH)2", "Zr ( Si O4 )": the counts of a formula (groups multiplied
// out); empty when it is no formula of element symbols and counts.
Composition compositionOf(std::string_view formula);

// The count of an element in a composition, 0 when it has none.
double countOf(const Composition& composition, std::string_view symbol);

// The name of an element by atomic number, as the standard-name file spells it ("Aluminum",
// "Cesium", "Sulfur"); empty beyond 103.
std::string_view elementName(int atomicNumber);

// A CIF text value as plain text: tags such as <i> and <sup> removed, "\a"-style Greek letters
// spelt out ("alpha"), accents and the super- and subscript marks ^ and ~ dropped.
std::string withoutMarkup(std::string_view text);

// The words of a standard-name file (records "(20A1,1X,A1,1X,A1,2X,A2,1X,A2,1X,A2,1X,A2)"): each
// with its rarity flag and the element symbols it implies.
class StandardNames {
public:
    explicit StandardNames(std::string_view file);
    bool empty() const { return words_.empty(); }
    // What the evaluation's name and element checks would find wrong with the ZAM name `name`
    // for the formula `composition`; empty when they pass.
    std::string problem(const std::string& name, const Composition& composition) const;

private:
    struct Word {
        char rarity;
        std::vector<std::string> symbols;
    };
    std::map<std::string, Word> words_;
};

// A compositional name formed from the counts by the naming rules the standard-name file
// supports: the cations by element name in alphabetical order, then the anion words (the oxoanion
// of carbon, silicon, phosphorus, sulfur ... when the formula has oxygen and another cation,
// hydroxide or hydrate for hydrogen with oxygen, the -ide of the others): "Magnesium Iodide",
// "Cesium Tin Chloride", "Sodium Aluminum Silicate". `hydrate` asks for "Hydrate" rather than
// "Hydroxide" (the formula writes its water as H2O).
std::string nameFromComposition(const Composition& composition, bool hydrate);

// Card 5 columns 25-52 for a mineral: the group, and the subgroup where the group is divided, whose
// name in the standard mineral file `file` is the mineral's ("Calcite" mCAL, "Magnetite" mSPI
// sMAG, "Analcime" mZEO sANA); empty when the file names no group for it.
std::string mineralGroupFields(const std::string& mineral, std::string_view file);

}  // namespace telworn::import

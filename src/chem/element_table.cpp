#include "chem/element_table.hpp"

#include <iterator>
#include <stdexcept>
#include <string>

namespace telworn {

namespace {

// Atomic weights and atomic volumes (cubic angstroms) in four columns; each value is the
// shortest decimal that gives the stored single-precision value. D and T have the volumes of
// hydrogen in VA to VC; Ln and TR carry the weight and volumes of gadolinium (row 64).
constexpr ElementRow kRows[] = {
    // {symbol, weight, VA, VB, VC, VD}
    /*   1 */ {"H ", 1.0079f, 5.4f, 6.7f, 5.5f, 18.6f},  // hydrogen
    /*   2 */ {"He", 4.0026f, 10.0f, 10.0f, 10.0f, 19.1f},  // helium
    /*   3 */ {"Li", 6.941f, 18.0f, 6.5f, 14.5f, 21.6f},  // lithium
    /*   4 */ {"Be", 9.01218f, 24.5f, 11.0f, 8.0f, 8.1f},  // beryllium
    /*   5 */ {"B ", 10.81f, 13.0f, 10.5f, 7.0f, 7.6f},  // boron
    /*   6 */ {"C ", 12.011f, 13.94f, 22.0f, 6.5f, 8.9f},  // carbon
    /*   7 */ {"N ", 14.0067f, 11.0f, 12.0f, 5.5f, 22.7f},  // nitrogen
    /*   8 */ {"O ", 15.9994f, 10.0f, 10.0f, 6.0f, 18.9f},  // oxygen
    /*   9 */ {"F ", 18.998403f, 11.5f, 11.5f, 10.0f, 18.5f},  // fluorine
    /*  10 */ {"Ne", 20.179f, 20.0f, 22.0f, 20.0f, 22.2f},  // neon
    /*  11 */ {"Na", 22.98977f, 18.0f, 16.5f, 32.5f, 39.5f},  // sodium
    /*  12 */ {"Mg", 24.305f, 38.0f, 5.0f, 23.0f, 23.2f},  // magnesium
    /*  13 */ {"Al", 26.98154f, 34.5f, 13.0f, 16.0f, 16.6f},  // aluminum
    /*  14 */ {"Si", 28.0855f, 39.0f, 20.5f, 16.0f, 20.0f},  // silicon
    /*  15 */ {"P ", 30.97376f, 30.0f, 19.5f, 16.5f, 20.4f},  // phosphorus
    /*  16 */ {"S ", 32.06f, 26.0f, 24.5f, 20.5f, 25.8f},  // sulfur
    /*  17 */ {"Cl", 35.453f, 25.0f, 28.5f, 20.0f, 28.9f},  // chlorine
    /*  18 */ {"Ar", 39.948f, 30.0f, 30.0f, 30.0f, 37.4f},  // argon
    /*  19 */ {"K ", 39.0983f, 31.0f, 27.0f, 45.0f, 76.3f},  // potassium
    /*  20 */ {"Ca", 40.08f, 41.0f, 18.0f, 30.0f, 43.5f},  // calcium
    /*  21 */ {"Sc", 44.9559f, 21.0f, 12.0f, 20.5f, 25.0f},  // scandium
    /*  22 */ {"Ti", 47.9f, 25.5f, 11.0f, 14.5f, 17.7f},  // titanium
    /*  23 */ {"V ", 50.9415f, 39.0f, 17.5f, 12.0f, 14.0f},  // vanadium
    /*  24 */ {"Cr", 51.996f, 34.0f, 17.0f, 11.0f, 12.0f},  // chromium
    /*  25 */ {"Mn", 54.938f, 31.5f, 11.0f, 12.0f, 12.4f},  // manganese
    /*  26 */ {"Fe", 55.847f, 29.0f, 11.5f, 11.0f, 11.8f},  // iron
    /*  27 */ {"Co", 58.9332f, 27.0f, 8.0f, 10.0f, 11.1f},  // cobalt
    /*  28 */ {"Ni", 58.7f, 26.5f, 5.5f, 10.0f, 10.9f},  // nickel
    /*  29 */ {"Cu", 63.546f, 24.0f, 9.0f, 10.5f, 11.8f},  // copper
    /*  30 */ {"Zn", 65.38f, 35.0f, 11.5f, 15.0f, 15.2f},  // zinc
    /*  31 */ {"Ga", 69.72f, 39.0f, 11.5f, 17.0f, 19.6f},  // gallium
    /*  32 */ {"Ge", 72.59f, 39.0f, 16.0f, 18.5f, 22.6f},  // germanium
    /*  33 */ {"As", 74.9216f, 36.5f, 21.5f, 23.0f, 21.5f},  // arsenic
    /*  34 */ {"Se", 78.96f, 28.5f, 31.0f, 25.5f, 27.2f},  // selenium
    /*  35 */ {"Br", 79.904f, 30.5f, 34.0f, 30.0f, 32.9f},  // bromine
    /*  36 */ {"Kr", 83.8f, 40.0f, 40.0f, 40.0f, 46.4f},  // krypton
    /*  37 */ {"Rb", 85.4678f, 39.0f, 36.0f, 47.0f, 92.6f},  // rubidium
    /*  38 */ {"Sr", 87.62f, 39.0f, 23.5f, 44.0f, 56.4f},  // strontium
    /*  39 */ {"Y ", 88.9059f, 37.0f, 14.5f, 28.0f, 33.0f},  // yttrium
    /*  40 */ {"Zr", 91.22f, 40.0f, 19.0f, 22.0f, 23.3f},  // zirconium
    /*  41 */ {"Nb", 92.9064f, 35.5f, 23.5f, 15.0f, 18.1f},  // niobium
    /*  42 */ {"Mo", 95.94f, 37.0f, 25.0f, 13.0f, 15.6f},  // molybdenum
    /*  43 */ {"Tc", 98.0f, 37.0f, 34.0f, 16.0f, 14.3f},  // technetium
    /*  44 */ {"Ru", 101.07f, 43.0f, 13.0f, 14.0f, 13.6f},  // ruthenium
    /*  45 */ {"Rh", 102.9055f, 39.0f, 16.5f, 13.0f, 13.8f},  // rhodium
    /*  46 */ {"Pd", 106.4f, 34.5f, 13.5f, 13.0f, 14.7f},  // palladium
    /*  47 */ {"Ag", 107.868f, 29.5f, 20.0f, 19.0f, 17.1f},  // silver
    /*  48 */ {"Cd", 112.41f, 35.0f, 15.5f, 22.5f, 21.6f},  // cadmium
    /*  49 */ {"In", 114.82f, 64.0f, 24.5f, 24.0f, 26.2f},  // indium
    /*  50 */ {"Sn", 118.69f, 49.0f, 21.5f, 30.0f, 27.0f},  // tin
    /*  51 */ {"Sb", 121.75f, 46.0f, 24.5f, 29.0f, 30.2f},  // antimony
    /*  52 */ {"Te", 127.6f, 48.0f, 25.5f, 34.5f, 34.0f},  // tellurium
    /*  53 */ {"I ", 126.9045f, 44.0f, 51.0f, 40.0f, 42.7f},  // iodine
    /*  54 */ {"Xe", 131.3f, 50.0f, 53.5f, 50.0f, 59.6f},  // xenon
    /*  55 */ {"Cs", 132.9054f, 53.0f, 47.0f, 58.0f, 113.0f},  // cesium
    /*  56 */ {"Ba", 137.33f, 41.0f, 29.5f, 49.0f, 63.4f},  // barium
    /*  57 */ {"La", 138.9055f, 65.0f, 23.0f, 34.5f, 37.4f},  // lanthanum
    /*  58 */ {"Ce", 140.12f, 60.0f, 17.5f, 32.0f, 34.4f},  // cerium
    /*  59 */ {"Pr", 140.9077f, 60.0f, 19.0f, 31.0f, 34.6f},  // praseodymium
    /*  60 */ {"Nd", 144.24f, 60.0f, 19.5f, 30.0f, 34.2f},  // neodymium
    /*  61 */ {"Pm", 145.0f, 55.0f, 19.0f, 30.0f, 35.0f},  // promethium
    /*  62 */ {"Sm", 150.4f, 55.0f, 18.5f, 29.0f, 33.2f},  // samarium
    /*  63 */ {"Eu", 151.96f, 55.0f, 20.5f, 32.5f, 48.1f},  // europium
    /*  64 */ {"Gd", 157.25f, 50.0f, 18.5f, 29.0f, 33.1f},  // gadolinium
    /*  65 */ {"Tb", 158.9254f, 50.0f, 17.0f, 28.5f, 36.9f},  // terbium
    /*  66 */ {"Dy", 162.5f, 50.0f, 16.0f, 27.0f, 31.6f},  // dysprosium
    /*  67 */ {"Ho", 164.9304f, 50.0f, 16.5f, 26.5f, 35.9f},  // holmium
    /*  68 */ {"Er", 167.26f, 50.0f, 15.0f, 26.0f, 30.6f},  // erbium
    /*  69 */ {"Tm", 168.9342f, 45.0f, 15.5f, 25.5f, 34.8f},  // thulium
    /*  70 */ {"Yb", 173.04f, 45.0f, 15.5f, 27.5f, 41.3f},  // ytterbium
    /*  71 */ {"Lu", 174.967f, 45.0f, 14.0f, 25.0f, 29.5f},  // lutetium
    /*  72 */ {"Hf", 178.49f, 45.0f, 18.5f, 22.5f, 22.3f},  // hafnium
    /*  73 */ {"Ta", 180.9479f, 43.0f, 18.5f, 15.5f, 18.1f},  // tantalum
    /*  74 */ {"W ", 183.85f, 46.0f, 25.5f, 15.0f, 15.9f},  // tungsten
    /*  75 */ {"Re", 186.207f, 51.0f, 10.0f, 11.0f, 14.7f},  // rhenium
    /*  76 */ {"Os", 190.2f, 43.0f, 26.0f, 13.0f, 14.0f},  // osmium
    /*  77 */ {"Ir", 192.22f, 29.5f, 10.0f, 14.0f, 14.1f},  // iridium
    /*  78 */ {"Pt", 195.09f, 42.0f, 12.5f, 15.0f, 15.1f},  // platinum
    /*  79 */ {"Au", 196.9665f, 31.0f, 22.0f, 15.0f, 17.0f},  // gold
    /*  80 */ {"Hg", 200.59f, 38.0f, 23.0f, 21.5f, 23.4f},  // mercury
    /*  81 */ {"Tl", 204.37f, 58.0f, 32.0f, 32.5f, 28.6f},  // thallium
    /*  82 */ {"Pb", 207.2f, 43.0f, 25.5f, 31.0f, 30.3f},  // lead
    /*  83 */ {"Bi", 208.9804f, 49.0f, 20.5f, 34.0f, 35.4f},  // bismuth
    /*  84 */ {"Po", 209.0f, 50.0f, 30.0f, 30.0f, 37.0f},  // polonium
    /*  85 */ {"At", 210.0f, 55.0f, 60.0f, 50.0f, 60.0f},  // astatine
    /*  86 */ {"Rn", 222.0f, 60.0f, 60.0f, 60.0f, 65.0f},  // radon
    /*  87 */ {"Fr", 223.0f, 70.0f, 60.0f, 70.0f, 125.0f},  // francium
    /*  88 */ {"Ra", 226.0254f, 60.0f, 39.0f, 54.0f, 70.0f},  // radium
    /*  89 */ {"Ac", 227.0278f, 75.0f, 40.0f, 50.0f, 37.5f},  // actinium
    /*  90 */ {"Th", 232.0381f, 85.0f, 24.0f, 30.5f, 32.9f},  // thorium
    /*  91 */ {"Pa", 231.0359f, 80.0f, 22.0f, 26.0f, 25.1f},  // protactinium
    /*  92 */ {"U ", 238.029f, 61.0f, 28.5f, 24.0f, 20.8f},  // uranium
    /*  93 */ {"Np", 237.0482f, 70.0f, 19.0f, 25.0f, 19.9f},  // neptunium
    /*  94 */ {"Pu", 244.0f, 70.0f, 16.0f, 27.0f, 20.0f},  // plutonium
    /*  95 */ {"Am", 243.0f, 70.0f, 20.0f, 26.5f, 29.3f},  // americium
    /*  96 */ {"Cm", 247.0f, 70.0f, 20.0f, 24.0f, 35.0f},  // curium
    /*  97 */ {"Bk", 247.0f, 70.0f, 20.0f, 25.0f, 35.0f},  // berkelium
    /*  98 */ {"Cf", 251.0f, 70.0f, 20.0f, 25.0f, 35.0f},  // californium
    /*  99 */ {"Es", 252.0f, 70.0f, 20.0f, 25.0f, 35.0f},  // einsteinium
    /* 100 */ {"Fm", 257.0f, 70.0f, 20.0f, 25.0f, 35.0f},  // fermium
    /* 101 */ {"Md", 258.0f, 70.0f, 20.0f, 25.0f, 35.0f},  // mendelevium
    /* 102 */ {"No", 259.0f, 70.0f, 20.0f, 25.0f, 35.0f},  // nobelium
    /* 103 */ {"Lr", 260.0f, 70.0f, 20.0f, 25.0f, 35.0f},  // lawrencium
    /* 104 */ {"D ", 2.0f, 5.4f, 6.7f, 5.5f, 16.2f},  // deuterium
    /* 105 */ {"T ", 3.0f, 5.4f, 6.7f, 5.5f, 15.5f},  // tritium
    /* 106 */ {"Ln", 157.25f, 50.0f, 18.5f, 29.0f, 33.1f},  // lanthanoid, any
    /* 107 */ {"TR", 157.25f, 50.0f, 18.5f, 29.0f, 33.1f},  // rare earth, any
};
static_assert(std::size(kRows) == kElementRows);

constexpr bool sameRow(const ElementRow& x, const ElementRow& y) {
    return x.weight == y.weight && x.VA == y.VA && x.VB == y.VB && x.VC == y.VC && x.VD == y.VD;
}
static_assert(kRows[63].symbol == "Gd" && sameRow(kRows[kLanthanoidRow - 1], kRows[63]) &&
              sameRow(kRows[kRareEarthRow - 1], kRows[63]));
static_assert(kRows[kLanthanoidRow - 1].symbol == "Ln" && kRows[kRareEarthRow - 1].symbol == "TR");
static_assert(kRows[102].symbol == "Lr" && kRows[103].symbol == "D " && kRows[104].symbol == "T ");

}  // namespace

const ElementRow& elementTable(int row) {
    if (row < 1 || row > kElementRows)
        throw std::out_of_range("element table row " + std::to_string(row));
    return kRows[row - 1];
}

int elementRowOf(std::string_view symbol) {
    for (int r = 1; r <= kElementRowsBySymbol; ++r)
        if (kRows[r - 1].symbol == symbol) return r;
    return 0;
}

}  // namespace telworn

"""Independent values for the chemistry tests, from periodictable (atomic weights, formula
parsing) and gemmi (cell volumes). Run with the system python: /usr/bin/python3 chem_oracle.py.

  elements                      number, symbol, periodictable's weight and the weight of the
                                program's edition for elements 1-103
  formula F...                  per formula: mass in the program's edition, then symbol=count pairs
  density F Z a b c al be ga    cell volume and density mass * Z / (V * N_A) in g/cm3

The program's element table holds the standard atomic weights of an older edition. Where the
standard weight has changed since, periodictable (which follows the current IUPAC values) gives
another number; those elements are listed here with the older value as that edition prints it,
so that every other element can be compared with periodictable to half a unit of its last
printed digit. Source of the older values: IUPAC Commission on Atomic Weights and Isotopic
Abundances, "Atomic Weights of the Elements 1979", Pure Appl. Chem. 52, 2349-2384 (1980);
for elements without a stable isotope that table gives the relative atomic mass of one
long-lived isotope (Ra-226, Ac-227, Np-237) and the later tables a mass number (Lr 260 was the
longest-lived isotope known then, 262 now).
"""
import sys

import gemmi
import periodictable
from periodictable import constants

EDITION_CHANGES = {
    # symbol: weight as the older edition prints it (periodictable's value in the comment)
    "Ne": "20.179",    # 20.1797
    "Ti": "47.90",     # 47.867
    "Fe": "55.847",    # 55.845
    "Zn": "65.38",     # 65.409
    "Ge": "72.59",     # 72.64
    "Sn": "118.69",    # 118.71
    "Sb": "121.75",    # 121.76
    "Tb": "158.9254",  # 158.92534
    "Ho": "164.9304",  # 164.93032
    "W": "183.85",     # 183.84
    "Pt": "195.09",    # 195.078
    "Tl": "204.37",    # 204.3833
    "Ra": "226.0254",  # 226
    "Ac": "227.0278",  # 227
    "Np": "237.0482",  # 237
    "Lr": "260",       # 262
}


def edition_weight(element):
    return float(EDITION_CHANGES.get(element.symbol, element.mass))


def edition_mass(formula):
    return sum(count * edition_weight(el) for el, count in formula.atoms.items())


def formula_line(text):
    f = periodictable.formula(text)
    atoms = " ".join(f"{el.symbol}={count!r}" for el, count in f.atoms.items())
    return f"{edition_mass(f)!r} {atoms}"


def main(argv):
    command = argv[1]
    if command == "elements":
        for el in periodictable.elements:
            if 1 <= el.number <= 103:
                print(el.number, el.symbol, repr(el.mass), EDITION_CHANGES.get(el.symbol, "-"))
    elif command == "formula":
        for text in argv[2:]:
            print(formula_line(text))
    elif command == "density":
        f = periodictable.formula(argv[2])
        z = float(argv[3])
        cell = gemmi.UnitCell(*(float(x) for x in argv[4:10]))
        # 1 cubic angstrom is 1e-24 cm3.
        rho = edition_mass(f) * z / (cell.volume * 1e-24 * constants.avogadro_number)
        print(repr(cell.volume), repr(rho))
    else:
        raise SystemExit(f"unknown command {command}")


if __name__ == "__main__":
    main(sys.argv)

"""Independent values for the chemistry tests, from periodictable (atomic weights, formula
parsing) and gemmi (cell volumes). Run with the system python: /usr/bin/python3 chem_oracle.py.

  elements                      number, symbol and atomic weight of elements 1-103
  formula F...                  per formula: mass, then symbol=count pairs
  density F Z a b c al be ga    cell volume and density mass * Z / (V * N_A) in g/cm3
"""
import sys

import gemmi
import periodictable
from periodictable import constants


def formula_line(text):
    f = periodictable.formula(text)
    atoms = " ".join(f"{el.symbol}={count!r}" for el, count in f.atoms.items())
    return f"{f.mass!r} {atoms}"


def main(argv):
    command = argv[1]
    if command == "elements":
        for el in periodictable.elements:
            if 1 <= el.number <= 103:
                print(el.number, el.symbol, repr(el.mass))
    elif command == "formula":
        for text in argv[2:]:
            print(formula_line(text))
    elif command == "density":
        f = periodictable.formula(argv[2])
        z = float(argv[3])
        cell = gemmi.UnitCell(*(float(x) for x in argv[4:10]))
        # 1 cubic angstrom is 1e-24 cm3.
        rho = f.mass * z / (cell.volume * 1e-24 * constants.avogadro_number)
        print(repr(cell.volume), repr(rho))
    else:
        raise SystemExit(f"unknown command {command}")


if __name__ == "__main__":
    main(sys.argv)

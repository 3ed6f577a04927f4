"""Lattice symmetry of punched cells by cctbx, for the lattice symmetry check. Run by the cell
tests with /usr/bin/python3; a missing library is a failure.

  test_lattice_symmetry_oracle.py FILE

FILE has one case per line: "system|letter|a b c alpha beta gamma|lattice", the cell as punched
(conventional, with the centering letter of the space-group symbol; rhombohedral with c given is
on hexagonal axes) and the Bravais lattice symbol the check found ("MC", "OA", "RH", ...). The
library's lattice symmetry of the primitive cell is taken with two angular tolerances; a cell
whose answer depends on the tolerance is too near a boundary to judge and is counted apart.
Prints one line per disagreement; exit 1 when there is any.
"""
import sys

from cctbx import crystal, sgtbx, uctbx
from cctbx.sgtbx import bravais_types, lattice_symmetry

# The check's symbols as Bravais lattice types: "MA" and "MI" are other cells of mC, "OA" and
# "OB" of oC.
BRAVAIS = {
    "AP": "aP", "MP": "mP", "MC": "mC", "MA": "mC", "MI": "mC", "OP": "oP", "OC": "oC", "OA": "oC",
    "OB": "oC", "OI": "oI", "OF": "oF", "TP": "tP", "TI": "tI", "HP": "hP", "RH": "hR", "CP": "cP",
    "CI": "cI", "CF": "cF",
}
TIGHT_DEG, LOOSE_DEG = 0.05, 1.0


def library_lattice(system, letter, params, delta):
    hall = {"P": "P 1", "A": "A 1", "B": "B 1", "C": "C 1", "I": "I 1", "F": "F 1", "R": "R 1"}[letter]
    if letter == "R" and not (system == "R" and params[2] != params[0]):
        hall = "P 1"  # rhombohedral axes: the cell is primitive
    cs = crystal.symmetry(unit_cell=uctbx.unit_cell(params), space_group=sgtbx.space_group(hall),
                          assert_is_compatible_unit_cell=False)
    reduced = cs.primitive_setting().unit_cell().minimum_cell()
    group = lattice_symmetry.group(reduced, max_delta=delta)
    return str(bravais_types.bravais_lattice(number=sgtbx.space_group_info(group=group).type().number()))


def main():
    faults, near, counts = [], 0, {}
    for line in open(sys.argv[1]):
        system, letter, cell, found = line.rstrip("\n").split("|")
        params = [float(x) for x in cell.split()]
        tight = library_lattice(system, letter, params, TIGHT_DEG)
        loose = library_lattice(system, letter, params, LOOSE_DEG)
        if tight != loose:
            near += 1
            continue
        counts[tight] = counts.get(tight, 0) + 1
        if BRAVAIS.get(found) != tight:
            faults.append("%s %s %s: the check gives %s, the library %s" % (system, letter, cell, found, tight))
    for f in faults:
        print(f)
    print("lattices judged: %s; near a boundary: %d" % (" ".join("%s %d" % kv for kv in sorted(counts.items())), near))
    print("%d disagreement(s)" % len(faults))
    return 1 if faults or len(counts) < 14 else 0


if __name__ == "__main__":
    sys.exit(main())

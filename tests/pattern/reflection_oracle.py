#!/usr/bin/python3
"""Checks calculated patterns against cctbx.

Input file: blocks of
  case <name>|<cctbx symbol>|a b c alpha beta gamma|dmin|<generated or merged>
  <h> <k> <l> <d>            one line per entry of the calculated pattern
Every entry must be allowed in the group (sgtbx is_sys_absent), its d must be the cell's d of the
triple, and the index classes of the pattern must be those of cctbx's complete set of allowed
reflections with d >= dmin (miller.build_set), apart from d within 1e-4 A of
dmin. For the pattern as generated (before equal-d entries are merged) a class is a triple up to
the holohedry of the crystal family, over whose asymmetric range the generation runs (it may list
a class more than once; the merge removes the repeats): a class it drops is missed even when
another class has the same d (300 and 221 of a cubic cell). For the merged pattern a class is the set of triples with the same d in every cell
of the crystal family (equal quadratic forms: 300 and 221 of a cubic cell), listed once.
Exit status 1 with the differences listed when anything disagrees.
"""
import sys

from cctbx import crystal, miller, sgtbx, uctbx
from cctbx.array_family import flex

D_TOL = 2e-5   # angstroms: single-precision d of the program against cctbx's double
EDGE = 1e-4    # entries this close to dmin may fall on either side in single precision


def family_classes(uc, group, cell):
    """The asymmetric-unit representative of a triple under the holohedry of the group's crystal
    family in the axes of the cell (6/mmm for every trigonal group on hexagonal axes, -3m on
    rhombohedral axes, 2/m about the axis whose angle is not 90 degrees)."""
    system = group.crystal_system()
    if system in ("Trigonal", "Hexagonal"):
        hall = "-P 6 2" if abs(cell[5] - 120) < 1e-6 else "-P 3* 2"
    elif system == "Monoclinic":
        hall = ("-P 2" + "xy "[[j for j in range(3) if abs(cell[3 + j] - 90) > 1e-6][0]]).strip()
    else:
        hall = {"Cubic": "-P 4 2 3", "Tetragonal": "-P 4 2", "Orthorhombic": "-P 2 2", "Triclinic": "-P 1"}[system]
    holohedry = crystal.symmetry(unit_cell=uc, space_group=sgtbx.space_group(hall))

    def representative(h, k, l):
        ms = miller.set(holohedry, flex.miller_index([(h, k, l)]), anomalous_flag=False).map_to_asu()
        return tuple(ms.indices()[0])
    return representative


def invariants(group, cell):
    """The quadratic index forms whose coefficients are the free parameters of 1/d^2 for the
    cells of the group's crystal family: two triples with equal forms have the same d in every
    such cell (300 and 221 in a cubic one), and a powder pattern lists them as one line."""
    system = group.crystal_system()
    if system == "Cubic":
        return lambda h, k, l: (h * h + k * k + l * l,)
    if system == "Tetragonal":
        return lambda h, k, l: (h * h + k * k, l * l)
    if system in ("Trigonal", "Hexagonal"):
        if abs(cell[5] - 120) > 1e-6:  # rhombohedral axes
            return lambda h, k, l: (h * h + k * k + l * l, h * k + h * l + k * l)
        return lambda h, k, l: (h * h + h * k + k * k, l * l)
    if system == "Orthorhombic":
        return lambda h, k, l: (h * h, k * k, l * l)
    if system == "Monoclinic":
        # The angle that is not 90 degrees is the unique axis's; the product of the other two
        # indices carries it.
        i = [j for j in range(3) if abs(cell[3 + j] - 90) > 1e-6][0]
        return lambda h, k, l: (h * h, k * k, l * l, (h, k, l)[(i + 1) % 3] * (h, k, l)[(i + 2) % 3])
    return lambda h, k, l: (h * h, k * k, l * l, h * k, h * l, k * l)


def classes(form, indices):
    return {form(*hkl) for hkl in indices}


def check(name, symbol, cell, dmin, mode, entries, problems):
    info = sgtbx.space_group_info(symbol)
    uc = uctbx.unit_cell(cell)
    group = info.group()
    for h, k, l, d in entries:
        if group.is_sys_absent((h, k, l)):
            problems.append(f"{name}: ({h} {k} {l}) is systematically absent")
        dc = uc.d((h, k, l))
        if abs(dc - d) > D_TOL:
            problems.append(f"{name}: ({h} {k} {l}) d {d} but cctbx {dc:.6f}")
    ms = miller.build_set(crystal.symmetry(unit_cell=uc, space_group_info=info), anomalous_flag=False, d_min=dmin)
    ms = ms.remove_systematic_absences()
    form = family_classes(uc, group, cell) if mode == "generated" else invariants(group, cell)
    allowed = [h for h, d in zip(ms.indices(), ms.d_spacings().data()) if d >= dmin + EDGE]
    listed = [(h, k, l) for h, k, l, d in entries if d >= dmin + EDGE]
    example = {form(*hkl): hkl for hkl in allowed + listed}
    oracle, ours = classes(form, allowed), classes(form, listed)
    for c in sorted(oracle - ours):
        problems.append(f"{name}: cctbx has the class of {example[c]} (d {uc.d(example[c]):.5f}) that the pattern lacks")
    for c in sorted(ours - oracle):
        problems.append(f"{name}: the pattern has the class of {example[c]} (d {uc.d(example[c]):.5f}) that cctbx lacks")
    if mode == "merged" and len(listed) != len(ours):
        problems.append(f"{name}: {len(listed) - len(ours)} entries of the pattern repeat a class")
    if not entries:
        problems.append(f"{name}: empty pattern")


def main():
    problems = []
    block = None
    for line in open(sys.argv[1]):
        line = line.rstrip("\n")
        if line.startswith("case "):
            if block:
                check(*block, problems)
            name, symbol, cell, dmin, mode = line[5:].split("|")
            block = [name + " (" + mode + ")", symbol, tuple(float(x) for x in cell.split()), float(dmin), mode, []]
        elif line.strip():
            h, k, l, d = line.split()
            block[5].append((int(h), int(k), int(l), float(d)))
    if block:
        check(*block, problems)
    print("\n".join(problems))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()

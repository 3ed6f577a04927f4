#!/usr/bin/python3
"""Checks calculated patterns against cctbx.

Input file: blocks of
  case <name>|<cctbx symbol>|a b c alpha beta gamma|dmin
  <h> <k> <l> <d>            one line per entry of the calculated pattern
Every entry must be allowed in the group (sgtbx is_sys_absent), its d must be the cell's d of the
triple, and the distinct d-spacings of the pattern must be those of cctbx's complete set of
allowed reflections with d >= dmin (miller.build_set), apart from d within 1e-4 A of dmin.
Exit status 1 with the differences listed when anything disagrees.
"""
import sys

from cctbx import crystal, miller, sgtbx, uctbx

D_TOL = 2e-5   # angstroms: single-precision d of the program against cctbx's double
EDGE = 1e-4    # entries this close to dmin may fall on either side in single precision


def check(name, symbol, cell, dmin, entries, problems):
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
    oracle = sorted(set(round(x, 5) for x in ms.d_spacings().data() if x >= dmin + EDGE))
    ours = sorted(set(round(e[3], 5) for e in entries if e[3] >= dmin + EDGE))
    for d in oracle:
        if not any(abs(d - x) <= D_TOL for x in ours):
            problems.append(f"{name}: cctbx has d {d} that the pattern lacks")
    for d in ours:
        if not any(abs(d - x) <= D_TOL for x in oracle):
            problems.append(f"{name}: the pattern has d {d} that cctbx lacks")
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
            name, symbol, cell, dmin = line[5:].split("|")
            block = [name, symbol, tuple(float(x) for x in cell.split()), float(dmin), []]
        elif line.strip():
            h, k, l, d = line.split()
            block[4].append((int(h), int(k), int(l), float(d)))
    if block:
        check(*block, problems)
    print("\n".join(problems))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Writes data/extinction.dat, the space-group extinction file, from the reflection conditions
that cctbx (sgtbx) gives for each space group and setting of the built-in space-group table.

Run with /usr/bin/python3 (python3-cctbx):  tools/make_extinction_file.py [output]
Without an argument the file is written to standard output.

One record per distinct number field of the main part of the table (src/spacegroup/
space_group_rows.cpp), in table order, laid out for the read layout "(20X,27I1,29X,A4)":

  columns  1-8   the table symbol (not read by the program)
  columns 21-47  the 27 moduli, one digit per condition type
  columns 77-80  the number field as the table holds it ("  5A", " 14 ", "225 ")

Each rhombohedral group is followed by a record of its setting on rhombohedral axes (cctbx's
":R" setting), whose number field carries the setting letter "R" ("166R"); the table gives no
number that letter, and the program looks such a record up for a cell on rhombohedral axes.

The modulus of a condition type is found empirically: for n = 6, 4, 3, 2 in turn, the type holds
with modulus n when every index triple of its zone (|h|, |k|, |l| <= RANGE) whose condition forms
are not all multiples of n is systematically absent in cctbx's group of that setting; the first n
that holds is written, 0 when none does. Every condition written therefore only removes triples
that the group really extinguishes. The conditions hold all of the group's absences only when a
triple is tested together with its images under the lowest Laue class of the crystal family, as
the program tests a record (data/extinction.md, "What a record means").
"""
import re
import sys
from pathlib import Path

from cctbx import sgtbx

ROOT = Path(__file__).resolve().parent.parent
ROWS = ROOT / "src" / "spacegroup" / "space_group_rows.cpp"
RANGE = 8

# The 27 condition types: (zone forms that must vanish, condition forms), each form a function of
# (h, k, l). Types 1-6 are integral conditions.
TYPES = [
    ((), (lambda h, k, l: h + k,)),                                    # 1  HKL H+K
    ((), (lambda h, k, l: h + l,)),                                    # 2  HKL H+L
    ((), (lambda h, k, l: k + l,)),                                    # 3  HKL K+L
    ((), (lambda h, k, l: h + k, lambda h, k, l: h + l, lambda h, k, l: k + l)),  # 4 HKL F
    ((), (lambda h, k, l: h + k + l,)),                                # 5  HKL H+K+L
    ((), (lambda h, k, l: -h + k + l,)),                               # 6  HKL -H+K+L
    ((lambda h, k, l: h - k,), (lambda h, k, l: h,)),                  # 7  HHL H
    ((lambda h, k, l: h - k,), (lambda h, k, l: l,)),                  # 8  HHL L
    ((lambda h, k, l: h - k,), (lambda h, k, l: h + l,)),              # 9  HHL H+L
    ((lambda h, k, l: h - k,), (lambda h, k, l: 2 * h + l,)),          # 10 HHL 2H+L
    ((lambda h, k, l: h,), (lambda h, k, l: k,)),                      # 11 0KL K
    ((lambda h, k, l: h,), (lambda h, k, l: l,)),                      # 12 0KL L
    ((lambda h, k, l: h,), (lambda h, k, l: k + l,)),                  # 13 0KL K+L
    ((lambda h, k, l: k,), (lambda h, k, l: h,)),                      # 14 H0L H
    ((lambda h, k, l: k,), (lambda h, k, l: l,)),                      # 15 H0L L
    ((lambda h, k, l: k,), (lambda h, k, l: h + l,)),                  # 16 H0L H+L
    ((lambda h, k, l: l,), (lambda h, k, l: h,)),                      # 17 HK0 H
    ((lambda h, k, l: l,), (lambda h, k, l: k,)),                      # 18 HK0 K
    ((lambda h, k, l: l,), (lambda h, k, l: h + k,)),                  # 19 HK0 H+K
    ((lambda h, k, l: h - k, lambda h, k, l: l), (lambda h, k, l: h,)),  # 20 HH0 H
    ((lambda h, k, l: k, lambda h, k, l: l), (lambda h, k, l: h,)),    # 21 H00 H
    ((lambda h, k, l: h, lambda h, k, l: l), (lambda h, k, l: k,)),    # 22 0K0 K
    ((lambda h, k, l: h, lambda h, k, l: k), (lambda h, k, l: l,)),    # 23 00L L
    ((lambda h, k, l: k - l,), (lambda h, k, l: h,)),                  # 24 HLL H
    ((lambda h, k, l: k - l,), (lambda h, k, l: l,)),                  # 25 HLL L
    ((lambda h, k, l: k - l,), (lambda h, k, l: h + l,)),              # 26 HLL H+L
    ((lambda h, k, l: k - l,), (lambda h, k, l: h + 2 * l,)),          # 27 HLL H+2L
]
assert len(TYPES) == 27


def table_rows():
    """(symbol, number field, section) of every row of the main part, in order."""
    text = ROWS.read_text()
    main = text[text.index("kMainRows[]"):]
    main = main[:main.index("};")]
    section = ""
    rows = []
    for line in main.splitlines():
        m = re.match(r"\s*// (.*)", line)
        if m:
            section = m.group(1)
            continue
        m = re.search(r'\{"(.{8})", "(.{4})"\}', line)
        if m:
            rows.append((m.group(1), m.group(2), section))
    return rows


def tokens(rest):
    """Symmetry elements of a compact orthorhombic symbol: '2122' -> ['21', '2', '2']."""
    out = []
    i = 0
    while i < len(rest):
        if rest[i] == "2" and i + 1 < len(rest) and rest[i + 1] == "1":
            out.append("21")
            i += 2
        else:
            out.append(rest[i])
            i += 1
    return out


def cctbx_symbol(symbol, section):
    s = symbol.strip()
    lattice, rest = s[0], s[1:]
    if section.startswith("Monoclinic, b"):
        return f"{lattice} 1 {rest} 1"
    if section.startswith("Monoclinic, c"):
        return f"{lattice} 1 1 {rest}"
    if section.startswith("Orthorhombic"):
        return lattice + " " + " ".join(tokens(rest))
    return s


# Glide planes perpendicular to axis a, b, c and the two axes in each plane. In a lattice whose
# centering vector has the half translations of both in-plane axes, the two glides of that plane
# are one and the same operation (C2ma is C2mb): the table writes some such groups with the
# letter that cctbx does not list.
PLANE_AXES = {0: "bc", 1: "ac", 2: "ab"}
CENTRED_PLANES = {"A": {0}, "B": {1}, "C": {2}, "I": {0, 1, 2}, "F": {0, 1, 2}}


def group_info(symbol, section):
    name = cctbx_symbol(symbol, section)
    try:
        return sgtbx.space_group_info(name)
    except RuntimeError:
        if not section.startswith("Orthorhombic"):
            raise
    lattice, *elements = name.split()
    choices = []
    for p, e in enumerate(elements):
        axes = PLANE_AXES[p]
        if p in CENTRED_PLANES.get(lattice, set()) and e in axes:
            choices.append([e, axes.replace(e, "")])
        else:
            choices.append([e])
    from itertools import product
    for alt in product(*choices):
        try:
            return sgtbx.space_group_info(" ".join([lattice, *alt]))
        except RuntimeError:
            continue
    raise SystemExit(f"{symbol!r}: no cctbx symbol")


_rng = range(-RANGE, RANGE + 1)
TRIPLES = [(h, k, l) for h in _rng for k in _rng for l in _rng if (h, k, l) != (0, 0, 0)]
ZONE_MEMBERS = [[t for t in TRIPLES if all(z(*t) == 0 for z in zone)] for zone, _ in TYPES]


def moduli(group):
    triples = TRIPLES
    absent = {t: group.is_sys_absent(t) for t in triples}
    digits = []
    for (zone, forms), members in zip(TYPES, ZONE_MEMBERS):
        found = 0
        for n in (6, 4, 3, 2):
            if all(absent[t] for t in members if any(f(*t) % n != 0 for f in forms)):
                found = n
                break
        digits.append(found)
    return digits


def settings():
    """(symbol, number field, cctbx space_group_info) of every record, in file order."""
    seen = set()
    for symbol, number, section in table_rows():
        if symbol.startswith("XXXXXXXX") or number in seen:
            continue
        seen.add(number)
        info = group_info(symbol, section)
        if info.type().number() != int(number[:3]):
            raise SystemExit(f"{symbol!r}: cctbx gives number {info.type().number()}, table {number!r}")
        yield symbol, number, info
        if symbol.startswith("R"):
            rhombohedral = sgtbx.space_group_info(symbol.strip() + ":R")
            if rhombohedral.type().number() != info.type().number():
                raise SystemExit(f"{symbol!r}: the rhombohedral setting has another number")
            yield symbol.strip() + ":R", number[:3] + "R", rhombohedral


def records():
    out = []
    for symbol, number, info in settings():
        digits = "".join(str(d) for d in moduli(info.group()))
        out.append(f"{symbol:<20}{digits}{'':29}{number}")
    return out


def main():
    text = "".join(r + "\n" for r in records())
    if len(sys.argv) > 1:
        Path(sys.argv[1]).write_text(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()

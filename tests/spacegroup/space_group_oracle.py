"""Independent reading of the space-group symbols of the table and of the QX symbols, through
gemmi's and cctbx's space-group tables. Run by the tests of the space-group subsystem with
/usr/bin/python3; a missing library is a failure.

  space_group_oracle.py table FILE   rows "part|row|symbol|number|system" of the built-in table,
                                     both parts (main, alternate)
  space_group_oracle.py qx FILE      cases "system unique symbol m1..m9 qxsymbol qxnumber"
  space_group_oracle.py spellings FILE  for the main rows of FILE (as for table), gemmi's other
                                     spellings of each row's group that fit a card's eight
                                     columns: lines "symbol|number|system|spelling"

Prints one line per disagreement and exits 1 when there is any.
"""
import itertools
import re
import sys

import gemmi
from cctbx import sgtbx

ROTATIONS = ["1", "2", "3", "4", "6"]
SCREWS = ["21", "31", "32", "41", "42", "43", "61", "62", "63", "64", "65"]
BARS = ["-1", "-3", "-4", "-6"]
PLANES = ["m", "a", "b", "c", "n", "d"]
AXES = SCREWS + BARS + ROTATIONS


def tokenizations(text):
    """Every way to read a compact symbol body as direction symbols (axis, axis/plane, plane)."""
    if not text:
        yield []
        return
    heads = []
    for axis in AXES:
        if text.startswith(axis):
            rest = text[len(axis):]
            if rest.startswith("/"):
                for p in PLANES:
                    if rest[1:].startswith(p):
                        heads.append((axis + "/" + p, rest[2:]))
            else:
                heads.append((axis, rest))
    for p in PLANES:
        if text.startswith(p):
            heads.append((p, text[len(p):]))
    for head, rest in heads:
        for tail in tokenizations(rest):
            yield [head] + tail


CENTERING = {
    "P": [], "R": [],
    "A": [(0, 1, 1)], "B": [(1, 0, 1)], "C": [(1, 1, 0)], "I": [(1, 1, 1)],
    "F": [(0, 1, 1), (1, 0, 1), (1, 1, 0)],
}  # centering translations in halves of the axes


def equivalent_planes(letter, normal, lattice):
    """Glide letters of the plane perpendicular to axis `normal` that the centering translations
    make the same symmetry element as `letter` (in a C lattice the a glide perpendicular to c is
    also a b glide): the libraries spell a centred setting with one of them."""
    if letter not in "mabcn":
        return [letter]
    g = [0, 0, 0]
    if letter in "abc":
        g["abc".index(letter)] = 1
    elif letter == "n":
        g = [1, 1, 1]
    g[normal] = 0
    out = [letter]
    for t in CENTERING[lattice]:
        h = [(g[j] + t[j]) % 2 for j in range(3)]
        h[normal] = 0
        inplane = [j for j in range(3) if j != normal and h[j]]
        name = "m" if not inplane else "n" if len(inplane) == 2 else "abc"[inplane[0]]
        if name not in out:
            out.append(name)
    return out


def full_symbols(compact, system, unique):
    """Candidate full Hermann-Mauguin symbols of a compact symbol of the given crystal system.
    Monoclinic symbols get their unique axis ("P21/c" b-unique is "P 1 21/c 1", c-unique "P21/b"
    is "P 1 1 21/b"); the old cubic "3" after a plane is the rotoinversion -3 ("Fd3m" is
    "F d -3 m"); a centred orthorhombic or monoclinic symbol is also tried with the glide letters
    its centering makes equivalent."""
    lattice, body = compact[0], compact[1:]
    counts = {"A": [1], "M": [1], "O": [3], "T": [1, 3], "H": [1, 3], "R": [1, 3], "C": [2, 3]}[system]
    if lattice == "R":
        counts = counts + [2]
    out = []
    for toks in tokenizations(body):
        if len(toks) not in counts:
            continue
        if system == "C" and toks[0] in PLANES and len(toks) >= 2 and toks[1] == "3":
            toks = [toks[0], "-3"] + toks[2:]
        choices = []
        for i, tok in enumerate(toks):
            normal = i if system == "O" else "abc".index(unique)
            if system in "OM" and tok[-1] in "mabcn" and (len(tok) == 1 or tok[-2] == "/"):
                choices.append([tok[:-1] + p for p in equivalent_planes(tok[-1], normal, lattice)])
            else:
                choices.append([tok])
        for spelled in itertools.product(*choices):
            spelled = list(spelled)
            if system == "M":
                spelled = ["1", spelled[0], "1"] if unique == "b" else ["1", "1", spelled[0]]
            out.append(lattice + " " + " ".join(spelled))
    return out


def readings(compact, system, unique="b"):
    """The library's groups of a compact symbol, one per reading whose full symbol is the library's
    own symbol of a setting (without its origin or axes suffix), as (symbol, cctbx group, number)."""
    out = []
    for full in full_symbols(compact, system, unique):
        sg = gemmi.find_spacegroup_by_name(full)
        if sg is not None and sg.xhm().split(":")[0] == full:
            out.append((full, sgtbx.space_group(sg.hall), sg.number))
    return out


def lookup(compact, system, unique="b"):
    """(full symbol, cctbx group, number) of a compact symbol. Readings that spell one group in
    the same axes (with its origin anywhere) are one answer; raises when there is none, or when
    readings name different groups."""
    found = []
    for r in readings(compact, system, unique):
        if not any(r[2] == f[2] and same_up_to_origin(r[1], f[1]) for f in found):
            found.append(r)
    if not found:
        raise LookupError("no reading of %r" % compact)
    if len(found) > 1:
        raise LookupError("ambiguous %r: %s" % (compact, [f[0] for f in found]))
    return found[0]


def reference_group(number, unique="b"):
    """The group in the library's first setting of its number (b unique, cell choice 1 for a
    monoclinic group; c unique when asked)."""
    for sg in gemmi.spacegroup_table():
        if sg.number == number and (number < 3 or number > 15 or sg.qualifier.lstrip("-")[:1] == unique):
            return sgtbx.space_group(sg.hall)
    raise LookupError(number)


def unique_axis(group):
    """The axis of the twofold rotations of a monoclinic group in its axes ("a", "b", "c")."""
    for op in group.all_ops():
        r = op.r().num()
        diag = (r[0], r[4], r[8])
        if r[1] == r[2] == r[3] == r[5] == r[6] == r[7] == 0 and sorted(diag) != [1, 1, 1] and sorted(diag) != [-1, -1, -1]:
            odd = [k for k in range(3) if diag[k] == (1 if sum(diag) == -1 else -1)]
            return "abc"[odd[0]]
    return "?"


# An alternate row is a partly determined symbol: the symmetry elements that the reflection
# conditions show, with "*" for a direction whose element they leave open. It carries the group
# of highest symmetry that fits, so "*" is read as an element that adds no condition (a mirror, a
# rotation or rotoinversion, or nothing); a rotation digit also stands for its rotoinversion
# (P421* fits P-421m), and for its screw axes only when nothing else fits (P4/**c is P42/mmc:
# the 00l condition of the 42 is the c glide's). ",d" names an enantiomorphic alternative of the
# digit before it (P41,3 is P41 or P43); ",-X" after a symbol names the Laue class. Among fits
# of equal order the row takes the rotoinversion group (the higher number), and of two
# enantiomorphs the lower number. The rows of the second trigonal segment repeat rows of the
# first without their Laue class (P* is P*,-3); they come with the system "H2".
NO_CONDITION = "(?:-1|-3|-4|-6|1|2|3|4|6|m)"


def alternate_reading(pattern):
    """(the symbols the pattern stands for, with "*" left in, Laue class or None, enantiomorphs)."""
    laue = None
    m = re.match(r"^(.*?),(-.*)$", pattern)
    if m:
        pattern, laue = m.group(1), m.group(2)
    m = re.match(r"^(.*)(\d),(\d)(.*)$", pattern)
    if m:
        return [m.group(1) + m.group(2) + m.group(4), m.group(1) + m.group(3) + m.group(4)], laue, True
    return [pattern], laue, False


def alternate_regex(pattern, screws):
    """Regular expression of the main-row symbols a pattern (without alternatives) fits."""
    out = re.escape(pattern[0])
    body = pattern[1:]
    for i, c in enumerate(body):
        starts_axis = c.isdigit() and (i == 0 or not (body[i - 1].isdigit() or body[i - 1] == "-"))
        if c == "*":
            out += NO_CONDITION
        elif starts_axis:
            out += "(?:-%s|%s[1-5]?)" % (c, c) if screws else "-?%s" % c
        else:
            out += re.escape(c)
    return out


def check_alternates(main_rows, alternate_rows, groups):
    """main_rows: [(row, symbol, number, system)]; alternate_rows the same for the alternate part;
    groups: the library's group of each main row."""
    faults = []
    expected = {}
    for row, pattern, number, system in alternate_rows:
        if system == "H2":
            continue
        readings_of_row, laue, enantiomorphs = alternate_reading(pattern)
        fits = []
        for screws in (False, True):
            for main_row, symbol, main_number, main_system in main_rows:
                if main_system != system or main_row not in groups:
                    continue
                if not any(re.fullmatch(alternate_regex(p, screws), symbol) for p in readings_of_row):
                    continue
                g = groups[main_row]
                if laue is not None and g.laue_group_type() != laue:
                    continue
                n = int(main_number[:3])
                fits.append((g.order_z(), -n if enantiomorphs else n, main_number, symbol))
            if fits:
                break
        if not fits:
            faults.append("alternate row %s: %s fits no main row" % (row, pattern))
            continue
        best = max(fits)
        expected[(pattern, system)] = number
        if best[2] != number:
            faults.append("alternate row %s: %s carries %r, the group of highest symmetry that fits is %s %s"
                          % (row, pattern, number, best[2].strip(), best[3]))
    for row, pattern, number, system in alternate_rows:
        if system == "H2":
            first = [n for (p, k), n in expected.items() if k == "H" and p.startswith(pattern + ",-")]
            if first != [number]:
                faults.append("alternate row %s: %s carries %r, its row %s,-X of the first segment %s"
                              % (row, pattern, number, pattern, first))
    return faults


def check_table(path):
    faults = []
    partners = set()
    for g in range(1, 231):
        info = sgtbx.space_group_info(number=g)
        if info.type().is_enantiomorphic():
            partners.add(min(g, info.change_hand().type().number()))
    placeholders = set()
    seen = {}  # (number, segment) -> [(row, group)]
    main_rows, alternate_rows, groups = [], [], {}
    for line in open(path):
        part, row, symbol, number, system = line.rstrip("\n").split("|")
        symbol = symbol.strip()
        if part == "alternate":
            alternate_rows.append((row, symbol, number, system))
            continue
        main_rows.append((row, symbol, number, system))
        n, letter = int(number[:3]), number[3].strip()
        if symbol == "XXXXXXXX":
            placeholders.add(n)
            if letter != "B":
                faults.append("row %s: placeholder %r without B" % (row, number))
            continue
        unique = "c" if system == "Mc" else "b"
        try:
            full, group, found = lookup(symbol, system[0], unique)
        except LookupError as e:
            faults.append("row %s: %s" % (row, e))
            continue
        if found != n:
            faults.append("row %s: %s (%s) is group %d, the table says %s" % (row, symbol, full, found, number))
            continue
        groups[row] = group
        if system[0] == "M" and unique_axis(group) != unique:
            faults.append("row %s: %s (%s) has unique axis %s" % (row, symbol, full, unique_axis(group)))
        # The unlettered rows and the A rows are the standard setting of their group (b unique,
        # first cell choice); the c-unique unlettered rows that setting with c unique.
        if letter in ("", "A") and not same_up_to_origin(group, reference_group(n, unique)):
            faults.append("row %s: %s (%s) is not the standard setting" % (row, symbol, full))
        # Settings of one group are different groups in the same axes.
        for other_row, other in seen.get((n, system), []):
            if same_up_to_origin(group, other):
                faults.append("row %s: %s is the same setting as row %s" % (row, symbol, other_row))
        seen.setdefault((n, system), []).append((row, group))
    if placeholders != partners:
        faults.append("placeholders %s, enantiomorphic pairs begin at %s" % (sorted(placeholders), sorted(partners)))
    return faults + check_alternates(main_rows, alternate_rows, groups)


# Groups of punched symbols that have no entry in the tables (a monoclinic cell centred on the
# face perpendicular to its unique axis, or F-centred), from the symbol's own generators.
GENERATED = {
    ("F2/d", "b"): ["x+1/2,y+1/2,z", "x,y+1/2,z+1/2", "-x,y,-z", "x+1/4,-y,z+1/4"],
    ("B21/a", "b"): ["x+1/2,y,z+1/2", "-x,y+1/2,-z", "x+1/2,-y,z"],
    ("B2/m", "b"): ["x+1/2,y,z+1/2", "-x,y,-z", "x,-y,z"],
    ("C21/a", "c"): ["x+1/2,y+1/2,z", "-x,-y,z+1/2", "x+1/2,y,-z"],
    ("F2/d", "c"): ["x+1/2,y+1/2,z", "x,y+1/2,z+1/2", "-x,-y,z", "x+1/4,y+1/4,-z"],
}


def group_of(symbol, system, unique):
    if (symbol, unique) in GENERATED:
        g = sgtbx.space_group()
        for s in GENERATED[(symbol, unique)]:
            g.expand_smx(sgtbx.rt_mx(s))
        return g
    return lookup(symbol, system, unique)[1]


def basis_text(m):
    """cctbx change of basis in "new axes in terms of old" notation from the matrix rows."""
    from fractions import Fraction
    rows = []
    for k in range(3):
        terms = []
        for j, axis in enumerate("abc"):
            v = Fraction(m[3 * k + j]).limit_denominator(12)
            if v:
                terms.append("%s*%s" % (v, axis))
        rows.append("+".join(terms).replace("+-", "-"))
    return ",".join(rows)


DEN = 24


def op_table(group):
    table = {}
    for op in group.all_ops():
        r = tuple(op.r().num())
        rden = op.r().den()
        t = op.t()
        tr = tuple(round(DEN * x) % DEN for x in [float(v) / t.den() for v in t.num()])
        table.setdefault((r, rden), set()).add(tr)
    return table


def same_up_to_origin(g1, g2):
    """True when g2 is g1 with its origin moved by a multiple of 1/8 of the axes."""
    a, b = op_table(g1), op_table(g2)
    if a.keys() != b.keys() or any(len(a[k]) != len(b[k]) for k in a):
        return False
    step = DEN // 8
    for s in itertools.product(range(0, DEN, step), repeat=3):
        ok = True
        for (r, rden), ts in a.items():
            rs = [sum(r[3 * i + j] * s[j] for j in range(3)) // rden for i in range(3)]
            shifted = {tuple((t[i] + s[i] - rs[i]) % DEN for i in range(3)) for t in ts}
            if shifted != b[(r, rden)]:
                ok = False
                break
        if ok:
            return True
    return False


def check_qx(path):
    faults = []
    for line in open(path):
        f = line.rstrip("\n").split("|")
        system, unique, symbol = f[0], f[1], f[2].strip()
        m = [float(x) for x in f[3].split()]
        qx, qxnumber = f[4].strip(), f[5]
        where = "%s (%s%s) by %s" % (symbol, system, "-" + unique if system == "M" else "", basis_text(m))
        try:
            g = group_of(symbol, system, unique)
            cb = sgtbx.change_of_basis_op(basis_text(m))
            transformed = g.change_basis(cb)
            q = group_of(qx, system, "b")
        except (LookupError, RuntimeError) as e:
            faults.append("%s gives %r: %s" % (where, qx, e))
            continue
        if not same_up_to_origin(transformed, q):
            faults.append("%s gives %r (%s), the library's group there is %s" % (
                where, qx, q.type().number(), sgtbx.space_group_info(group=transformed)))
        if qxnumber.strip() in ("0", ""):
            faults.append("%s gives %r, not in the table" % (where, qx))
    return faults


def spellings(path):
    """For each main row of the table, gemmi's spellings of its group in its setting (the full
    symbol, with the setting suffix, the short symbol) that fit the eight columns of a card and
    differ from the row's: lines "row symbol|number|system|spelling"."""
    for line in open(path):
        part, row, symbol, number, system = line.rstrip("\n").split("|")
        symbol = symbol.strip()
        if part != "main" or symbol == "XXXXXXXX":
            continue
        try:
            full = lookup(symbol, system[0], "c" if system == "Mc" else "b")[0]
        except LookupError:
            continue  # a fault the table check names
        if re.sub("[^a-z]", "", full) != re.sub("[^a-z]", "", symbol):
            continue  # the library names a glide plane by another letter its centering makes equal
        sg = gemmi.find_spacegroup_by_name(full)
        for spelling in sorted({sg.hm, sg.xhm(), sg.short_name()}):
            # "H-3c" is gemmi's own short form of a group on hexagonal axes, not a symbol.
            if len(spelling) <= 8 and spelling != symbol and not spelling.startswith("H"):
                print("%s|%s|%s|%s" % (symbol, number, system, spelling))
    return 0


def main():
    what, path = sys.argv[1], sys.argv[2]
    if what == "spellings":
        return spellings(path)
    faults = check_table(path) if what == "table" else check_qx(path)
    for f in faults:
        print(f)
    print("%d disagreement(s)" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""The import against cctbx: every CIF of data/examples (the structures of the example decks) and
of data/real (CIFs from elsewhere) imports to the lines that cctbx computes from the same CIF
(read by iotbx, or by PyCifRW where iotbx cannot read it, not by gemmi): d within 1E-4 A,
intensity within 2 and the same indices for every line of intensity 5 or more; every indexed line
is a reflection the space group allows, at the d of its indices, and no two calculated lines are
closer than the resolution; every imported deck (each phase of a file of several, with
--all-blocks) evaluates with status 0 and no error, the real CIFs in a ZAM data-bank run, and its
reduced cell (card D of DATAFILE.OUT) agrees with cctbx's Niggli cell.

usage: import_oracle.py TELWORN_IMPORT TELWORN SOURCE_DIR WORK_DIR
"""
import glob
import math
import re
import os
import shutil
import subprocess
import sys

SOURCE = sys.argv[3]
sys.path.insert(0, os.path.join(SOURCE, "examples"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "output"))
import make_decks  # noqa: E402  (cctbx's pattern of a structure: the oracle)
import examples_oracle  # noqa: E402
import iotbx.cif  # noqa: E402
import CifFile  # noqa: E402  (PyCifRW: the CIF 2.0 files)
import periodictable  # noqa: E402
from cctbx import crystal, sgtbx, uctbx, xray  # noqa: E402
from cctbx.array_family import flex  # noqa: E402

RESOLUTION = 0.075   # degrees 2-theta: the reader's resolution with card G columns 17-20 blank
TWO_THETA_MAX = 90.0
D_TOL = 1e-4         # angstrom
I_TOL = 2            # on the 100 scale, for lines of intensity 5 or more


SYMBOLS = {e.symbol for e in periodictable.elements if e.number > 0}


def element_of_label(label):
    """The CIF convention: the label's first two letters when they are an element's symbol, else
    its first; the pseudo-atoms of hydroxyl and water are their oxygen."""
    letters = re.match("[A-Za-z]*", label).group(0)
    if letters.upper() in ("OH", "WAT", "HOH"):
        return "O"
    two = letters[:2].capitalize()
    return two if len(two) == 2 and two in SYMBOLS else letters[:1].upper()


def settled(symmetry, scatterers):
    """The structure with a partly occupied site left where the CIF puts it: a site within 0.5 A of
    a special position is moved onto it, which is right for a rounded coordinate but halves the
    half atoms of a split site (the K of an amphibole); the sites of full occupancy, on their
    special positions, are found again with a tolerance of 0.001 A."""
    moved = crystal.special_position_settings(crystal_symmetry=symmetry, min_distance_sym_equiv=0.5)
    out = flex.xray_scatterer()
    for sc in scatterers:
        out.append(sc.customized_copy(site=moved.site_symmetry(sc.site).exact_site()) if sc.occupancy >= 1 else sc)
    settings = crystal.special_position_settings(crystal_symmetry=symmetry, min_distance_sym_equiv=0.001)
    return xray.structure(special_position_settings=settings, scatterers=out)


def structures_iotbx(cif):
    """(block name, structure) of every block with atom sites, as iotbx reads them."""
    model = iotbx.cif.reader(file_path=cif).model()
    result = []
    for name, xs0 in xray.structure.from_cif(file_path=cif).items():
        block = model[name]
        labels = list(block["_atom_site_label"])
        typed = "_atom_site_type_symbol" in block and all(t not in "?." for t in block["_atom_site_type_symbol"])
        raw = {lab: tuple(float(block["_atom_site_fract_" + c][i].split("(")[0]) for c in "xyz")
               for i, lab in enumerate(labels)}
        # from_cif reads ".0620(10)" (no digit before the point) as 0
        u_text = {}
        for tag, scale in (("_atom_site_B_iso_or_equiv", 1 / (8 * math.pi ** 2)), ("_atom_site_U_iso_or_equiv", 1.0)):
            if tag in block:
                for i, lab in enumerate(labels):
                    v = number(block[tag][i])
                    if v is not None:
                        u_text[lab] = v * scale
        scatterers = []
        for sc in xs0.scatterers():
            # neutral atoms: from_cif reads a label such as "O-H3" as the ion O1-
            element = re.match("[A-Z][a-z]?", sc.scattering_type).group(0) if typed else element_of_label(sc.label)
            sc = sc.customized_copy(site=raw[sc.label], scattering_type=element)
            if not sc.flags.use_u_aniso() and sc.label in u_text:
                sc.u_iso = u_text[sc.label]
            scatterers.append(sc)
        result.append((name, settled(xs0.crystal_symmetry(), scatterers)))
    return result


def number(v, default=None):
    if v is None or v in ("?", "."):
        return default
    return float(v.split("(")[0])


def structures_pycifrw(cif):
    """(block name, structure) of every block with a cell and atom sites, read by PyCifRW (CIF 1.1
    and 2.0, dotted names and their 1.1 forms alike)."""
    cf = CifFile.ReadCif(cif, grammar="auto")
    result = []
    for name in cf.keys():
        b = cf[name]

        def get(tag):
            for t in (tag, dotted(tag)):
                if t in b:
                    return b[t]
            return None
        if get("_cell_length_a") is None or get("_atom_site_label") is None:
            continue
        cell = uctbx.unit_cell([number(get("_cell_" + k), 90.0) for k in
                                ("length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma")])
        ops = get("_space_group_symop_operation_xyz") or get("_symmetry_equiv_pos_as_xyz")
        if ops:
            group = sgtbx.space_group()
            for op in (ops if isinstance(ops, list) else [ops]):
                group.expand_smx(sgtbx.rt_mx(op.replace(" ", "")))
            info = sgtbx.space_group_info(group=group)
        else:
            hm = get("_space_group_name_H-M_alt") or get("_symmetry_space_group_name_H-M")
            info = sgtbx.space_group_info(symbol=hm.strip())
        symmetry = crystal.symmetry(unit_cell=cell, space_group_info=info)
        labels = get("_atom_site_label")
        n = len(labels)

        def column(tag):
            v = get(tag)
            return v if isinstance(v, list) else [v] * n if v is not None else [None] * n
        types, occ = column("_atom_site_type_symbol"), column("_atom_site_occupancy")
        uiso, biso = column("_atom_site_U_iso_or_equiv"), column("_atom_site_B_iso_or_equiv")
        rows = []
        for i, lab in enumerate(labels):
            t = types[i]
            element = re.match("[A-Z][a-z]?", t).group(0) if t and t not in "?." else element_of_label(lab)
            u = number(uiso[i]) if uiso[i] is not None else number(biso[i], 0.0) / (8 * math.pi ** 2)
            site = tuple(number(column("_atom_site_fract_" + c)[i]) for c in "xyz")
            rows.append(xray.scatterer(label=lab, site=site, u=u or 0.0, occupancy=number(occ[i], 1.0),
                                       scattering_type=element))
        result.append((name, settled(symmetry, rows)))
    return result


def dotted(tag):
    """The DDLm spelling of a CIF 1.1 name of the categories used here ("_cell_length_a" as
    "_cell.length_a")."""
    for category in ("_space_group_symop", "_symmetry_equiv", "_atom_site", "_space_group", "_cell", "_symmetry"):
        if tag.startswith(category + "_"):
            return category + "." + tag[len(category) + 1:]
    return tag


def structures(cif):
    """The structures of the CIF's blocks; a file with faults added by hand ("X_untidy.cif") has
    the structure of the file without them ("X.cif")."""
    if cif.endswith("_untidy.cif"):
        cif = cif[:-len("_untidy.cif")] + ".cif"
    try:
        return structures_iotbx(cif)
    except Exception:  # iotbx reads no CIF 2.0 lists, no symbol with an origin suffix and no operations
        return structures_pycifrw(cif)


def structure(cif):
    return structures(cif)[0][1]


def preference(hkl):
    """The indices an editor punches: first non-zero index positive, most non-negative indices,
    then the largest in lexical order."""
    first = next((v for v in hkl if v != 0), 0)
    return (first > 0, sum(v >= 0 for v in hkl), tuple(hkl))


def merged(refl):
    """The import's rule: a reflection closer than the resolution to the line being gathered (at
    its strongest member so far) joins it."""
    lines = []
    for r in refl:
        if lines and r[1] - lines[-1]["at"][1] < RESOLUTION:
            line = lines[-1]
            line["sum"] += r[2]
            at = line["at"]
            # of two equally strong members the one an editor punches first (420 before 402)
            if r[2] > at[2] * (1 + 1e-9) or (abs(r[2] - at[2]) <= 1e-9 * at[2] and preference(r[3]) > preference(at[3])):
                line["at"] = r
        else:
            lines.append({"at": r, "sum": r[2]})
    top = max(line["sum"] for line in lines)
    out = []
    for line in lines:
        scaled = int(100.0 * line["sum"] / top + 0.5)
        if scaled >= 1:
            out.append((line["at"][0], scaled, line["at"][3]))
    return out[:200]


def oracle_lines(xs):
    xs.scattering_type_registry(table="it1992")
    d_min = make_decks.LAMBDA / (2 * math.sin(math.radians(TWO_THETA_MAX / 2)))
    return merged(make_decks.reflections(xs, d_min * (1 - 1e-9)))


def allowed(name, xs, lines, calculated, problems):
    """Indexed lines are reflections the group allows, at the d of their indices; calculated lines
    are no closer than the resolution (less what rounding d to 4 decimals moves 2-theta)."""
    group = xs.space_group()
    for d, i, hkl in lines:
        if hkl is None:
            continue
        if group.is_sys_absent(hkl):
            problems.append("%s: line d=%.4f indexed %s, which the group forbids" % (name, d, hkl))
        elif abs(xs.unit_cell().d(hkl) - d) > 1.5e-4:
            problems.append("%s: line d=%.4f indexed %s of d %.5f" % (name, d, hkl, xs.unit_cell().d(hkl)))
    if calculated:
        tt = [2 * math.degrees(math.asin(make_decks.LAMBDA / (2 * d))) for d, i, hkl in lines]
        for a, b in zip(tt, tt[1:]):
            if b - a < RESOLUTION - 0.006:
                problems.append("%s: lines at 2-theta %.4f and %.4f, closer than %.3f" % (name, a, b, RESOLUTION))


def deck_lines(deck):
    lines = []
    for card in deck:
        card = card.ljust(80)
        if card[79] != "I":
            continue
        for k in range(3):
            field = card[23 * k:23 * k + 23]
            if field[:7].strip():
                hkl = tuple(int(field[11 + 3 * j:14 + 3 * j]) for j in range(3)) if field[11:20].strip() else None
                lines.append((float(field[:7]), int(field[7:10]), hkl))
    return lines


def compare(name, got, want, problems):
    """Lines of intensity 5 or more: a partner within D_TOL and I_TOL, with the same indices
    (the representative an editor punches, which both sides choose by the same rule)."""
    def unmatched(a, b, what):
        for d, i, hkl in a:
            if i < 5:
                continue
            near = [x for x in b if abs(x[0] - d) <= D_TOL and abs(x[1] - i) <= I_TOL]
            if not near:
                problems.append("%s: %s line d=%.4f I=%d has no partner" % (name, what, d, i))
            elif hkl is not None and all(x[2] is not None and tuple(x[2]) != tuple(hkl) for x in near):
                problems.append("%s: %s line d=%.4f indexed %s, the other %s" % (name, what, d, hkl, near[0][2]))
    unmatched(got, want, "imported")
    unmatched(want, got, "cctbx")


def evaluate(deck_path, work, name, problems, bank_check):
    run = os.path.join(work, "run", name)
    os.makedirs(run, exist_ok=True)
    shutil.copy(os.path.join(SOURCE, "examples", "TELWORNF.VLD"), run)
    data = os.path.join(work, "run", "data")
    if not os.path.isdir(data):
        shutil.copytree(os.path.join(SOURCE, "data"), data)
    shutil.copy(deck_path, os.path.join(run, "deck.dat"))
    r = subprocess.run([sys.argv[2], "deck.dat"], cwd=run, stdin=subprocess.DEVNULL, capture_output=True)
    if r.returncode != 0:
        problems.append("%s: telworn status %d" % (name, r.returncode))
        return
    report = open(os.path.join(run, "TELWORN.OUT"), errors="replace").read()
    if " ERROR  >==>" in report:
        problems.append("%s: the evaluation reports an error" % name)
    if bank_check:
        deck = open(deck_path).read().splitlines()
        bank = open(os.path.join(run, "DATAFILE.OUT")).read().splitlines()
        reduced_cell_check(name, deck, bank, problems)


def reduced_cell_check(name, deck_lines, bank_lines, problems):
    """The reduced cell of the evaluation (card D) against cctbx's Niggli cell of the deck's cell."""
    eo = examples_oracle
    deck, bank = eo.cards_by_type(deck_lines[1:]), eo.cards_by_type(bank_lines)
    card1 = deck["1"][0]
    system = card1[78]
    if system == "X":
        return
    cell = eo.completed_cell(card1, system)
    symbol = eo.field(deck["3"][0], 1, 8).strip() or "P"
    reduced = eo.niggli(cell, eo.lattice_group(symbol[0], system, cell))
    if "D" not in bank:
        problems.append("%s: no reduced cell (card D)" % name)
        return
    card_d = bank["D"][0]
    got = [eo.number(card_d, 1 + 8 * i, 8) for i in range(3)] + [eo.number(card_d, 25 + 7 * i, 7) for i in range(3)]
    if not eo.same_cell(got, reduced, 0.0005, 0.015):
        problems.append("%s: card D %s, cctbx Niggli cell %s" % (name, card_d[:45].strip(),
                                                                 " ".join("%.4f" % x for x in reduced)))


def split_decks(lines):
    """The decks of an import of several phases: each starts with its control card, after the end
    card of the one before."""
    decks = []
    for line in lines:
        if not decks or (decks[-1] and decks[-1][-1].ljust(80)[79] == "K"):
            decks.append([])
        decks[-1].append(line)
    return decks


def import_cif(cif, out, *options):
    r = subprocess.run([sys.argv[1], *options, cif], capture_output=True, text=True)
    open(out, "w").write(r.stdout)
    return r.returncode, r.stdout.splitlines()


def main():
    work = sys.argv[4]
    os.makedirs(work, exist_ok=True)
    problems = []
    count = 0
    # the example CIFs are what the script writes
    regenerated = os.path.join(work, "cifs")
    os.makedirs(regenerated, exist_ok=True)
    make_decks.write_cifs(regenerated)
    for cif in sorted(glob.glob(os.path.join(regenerated, "*.cif"))):
        shipped = os.path.join(SOURCE, "tests", "import", "data", "examples", os.path.basename(cif))
        if not os.path.exists(shipped) or open(cif).read() != open(shipped).read():
            problems.append("%s differs from what make_decks.py --cifs writes" % shipped)
    for cif in sorted(glob.glob(os.path.join(SOURCE, "tests", "import", "data", "examples", "*.cif"))):
        name = os.path.basename(cif)[:-4]
        out = os.path.join(work, name + ".dat")
        # the run of the example deck the structure belongs to
        control = open(os.path.join(SOURCE, "examples", name + ".dat")).readline()
        ijob, iwho = int(control[0:5]), int(control[15:20])
        run = "numerical" if ijob != 1 else "qx" if iwho == 1 else "zam"
        status, deck = import_cif(cif, out, "--run", run)
        if status != 0:
            problems.append("%s: import status %d" % (name, status))
            continue
        xs = structure(cif)
        got, want = deck_lines(deck), oracle_lines(xs)
        count += len(got)
        compare(name, got, want, problems)
        allowed(name, xs, got, True, problems)
        evaluate(out, work, name, problems, True)
    # the real CIFs in a ZAM data-bank run, every phase
    for cif in sorted(glob.glob(os.path.join(SOURCE, "tests", "import", "data", "real", "*.cif"))):
        name = os.path.basename(cif)[:-4]
        status, text = import_cif(cif, os.path.join(work, name + ".all"), "--run", "zam", "--all-blocks")
        if status != 0:
            problems.append("%s: import status %d" % (name, status))
            continue
        decks = split_decks(text)
        phases = structures(cif)
        if len(decks) != len(phases):
            problems.append("%s: %d deck(s) for %d phase(s)" % (name, len(decks), len(phases)))
            continue
        for k, (deck, (block, xs)) in enumerate(zip(decks, phases)):
            label = name if len(decks) == 1 else "%s/%s" % (name, block)
            out = os.path.join(work, "%s-%d.dat" % (name, k + 1))
            open(out, "w").write("\n".join(deck) + "\n")
            got = deck_lines(deck)
            count += len(got)
            compare(label, got, oracle_lines(xs), problems)
            allowed(label, xs, got, True, problems)
            evaluate(out, work, "%s-%d" % (name, k + 1), problems, True)
    for p in problems:
        print(p)
    print("%d lines compared, %d disagreement(s)" % (count, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

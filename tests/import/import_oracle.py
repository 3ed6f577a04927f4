#!/usr/bin/python3
"""The import against cctbx: every CIF of data/examples (the structures of the example decks) and
of data/real (CIFs from elsewhere) imports to the lines that cctbx computes from the same CIF
(read by iotbx, not by gemmi): d within 1E-4 A, intensity within 2 and the same indices for every
line of intensity 5 or more; every imported deck evaluates with status 0 and no error, and its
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
from cctbx import crystal, xray  # noqa: E402
from cctbx.array_family import flex  # noqa: E402

RESOLUTION = 0.075   # degrees 2-theta: the reader's resolution with card G columns 17-20 blank
TWO_THETA_MAX = 90.0
D_TOL = 1e-4         # angstrom
I_TOL = 2            # on the 100 scale, for lines of intensity 5 or more


def structure(cif):
    """The structure of the CIF as cctbx reads it, with a partly occupied site left where the CIF
    puts it: from_cif moves a site within 0.5 A of a special position onto it, which is right for
    a rounded coordinate but halves the half atoms of a split site (the K of an amphibole). The
    sites of full occupancy stay where from_cif put them, exactly on their special positions,
    which a tolerance of 0.001 A then finds again."""
    name, xs0 = list(xray.structure.from_cif(file_path=cif).items())[0]
    block = iotbx.cif.reader(file_path=cif).model()[name]
    labels = list(block["_atom_site_label"])
    raw = {lab: tuple(float(block["_atom_site_fract_" + c][i].split("(")[0]) for c in "xyz")
           for i, lab in enumerate(labels)}
    scatterers = flex.xray_scatterer()
    for sc in xs0.scatterers():
        # neutral atoms: from_cif reads a label such as "O-H3" as the ion O1-
        neutral = re.match("[A-Z][a-z]?", sc.scattering_type).group(0)
        site = raw[sc.label] if sc.occupancy < 1 else sc.site
        scatterers.append(sc.customized_copy(site=site, scattering_type=neutral))
    settings = crystal.special_position_settings(crystal_symmetry=xs0.crystal_symmetry(), min_distance_sym_equiv=0.001)
    return xray.structure(special_position_settings=settings, scatterers=scatterers)


def oracle_lines(cif):
    xs = structure(cif)
    xs.scattering_type_registry(table="it1992")
    d_min = make_decks.LAMBDA / (2 * math.sin(math.radians(TWO_THETA_MAX / 2)))
    return [(d, i, hkl) for d, _, i, hkl in make_decks.pattern(xs, d_min * (1 - 1e-9), RESOLUTION)][:200]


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
        got, want = deck_lines(deck), oracle_lines(cif)
        count += len(got)
        compare(name, got, want, problems)
        evaluate(out, work, name, problems, True)
    for cif in sorted(glob.glob(os.path.join(SOURCE, "tests", "import", "data", "real", "*.cif"))):
        name = os.path.basename(cif)[:-4]
        out = os.path.join(work, name + ".dat")
        status, deck = import_cif(cif, out, "--run", "numerical")
        if status != 0:
            problems.append("%s: import status %d" % (name, status))
            continue
        got = deck_lines(deck)
        count += len(got)
        compare(name, got, oracle_lines(cif), problems)
        evaluate(out, work, name, problems, True)
    for p in problems:
        print(p)
    print("%d lines compared, %d disagreement(s)" % (count, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

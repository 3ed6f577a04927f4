#!/usr/bin/python3
"""Independent check of the key values in the data-bank deck of a fresh run of each example.

Every example deck of examples/ is evaluated by the program (tools/update_golden.sh into a scratch
folder, the test passes that folder); the cell punched on the deck is completed by its crystal
system and handed to cctbx, the empirical formula to periodictable; the volume (card 3), the
reduced cell (card D), the QX cell (card E, same lattice), the molecular mass and calculated
density (card 4), the Pearson code (card A) and the three strongest lines of the index-line card
"+" must agree. A check that does not apply to an example says why, from the deck itself (the
run kind, a pattern without cell); a card that is there where it should not be, or missing where
it should be, is a disagreement. Prints one line per disagreement and one per check not applied;
exit status 1 on any disagreement.
"""
import math
import os
import sys

from cctbx import crystal, sgtbx, uctbx
import periodictable

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "chem"))
from chem_oracle import edition_mass  # noqa: E402  (the weights of the program's edition)

AVOGADRO_E24 = 0.6022169  # g/cm3 from amu per cubic angstrom, as the system writes it
# The weights of the program's edition agree with it to their printed digits (up to 5E-5
# relative for a formula); the mass is written with two decimals, the density with three.
MASS_REL_TOL = 5e-5


def field(card, first, width):
    return card[first - 1:first - 1 + width]


def number(card, first, width):
    text = field(card, first, width).strip()
    return float(text) if text else 0.0


def cards_by_type(lines):
    out = {}
    for line in lines:
        line = line.ljust(80)
        out.setdefault(line[79], []).append(line)
    return out


def control(deck_lines):
    card = deck_lines[0].ljust(80)
    ijob, iwho = int(field(card, 1, 5) or 0), int(field(card, 16, 5) or 0)
    return ijob, iwho


def zam_bank_run(deck_lines):
    ijob, iwho = control(deck_lines)
    return ijob == 1 and iwho == 2


def completed_cell(card1, system):
    a, b, c = number(card1, 1, 9), number(card1, 10, 9), number(card1, 19, 9)
    al, be, ga = number(card1, 28, 8), number(card1, 36, 8), number(card1, 44, 8)
    if system == "C":
        return (a, a, a, 90, 90, 90)
    if system == "T":
        return (a, a, c, 90, 90, 90)
    if system == "H":
        return (a, a, c, 90, 90, 120)
    if system == "R":
        return (a, a, a, al, al, al) if c == 0 else (a, a, c, 90, 90, 120)
    if system == "O":
        return (a, b, c, 90, 90, 90)
    if system == "M":
        return (a, b, c, al or 90, be or 90, ga or 90)
    return (a, b, c, al, be, ga)


def lattice_group(letter, system, cell):
    # Hall symbols of the bare lattice translations; R on rhombohedral axes is primitive.
    if letter == "R" and abs(cell[5] - 120) > 1e-6:
        letter = "P"
    return sgtbx.space_group_info(symbol="Hall: %s 1" % letter)


def niggli(cell, group):
    cs = crystal.symmetry(unit_cell=uctbx.unit_cell(cell), space_group_info=group)
    return cs.primitive_setting().niggli_cell().unit_cell().parameters()


def same_cell(got, want, printed_tol, angle_tol):
    # Edges: the half unit of the printed last decimal plus 1.0E-4 relative for the reduction.
    return all(abs(g - w) <= printed_tol + 1e-4 * w for g, w in zip(got[:3], want[:3])) and all(
        abs(g - w) <= angle_tol for g, w in zip(got[3:], want[3:]))


def formula_mass_atoms(text):
    formula = periodictable.formula(text.replace(" ", ""))
    atoms = sum(formula.atoms.values())
    return edition_mass(formula), atoms


def pearson_letters(system, letter):
    # Centred monoclinic lattices are all written C, and so are the one-face centred orthorhombic.
    family = {"A": "a", "M": "m", "O": "o", "T": "t", "H": "h", "R": "h", "C": "c"}[system]
    if (family == "m" and letter in "ABCI") or (family == "o" and letter in "ABC"):
        letter = "C"
    return family + letter


def lattice_points(letter, cell):
    # Lattice points per cell; an R cell on hexagonal axes holds three, on rhombohedral axes one.
    if letter == "R":
        return 3 if abs(cell[5] - 120) < 1e-6 else 1
    return {"P": 1, "A": 2, "B": 2, "C": 2, "I": 2, "F": 4}[letter]


def check_mass(name, deck, bank, volume, problems, skipped):
    """Molecular mass and calculated density of card 4 from the formula of card 8."""
    card4 = bank["4"][0]
    got_mass = number(card4, 51, 8)
    if "8" not in bank:
        if got_mass:
            problems.append("%s: card 4 has a mass but there is no formula card 8" % name)
        skipped.append("%s: mass and density: the deck has no formula" % name)
        return None
    mass, atoms_per_formula = formula_mass_atoms(field(bank["8"][0], 1, 67).strip())
    if abs(got_mass - mass) > MASS_REL_TOL * mass + 0.006:
        problems.append("%s: molecular mass %.2f, periodictable %.3f" % (name, got_mass, mass))
    if volume is None:
        skipped.append("%s: calculated density: a pattern without cell has no volume" % name)
        return atoms_per_formula
    z = number(deck["3"][0], 20, 6)
    density = mass * z / (volume * AVOGADRO_E24)
    got_density = number(card4, 38, 6)
    if abs(got_density - density) > MASS_REL_TOL * density + 0.0006:
        problems.append("%s: calculated density %.3f, mass*Z/(V*N) %.4f" % (name, got_density, density))
    return atoms_per_formula


def check(name, deck_lines, bank_lines, problems, skipped):
    deck = cards_by_type(deck_lines[1:])
    bank = cards_by_type(bank_lines)
    card1 = deck["1"][0]
    system = card1[78]
    say = lambda text: problems.append("%s: %s" % (name, text))
    if system == "X":
        if "D" in bank or "E" in bank or "A" in bank:
            say("a data set without cell has card D, E or A")
        skipped.append("%s: volume, reduced and QX cell, Pearson code: a pattern without cell" % name)
        check_mass(name, deck, bank, None, problems, skipped)
        return
    cell = completed_cell(card1, system)
    symbol = field(deck["3"][0], 1, 8).strip()
    group = lattice_group(symbol[0], system, cell)
    volume = uctbx.unit_cell(cell).volume()

    card3 = bank["3"][0]
    if abs(number(card3, 61, 9) - volume) > 0.006 + 1e-6 * volume:
        say("card 3 volume %s, cctbx %.3f" % (field(card3, 61, 9), volume))

    reduced = niggli(cell, group)
    card_d = bank["D"][0]
    got = [number(card_d, 1 + 8 * i, 8) for i in range(3)] + [number(card_d, 25 + 7 * i, 7) for i in range(3)]
    if not same_cell(got, reduced, 0.0005, 0.015):
        say("card D %s, cctbx Niggli cell %s" % (card_d[:45].strip(), " ".join("%.4f" % x for x in reduced)))

    card4 = bank["4"][0]
    qx_letter = card4[0]
    card_e = bank["E"][0]
    qx = [number(card_e, 1 + 8 * i, 8) for i in range(3)] + [number(card_e, 25 + 7 * i, 7) for i in range(3)]
    qx_reduced = niggli(qx, lattice_group(qx_letter, system, qx))
    if not same_cell(qx_reduced, reduced, 0.0015, 0.05):
        say("card E %s (%s) is not the lattice of the input cell" % (card_e[:45].strip(), qx_letter))

    atoms_per_formula = check_mass(name, deck, bank, volume, problems, skipped)
    # The Pearson code is derived from the formula in ZAM runs, or when the file description
    # (card 5, column 4) asks for card A.
    file_kind = deck["5"][0] if "5" in deck else ""
    if control(deck_lines)[1] != 2 and field(file_kind, 4, 1) != "A":
        if "A" in bank:
            say("card A written in a run that does not derive the Pearson code")
        skipped.append("%s: Pearson code: derived in ZAM runs or on request of card 5 (control card IWHO %d)"
                       % (name, control(deck_lines)[1]))
        return
    if atoms_per_formula is None:
        skipped.append("%s: Pearson code: no formula" % name)
        return
    if "A" not in bank:
        say("no Pearson code card A")
        return
    card_a = bank["A"][0]
    z = number(deck["3"][0], 20, 6)
    letters = pearson_letters(system, qx_letter)
    # Atoms in the cell the code names: the primitive cell times the points of its lattice
    # (one for hR, the rhombohedral cell).
    pearson_points = 1 if qx_letter == "R" else lattice_points(letters[1], qx)
    atoms = z * atoms_per_formula * pearson_points / lattice_points(symbol[0], cell)
    if field(card_a, 1, 2) != letters or abs(number(card_a, 3, 7) - atoms) > 0.006:
        say("Pearson code %s, expected %s%.2f" % (field(card_a, 1, 9), letters, atoms))


def strongest_lines(deck_lines, bank, problems, skipped, name):
    lines = []
    for card in bank.get("I", []):
        for k in range(3):
            f = field(card, 1 + 23 * k, 23)
            if f.strip():
                lines.append((int(field(f, 8, 3) or 0), float(field(f, 1, 7))))
    plus = bank["+"][0] if "+" in bank else ""
    if not zam_bank_run(deck_lines):
        if field(plus, 3, 4).strip():
            problems.append("%s: index lines written in a run that does not select them" % name)
        skipped.append("%s: strongest lines: selected in ZAM data-bank runs only" % name)
        return
    if len(lines) < 3:
        skipped.append("%s: strongest lines: fewer than three lines" % name)
        return
    if not field(plus, 3, 4).strip():
        problems.append("%s: no index lines on card +" % name)
        return
    ranked = sorted(lines, key=lambda t: -t[0])
    third = ranked[2][0]
    candidates = [d for i, d in ranked if i >= third]
    for k in range(3):
        d = float(field(plus, 3 + 7 * k, 4))
        if not any(abs(d - c) <= 0.0051 for c in candidates):
            problems.append("%s: index line %d (%.2f) is not among the three strongest lines" % (name, k + 1, d))


def main():
    examples, outputs = sys.argv[1], sys.argv[2]
    problems, skipped = [], []
    names = sorted(f[:-len(".DATAFILE.OUT")] for f in os.listdir(outputs) if f.endswith(".DATAFILE.OUT"))
    decks = sorted(f[:-len(".dat")] for f in os.listdir(examples) if f.endswith(".dat"))
    if not names or names != decks:
        print("the outputs in %s are not those of the decks of %s" % (outputs, examples))
        return 1
    for name in names:
        deck = open(os.path.join(examples, name + ".dat"), encoding="latin-1").read().splitlines()
        bank = open(os.path.join(outputs, name + ".DATAFILE.OUT"), encoding="latin-1").read().splitlines()
        check(name, deck, bank, problems, skipped)
        strongest_lines(deck, cards_by_type(bank), problems, skipped, name)
    for s in skipped:
        print("not applied:", s)
    for p in problems:
        print(p)
    print("%d example(s) checked, %d disagreement(s)" % (len(names), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

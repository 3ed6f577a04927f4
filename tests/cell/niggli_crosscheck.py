#!/usr/bin/python3
"""Reduced cells of the cell steps against the Niggli cells of cctbx.

Draws cells of the 14 Bravais lattices with every centering letter the cell card admits, with
exact metrics and near the boundaries of the reduction (angles within 0.01 degree of 90, 60 and
120, nearly equal edges, long thin cells, cells that need many reduction steps), runs them through
telworn-probe in batch mode, and requires for each:
  - the reduced cell equals the Niggli cell of the primitive lattice as cctbx reduces it
    (edges within 1.0E-4 relative, angles within 0.01 degree);
    a near-boundary cell is drawn as a small change of an exact boundary cell (its "ideal"), and
    the reduction treats a change within its tolerance as no change: its reduced cell is then the
    actual lattice on the axes of a Niggli cell of the ideal lattice. So for those cells the
    reduced cell must equal either the Niggli cell of the actual lattice or the actual lattice on
    the axes of one of the Niggli cells of the ideal lattice (cctbx's Niggli cell of the ideal
    turned by each rotation of its lattice symmetry group); which of the two it was is counted
    and printed; a cell that the tolerance put on a boundary by chance is listed;
  - every reduced cell is a Niggli cell by cctbx's is_niggli_cell at the reduction's tolerance
    (1.0E-4 A times the cube root of the volume, in square angstroms on the terms of the form
    with doubled cross terms; a tenth of it, or less, for a cell whose lattice has no cell that
    meets the conditions within it, as the reduction reports), judged on the form in double that
    the reduction ended with, which must be the metric the reduced axes give the input cell (a
    narrower tolerance only where cctbx finds no cell of the lattice reduced at the full one); the
    counts at cctbx's relative epsilons 1.0E-3 and 1.0E-5, and of the cells that gemmi's
    reduction at the tolerance leaves as they are, are printed beside them;
  - near-special cells (each special lattice -- equal edges, cubic F, I and P, tetragonal I,
    hexagonal, rhombohedral, orthohexagonal, centred orthorhombic and monoclinic -- changed a
    little and put on skewed axes) are held to the Niggli, lattice, volume and failure checks and
    need not match one Niggli cell (at a tolerance several cells of such a lattice are);
  - every reduced axis is a lattice vector of the centred input lattice, and the three span one
    lattice point (integral coordinates up to the centering translations);
  - the volumes agree: input cell, reduced cell (input volume over the number of lattice points
    of the centering), QX cell (input volume times the determinant of its matrix);
  - the QX cell has the shape of its crystal system;
  - the reduction reports no failure (errors 38, 39, 41).

Extreme cells (edge ratios up to 10^4, two short edges nearly parallel under a long one, a long
edge nearly in the plane of the short ones, nearly flat cells) need thousands of pair-reduction
rounds; cctbx and gemmi reduce them with an iteration limit far above what they need, and their
Niggli cells are candidates beside each other. The worst time the cell steps took for one cell
is printed, for the extreme cells and for all, with the worst times of the two oracles.

Usage: niggli_crosscheck.py PROBE [--seed N] [--count N] [--extreme N] [--special N]
Exit status 0 when every cell agrees, 1 on any disagreement, 2 when an oracle is missing.
"""
import itertools
import math
import random
import subprocess
import sys
import time

try:
    import gemmi
    from cctbx import crystal, sgtbx, uctbx
    from cctbx.uctbx.reduction_base import gruber_parameterization, iteration_limit_exceeded
except ImportError as e:  # a missing oracle fails the test
    print("cctbx or gemmi is not installed for /usr/bin/python3:", e)
    sys.exit(2)

EDGE_REL_TOL = 1.0e-4   # relative, of each reduced edge
ANGLE_TOL_DEG = 0.01    # degrees, of each reduced angle
# Volumes: the probe keeps 32-bit reals; the punched thirds of the rhombohedral matrix (0.33333)
# change the volume of the primitive cell by about 1.0E-5 relative.
VOLUME_REL_TOL = 1.0e-4

HALL = {"P": " P 1", "A": " A 1", "B": " B 1", "C": " C 1", "I": " I 1", "F": " F 1"}
# The tolerance of the reduction: 1.0E-4 A times the cube root of the volume (square angstroms).
NIGGLI_TOL_LENGTH = 1.0e-4
# The Niggli predicate is not monotonic in its tolerance (two terms equal at a wider one bring a
# condition that a cell reduced at a narrower one need not meet), so at other tolerances the
# count is reported, not required.
OTHER_RELATIVE_EPSILONS = (1.0e-3, 1.0e-5)
COORD_TOL = 1.0e-4         # fractional coordinates of a lattice vector (thirds are 0.33333)
# Iterations the oracles may take on an extreme cell: far above the 10^5 that gemmi needs for
# the worst one drawn (their own default limits are 100 and 1000).
ORACLE_ITERATIONS = 10 ** 7
# Texts of the reduction's failures in the report.
FAILURE_TEXTS = ("PROGRAM FAILS at end of SUBROUTINE REDUC", "FAILED MAIN CONDITIONS for REDUCTION",
                 "SUBROUTINE  NORM  FAILED to TYPE CELL")


def reduction_tolerance(volume):
    """The tolerance of the reduction's Niggli conditions, square angstroms on the terms a, b, c, d,
    e, f of the (Gruber) form: 1.0E-4 A times the cube root of the volume. It is cctbx's epsilon
    at a relative epsilon of 1.0E-4, so cctbx's predicate at 1.0E-4 is the reduction's own test."""
    return NIGGLI_TOL_LENGTH * volume ** (1 / 3.0)


DEGREES_PER_RADIAN = 57.29578  # the program's


def reduced_metric(completed, rows):
    """The metric the reduced axes (rows over the input cell) give the input cell, in double with
    the program's degrees per radian: what the form the reduction ended with must be, up to the
    rounding of the input cell's cosines."""
    a, b, c = completed[:3]
    ca, cb, cg = (math.cos(x / DEGREES_PER_RADIAN) for x in completed[3:6])
    g = [[a * a, a * b * cg, a * c * cb], [a * b * cg, b * b, b * c * ca], [a * c * cb, b * c * ca, c * c]]
    def term(u, v):
        return sum(u[i] * g[i][j] * v[j] for i in range(3) for j in range(3))
    r1, r2, r3 = rows
    return uctbx.unit_cell(metrical_matrix=(term(r1, r1), term(r2, r2), term(r3, r3),
                                            term(r1, r2), term(r1, r3), term(r2, r3)))


def metric_spread(edges, rows):
    """How far each term A, B, C, D, E, F of the reduced form may lie from the metric of the
    reduced axes computed in double: each term of the input metric taken from REALs (cosines in
    single precision) is off by a few units of 6E-8 of the product of its edges, and the axes
    carry that over with their coefficients."""
    unit = 3.0e-7
    pairs = ((0, 0), (1, 1), (2, 2), (1, 2), (0, 2), (0, 1))
    return [unit * sum(abs(rows[i][k] * rows[j][l]) * edges[k] * edges[l] for k in range(3) for l in range(3))
            for i, j in pairs]


def niggli_verdicts(cell, tolerance):
    """cctbx's is_niggli_cell at the tolerance the reduction met (square angstroms) and at the two
    relative tolerances beside the reduction's own, and gemmi's reduction at that tolerance
    leaving the cell as it is (gemmi's own predicate tests the signs and equal edges exactly,
    without a tolerance)."""
    params = cell.parameters()
    verdicts = {"cctbx": cell.is_niggli_cell(relative_epsilon=tolerance / cell.volume() ** (1 / 3.0))}
    for rel in OTHER_RELATIVE_EPSILONS:
        verdicts["cctbx %.0e" % rel] = cell.is_niggli_cell(relative_epsilon=rel)
    g = gemmi.GruberVector(gemmi.UnitCell(*params), None)
    g.niggli_reduce(epsilon=tolerance, iteration_limit=ORACLE_ITERATIONS)
    verdicts["gemmi"] = same_cell(g.cell_parameters(), params, angle_tol=1.0e-3)
    return verdicts


def some_cell_reduced_within(cell, tolerance):
    """Whether some cell of the lattice whose axes are -1, 0 or 1 times those of `cell` (a cell
    reduced at a narrower tolerance: the shortest vectors of the lattice are among them) is a
    Niggli cell by cctbx's predicate at `tolerance`."""
    rel = tolerance / cell.volume() ** (1 / 3.0)
    vectors = [v for v in itertools.product((-1, 0, 1), repeat=3) if any(v)]
    for r1 in vectors:
        for r2 in vectors:
            for r3 in vectors:
                m = r1 + r2 + r3
                det = (m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6])
                       + m[2] * (m[3] * m[7] - m[4] * m[6]))
                if det != 1:
                    continue
                turned = cell.change_basis(sgtbx.change_of_basis_op(sgtbx.rt_mx(sgtbx.rot_mx(m, 1))).inverse())
                if turned.is_niggli_cell(relative_epsilon=rel):
                    return True
    return False


CENTRING_TRANSLATIONS = {
    "P": [(0, 0, 0)],
    "A": [(0, 0, 0), (0, .5, .5)],
    "B": [(0, 0, 0), (.5, 0, .5)],
    "C": [(0, 0, 0), (.5, .5, 0)],
    "I": [(0, 0, 0), (.5, .5, .5)],
    "F": [(0, 0, 0), (0, .5, .5), (.5, 0, .5), (.5, .5, 0)],
    "R": [(0, 0, 0), (2 / 3., 1 / 3., 1 / 3.), (1 / 3., 2 / 3., 2 / 3.)],
}


def spans_one_lattice_point(rows, centring):
    """Each row a lattice vector (integral up to a centering translation), the three together a
    cell of one lattice point."""
    translations = CENTRING_TRANSLATIONS[centring]
    for r in rows:
        if not any(all(abs((x - t) - round(x - t)) < COORD_TOL for x, t in zip(r, tr)) for tr in translations):
            return False
    det = (rows[0][0] * (rows[1][1] * rows[2][2] - rows[1][2] * rows[2][1])
           - rows[0][1] * (rows[1][0] * rows[2][2] - rows[1][2] * rows[2][0])
           + rows[0][2] * (rows[1][0] * rows[2][1] - rows[1][1] * rows[2][0]))
    return abs(abs(det) * len(translations) - 1) < 1e-3


def fmt_edge(x):
    return "%.5f" % x if x < 100 else "%.4f" % x if x < 1000 else "%.3f" % x


def fmt_angle(x):
    return "%.4f" % x


class Case:
    def __init__(self, label, system, letter, a, b=None, c=None, alpha=None, beta=None, gamma=None,
                 ideal=None, extreme=False, near_special=False):
        self.label = label
        self.extreme = extreme
        self.near_special = near_special  # a special lattice, changed a little, on skewed axes  # reduced against cctbx and gemmi with a large iteration limit
        self.system = system
        self.letter = letter
        self.ideal = ideal  # exact boundary cell (six parameters, completed) this cell is near
        self.punched = [fmt_edge(a),
                        fmt_edge(b) if b is not None else "-",
                        fmt_edge(c) if c is not None else "-",
                        fmt_angle(alpha) if alpha is not None else "-",
                        fmt_angle(beta) if beta is not None else "-",
                        fmt_angle(gamma) if gamma is not None else "-"]

    def probe_line(self):
        return " ".join([self.system, self.letter] + self.punched + ["4"])

    def values(self):
        return [float(p) if p != "-" else None for p in self.punched]


def rand_edge(rng, lo=3.0, hi=20.0):
    return rng.uniform(lo, hi)


def near(rng, centre):
    """An angle within 0.01 degree of `centre`, never on it."""
    return centre + rng.choice([-1, 1]) * rng.uniform(0.0005, 0.01)


def volume_factor(al, be, ga):
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    return 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg


def triclinic_angles(rng, alpha=None, gamma=None):
    """Angles of a cell well inside the valid region (the cell check refuses a volume factor
    below 1.0E-4); `alpha` or `gamma` fixes that one."""
    while True:
        al, be, ga = (rng.uniform(55, 125) for _ in range(3))
        al = al if alpha is None else alpha
        ga = ga if gamma is None else gamma
        if volume_factor(al, be, ga) > 0.05:
            return al, be, ga


def skewed_triclinic(rng):
    """A reduced-looking cell seen through a unimodular matrix with large entries: a cell that
    needs many reduction steps."""
    while True:
        a, b, c = sorted(rand_edge(rng, 3, 8) for _ in range(3))
        al, be, ga = triclinic_angles(rng)
        uc = uctbx.unit_cell((a, b, c, al, be, ga))
        while True:
            m = [rng.randint(-4, 4) for _ in range(9)]
            det = (m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6])
                   + m[2] * (m[3] * m[7] - m[4] * m[6]))
            if det == 1:
                break
        cb = sgtbx.change_of_basis_op(sgtbx.rt_mx(sgtbx.rot_mx(m, 1))).inverse()
        p = uc.change_basis(cb).parameters()
        if max(p[:3]) < 99 and all(15 < x < 165 for x in p[3:]) and volume_factor(*p[3:]) > 0.04:
            return p


def draw_cases(rng, count):
    cases = []
    letters_any = "PABCIF"

    def add(*args, **kw):
        cases.append(Case(*args, **kw))

    per_kind = max(1, count // 60)
    for _ in range(per_kind):
        # Triclinic, every centering letter.
        a, b, c = (rand_edge(rng) for _ in range(3))
        al, be, ga = triclinic_angles(rng)
        for L in letters_any:
            add("aP general", "A", L, a, b, c, al, be, ga)
        add("aP near 90", "A", "P", a, b, c, near(rng, 90), be, ga, ideal=(a, b, c, 90, be, ga))
        add("aP near 90 90", "A", "P", a, b, c, near(rng, 90), near(rng, 90), ga, ideal=(a, b, c, 90, 90, ga))
        t = triclinic_angles(rng, 60)
        add("aP near 60", "A", "P", a, a * (1 + 1e-6), a, near(rng, 60), t[1], t[2], ideal=(a, a, a) + t)
        L = rng.choice(letters_any)
        t = triclinic_angles(rng, gamma=120)
        add("aP near 120", "A", L, a, b, b, t[0], t[1], near(rng, 120), ideal=(a, b, b) + t)
        add("aP equal edges", "A", "P", a, a, a, al, be, ga)
        add("aP nearly equal edges", "A", "P", a, a * (1 + rng.uniform(-2e-5, 2e-5)), c, al, be, ga,
            ideal=(a, a, c, al, be, ga))
        add("aP long thin", "A", rng.choice(letters_any), a, b, a * rng.uniform(15, 30), al, be, ga)
        p = skewed_triclinic(rng)
        add("aP many steps", "A", "P", *p)
        add("aP many steps centred", "A", rng.choice("ABCIF"), *p)

        # Monoclinic, each unique axis and centering letter.
        a, b, c = (rand_edge(rng) for _ in range(3))
        ang = rng.uniform(91, 125)
        for L in letters_any:
            add("m b-unique", "M", L, a, b, c, beta=ang)
            add("m c-unique", "M", L, a, b, c, gamma=ang)
            add("m a-unique", "M", L, a, b, c, alpha=ang)
        add("m near 90", "M", rng.choice("PCI"), a, b, c, beta=near(rng, 90), ideal=(a, b, c, 90, 90, 90))
        add("m near 120", "M", rng.choice("PCI"), a, b, c, beta=near(rng, 120), ideal=(a, b, c, 90, 120, 90))
        add("m near 120 equal", "M", rng.choice("PC"), a, b, a, beta=near(rng, 120),
            ideal=(a, b, a, 90, 120, 90))
        add("m exact 120", "M", rng.choice("PC"), a, b, a, beta=120.0)
        add("m long thin", "M", rng.choice("PCI"), a, b * 20, c, beta=ang)
        add("m nearly equal", "M", "C", a, a * (1 + 1e-5), c, beta=ang, ideal=(a, a, c, 90, ang, 90))
        add("m beta 150", "M", "P", a, b, c, beta=rng.uniform(140, 160))

        # Orthorhombic.
        a, b, c = (rand_edge(rng) for _ in range(3))
        for L in letters_any:
            add("o", "O", L, a, b, c)
        add("o nearly equal", "O", rng.choice(letters_any), a, a * (1 + rng.uniform(-3e-5, 3e-5)), c,
            ideal=(a, a, c, 90, 90, 90))
        add("o C as hexagonal", "O", "C", a, a * math.sqrt(3) * (1 + 1e-6), c,
            ideal=(a, a * math.sqrt(3), c, 90, 90, 90))
        add("o I as cubic F", "O", "I", a, a, a * math.sqrt(2), ideal=(a, a, a * math.sqrt(2), 90, 90, 90))
        add("o F as cubic", "O", "F", a, a, a * (1 + 1e-5), ideal=(a, a, a, 90, 90, 90))
        add("o long thin", "O", rng.choice(letters_any), a, b, 25 * c)

        # Tetragonal.
        a, c = rand_edge(rng), rand_edge(rng)
        for L in "PICF":
            add("t", "T", L, a, c=c)
        add("t nearly cubic", "T", rng.choice("PICF"), a, c=a * (1 + 2e-5), ideal=(a, a, a, 90, 90, 90))
        add("t I as cubic F", "T", "I", a, c=a * math.sqrt(2), ideal=(a, a, a * math.sqrt(2), 90, 90, 90))
        add("t long", "T", rng.choice("PI"), a, c=30 * a)

        # Hexagonal and rhombohedral.
        a, c = rand_edge(rng), rand_edge(rng)
        add("hP", "H", "P", a, c=c)
        add("hP nearly", "H", "P", a, c=a * (1 + 1e-5), ideal=(a, a, a, 90, 90, 120))
        add("hR hexagonal axes", "R", "R", a, c=c)
        add("hR hexagonal axes cubic", "R", "R", a, c=a * math.sqrt(6) / 2, ideal=(a, a, a * math.sqrt(6) / 2, 90, 90, 120))
        al = rng.uniform(30, 115)
        for L in "RPIF":
            add("hR rhombohedral axes", "R", L, a, alpha=al)
        add("hR near 90", "R", "R", a, alpha=near(rng, 90), ideal=(a, a, a, 90, 90, 90))
        add("hR near 60", "R", "R", a, alpha=near(rng, 60), ideal=(a, a, a, 60, 60, 60))
        add("hR exact 60", "R", "R", a, alpha=60.0)
        bcc = math.degrees(math.acos(-1.0 / 3.0))
        add("hR near 109.47", "R", "R", a, alpha=bcc + rng.choice([-1, 1]) * rng.uniform(0.0005, 0.01),
            ideal=(a, a, a, bcc, bcc, bcc))

        # Cubic.
        a = rand_edge(rng)
        for L in "PIF":
            add("c", "C", L, a)
    return cases


# Special lattices: (label, Hall symbol of the centering, conventional cell from an edge a and
# two more edges b, c).
def special_lattices(a, b, c):
    return [
        ("equal edges a = b", " P 1", (a, a, c, 75.0 + b, 82.0 + c / 3, 95.0 + a)),
        ("equal edges b = c", " P 1", (a, b, b, 101.0 + c / 2, 84.0 + a, 78.0 + b)),
        ("equal edges a = b = c", " P 1", (a, a, a, 80.0 + b, 86.0 + c / 2, 97.0 + a / 2)),
        ("cubic F", " F 1", (a, a, a, 90, 90, 90)),
        ("cubic I", " I 1", (a, a, a, 90, 90, 90)),
        ("cubic P", " P 1", (a, a, a, 90, 90, 90)),
        ("tetragonal I", " I 1", (a, a, c, 90, 90, 90)),
        ("hexagonal", " P 1", (a, a, c, 90, 90, 120)),
        ("rhombohedral", " R 1", (a, a, c, 90, 90, 120)),
        ("orthohexagonal C", " C 1", (a, a * math.sqrt(3), c, 90, 90, 90)),
        ("orthorhombic C", " C 1", (a, b, c, 90, 90, 90)),
        ("orthorhombic F", " F 1", (a, b, c, 90, 90, 90)),
        ("orthorhombic I", " I 1", (a, b, c, 90, 90, 90)),
        ("monoclinic C", " C 1", (a, b, c, 90, 95.0 + 20 * c / (a + b + c), 90)),
        ("monoclinic C pseudo-orthorhombic", " C 1", (a, b, c, 90, 90.1, 90)),
    ]


def near_special_cases(rng, per_lattice):
    """Cells of each special lattice with edges changed by up to 1.0E-3 relative and angles by up
    to 0.05 degree (log-uniform, down to 1.0E-7 and 1.0E-6), on the axes of a random unimodular
    matrix, punched as anorthic P cells."""
    cases = []
    labels = [x[0] for x in special_lattices(1, 2, 3)]
    for label in labels:
        drawn = 0
        while drawn < per_lattice:
            a, b, c = (rand_edge(rng, 3, 12) for _ in range(3))
            _, hall, conventional = next(x for x in special_lattices(a, b, c) if x[0] == label)
            cs = crystal.symmetry(unit_cell=conventional, space_group=sgtbx.space_group(hall))
            primitive = cs.change_basis(cs.change_of_basis_op_to_primitive_setting()).unit_cell().parameters()
            edge_change, angle_change = 10 ** rng.uniform(-7, -3), 10 ** rng.uniform(-6, math.log10(0.05))
            p = [x * (1 + rng.uniform(-edge_change, edge_change)) for x in primitive[:3]]
            p += [x + rng.uniform(-angle_change, angle_change) for x in primitive[3:]]
            if volume_factor(*p[3:]) < 0.05:
                continue
            m = [1, 0, 0, 0, 1, 0, 0, 0, 1]
            if rng.random() < 0.8:
                while True:
                    m = [rng.randint(-2, 2) for _ in range(9)]
                    det = (m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6])
                           + m[2] * (m[3] * m[7] - m[4] * m[6]))
                    if det == 1:
                        break
            cb = sgtbx.change_of_basis_op(sgtbx.rt_mx(sgtbx.rot_mx(m, 1))).inverse()
            q = uctbx.unit_cell(p).change_basis(cb).parameters()
            if max(q[:3]) < 99 and all(15 < x < 165 for x in q[3:]) and volume_factor(*q[3:]) > 0.02:
                cases.append(Case("near " + label, "A", "P", *q, near_special=True))
                drawn += 1
    return cases


def extreme_cases(rng, count):
    """Cells that need many reduction rounds, with the volume factor kept above 2.0E-4 (the cell
    check refuses 1.0E-4)."""
    cases = [Case("x nearly parallel (reproducer)", "A", "P", 10.0, 10.001, 2600.0, 59.42605, 60.0, 1.0,
                  extreme=True)]

    def add(label, *args):
        cases.append(Case("x " + label, *args, extreme=True))

    def longest(x):
        return min(x, 99999.0)  # the widest edge the cell card holds

    def valid(al, be, ga):
        return all(0.5 < x < 179.5 for x in (al, be, ga)) and volume_factor(al, be, ga) > 2.0e-4

    while len(cases) < count:
        kind = len(cases) % 5
        a = rand_edge(rng, 3, 10)
        if kind == 0:
            # Two short edges nearly parallel and nearly equal, a long one far out of line with
            # them: one round for each length of their short difference along the long edge.
            b = a * (1 + rng.uniform(-1e-3, 1e-3))
            c = longest(a * 10 ** rng.uniform(3, 3.7))
            ga = rng.uniform(0.7, 1.5)
            be = rng.uniform(30, 150)
            al = be + rng.uniform(-0.7, 0.7) * ga
            if valid(al, be, ga):
                add("nearly parallel", "A", "P", a, b, c, al, be, ga)
        elif kind == 1:
            # Edge ratio up to 10^4, angles anywhere.
            b = rand_edge(rng, 3, 10)
            c = longest(a * 10 ** rng.uniform(3, 4))
            al, be, ga = triclinic_angles(rng)
            add("edge ratio 10^4", "A", rng.choice("PABCIF"), a, b, c, al, be, ga)
        elif kind == 2:
            # The long edge nearly in the plane of the short ones: alpha close to beta + gamma.
            b = rand_edge(rng, 3, 10)
            c = a * 10 ** rng.uniform(2, 3.5)
            be, ga = rng.uniform(20, 80), rng.uniform(20, 80)
            al = be + ga - rng.uniform(0.3, 2.0)
            if valid(al, be, ga):
                add("long edge in the plane", "A", "P", a, b, c, al, be, ga)
        elif kind == 3:
            # A nearly flat cell: the three angles adding up to nearly 360 degrees.
            b, c = rand_edge(rng, 3, 10), a * 10 ** rng.uniform(0, 3)
            al, be = rng.uniform(100, 140), rng.uniform(100, 140)
            ga = 360 - al - be - rng.uniform(0.3, 2.0)
            if valid(al, be, ga):
                add("nearly flat", "A", rng.choice("PI"), a, b, c, al, be, ga)
        else:
            # Monoclinic and centred cells with one edge 10^3 to 10^4 times the others.
            b = rand_edge(rng, 3, 10)
            c = longest(a * 10 ** rng.uniform(3, 4))
            add("monoclinic long", "M", rng.choice("PCI"), a, b, c, None, rng.uniform(95, 170))
    return cases


def parse(block):
    out = {}
    for line in block:
        key, _, rest = line.partition(" ")
        out.setdefault(key, []).append(rest)
    return out


def numbers(text):
    return [float(x) for x in text.split()]


def primitive_niggli(cell, group):
    """cctbx's Niggli cell of the primitive lattice of `cell` centred by `group`, and the change
    of basis from `cell` to it."""
    cs = crystal.symmetry(unit_cell=cell, space_group=group)
    to_primitive = cs.change_of_basis_op_to_primitive_setting()
    primitive = cs.change_basis(to_primitive).unit_cell()
    to_niggli = primitive.change_of_basis_op_to_niggli_cell(iteration_limit=ORACLE_ITERATIONS)
    return primitive.change_basis(to_niggli), (to_primitive, to_niggli)


def gemmi_niggli(primitive):
    """gemmi's Niggli cell of a primitive cell, and the iterations it took."""
    g = gemmi.GruberVector(gemmi.UnitCell(*primitive.parameters()), None)
    iterations = g.niggli_reduce(iteration_limit=ORACLE_ITERATIONS)
    return g.cell_parameters(), iterations


def centring_group(case, completed, letter):
    if case.system == "R" and letter == "R":
        hex_axes = abs(completed[5] - 120.0) < 1e-6 and abs(completed[3] - 90.0) < 1e-6
        return sgtbx.space_group(" R 1") if hex_axes else sgtbx.space_group(" P 1")
    return sgtbx.space_group(HALL.get(letter, " P 1"))


def lattice_of(case, completed, letter):
    """The input cell, the Niggli cell of its primitive lattice, the number of lattice points of
    the centering, and the cells the reduction may give: the Niggli cell, then the actual lattice
    on the axes of each Niggli cell of the ideal lattice."""
    cell = uctbx.unit_cell(completed)
    group = centring_group(case, completed, letter)
    started = time.perf_counter()
    try:
        niggli, (to_primitive, _) = primitive_niggli(cell, group)
    except iteration_limit_exceeded:
        # cctbx's reduction cycles near a few special lattices (those where no cell is a Niggli
        # cell at its tolerance); the reduced cell is then judged by the predicate alone.
        cs = crystal.symmetry(unit_cell=cell, space_group=group)
        niggli = cs.change_basis(cs.change_of_basis_op_to_primitive_setting()).unit_cell()
        case.oracle_cycled = True
        return cell, niggli, group.order_z(), []
    case.oracle_seconds = {"cctbx": time.perf_counter() - started}
    candidates = [niggli.parameters()]
    if case.extreme:
        started = time.perf_counter()
        g, case.gemmi_iterations = gemmi_niggli(cell.change_basis(to_primitive))
        case.oracle_seconds["gemmi"] = time.perf_counter() - started
        candidates.append(g)
    if case.ideal is not None:
        ideal_niggli, to_ideal_niggli = primitive_niggli(uctbx.unit_cell(case.ideal), group)
        on_ideal_axes = cell.change_basis(to_ideal_niggli[0]).change_basis(to_ideal_niggli[1])
        for op in sgtbx.lattice_symmetry_group(ideal_niggli, max_delta=0.001):
            turn = sgtbx.change_of_basis_op(sgtbx.rt_mx(op.r()))
            candidates.append(on_ideal_axes.change_basis(turn).parameters())
    return cell, niggli, group.order_z(), candidates


def same_cell(p, q, angle_tol=ANGLE_TOL_DEG):
    return (all(abs(p[i] - q[i]) <= EDGE_REL_TOL * q[i] for i in range(3))
            and all(abs(p[i] - q[i]) <= angle_tol for i in range(3, 6)))


def angle_diff(x, y):
    return abs(x - y)


def check(case, result):
    faults = []
    case.matched = None
    case.verdicts = None
    case.oracle_seconds = {}
    if "accepted" not in result or result["accepted"][0].strip() != "1":
        return ["cell not accepted"]
    case.failed_reduction = False
    for line in result.get("report", []):
        if any(text in line for text in FAILURE_TEXTS):
            case.failed_reduction = True
            faults.append("the reduction failed: " + line.strip())
    completed = numbers(result["completed"][0][2:])
    reduced = numbers(result["reduced"][0])
    qx = numbers(result["qxcell"][0])
    sg = result["spacegroup"][0]
    letter = sg[1] if len(sg) > 1 else case.letter
    if letter == " ":
        letter = "P"
    case.oracle_cycled = False
    try:
        cell, niggli, points, candidates = lattice_of(case, completed[:6], letter)
    except ValueError as e:  # a cell that cctbx takes as flat
        return faults + ["cctbx refuses the cell: %s" % e]
    if case.oracle_cycled and not case.near_special:
        faults.append("cctbx's reduction exceeded its iteration limit")
    m = numbers(result["reducedmatrix"][0])
    rows = [m[0:3], m[3:6], m[6:9]]
    hex_axes_r = case.system == "R" and abs(completed[5] - 120.0) < 1e-6 and abs(completed[3] - 90.0) < 1e-6
    centring = "R" if hex_axes_r and letter == "R" else (letter if letter in "ABCIF" else "P")
    if not spans_one_lattice_point(rows, centring):
        faults.append("reduced axes %s are not a primitive cell of the %s lattice" % (rows, centring))
    # Volumes.
    # The cell check computes the volume in single precision: the terms under the root, each
    # rounded to a few units of 6E-8, cancel to D for a flat cell, and V moves by their error
    # over 2D.
    c = [math.cos(math.radians(x)) for x in cell.parameters()[3:]]
    under_root = 1 - c[0] ** 2 - c[1] ** 2 - c[2] ** 2 + 2 * c[0] * c[1] * c[2]
    input_tol = VOLUME_REL_TOL + 4.0e-7 / under_root
    if abs(completed[6] - cell.volume()) > input_tol * cell.volume():
        faults.append("input volume %.6f, cctbx %.6f" % (completed[6], cell.volume()))
    if abs(reduced[6] - niggli.volume()) > VOLUME_REL_TOL * niggli.volume():
        faults.append("reduced volume %.6f, cctbx primitive cell %.6f" % (reduced[6], niggli.volume()))
    if abs(reduced[6] * points - cell.volume()) > VOLUME_REL_TOL * cell.volume():
        faults.append("reduced volume %.6f times %d points is not the input volume %.6f"
                      % (reduced[6], points, cell.volume()))
    det = qx[8]
    if abs(qx[6] - abs(det) * cell.volume()) > VOLUME_REL_TOL * cell.volume():
        faults.append("QX volume %.6f, input volume times determinant %.6f" % (qx[6], abs(det) * cell.volume()))

    # The reduced cell against the Niggli cell (or, near a boundary, the ideal's Niggli axes).
    matched = next((k for k, q in enumerate(candidates) if same_cell(reduced, q)), None)
    # Judged on the form the reduction ended with, in double, not on the metric of the reduced
    # axes computed here again: the reduction takes the metric of the input cell from its REALs
    # (single-precision cosines), which moves the terms by up to 1E-7 of the longest square, a
    # few per cent of the tolerance in a long cell, and a cell that the reduction found reduced
    # with a term that close to the tolerance is then judged on another metric than its own.
    # (The cell rounded to REALs on card D moves the terms as much; it is not what the reduction
    # tested.) The form must be that metric up to such rounding.
    exact = numbers(result["exactform"][0])
    form, tolerance = exact[:6], exact[6]
    axes = reduced_metric(completed[:6], rows).metrical_matrix()
    axes = axes[:3] + (axes[5], axes[4], axes[3])  # A, B, C, D, E, F
    if any(abs(x - y) > s for x, y, s in zip(form, axes, metric_spread(completed[:3], rows))):
        faults.append("reduced form %s is not the metric of the reduced axes %s" % (form, axes))
    exact_cell = uctbx.unit_cell(metrical_matrix=tuple(form[:3]) + (form[5], form[4], form[3]))
    full_tolerance = reduction_tolerance(exact_cell.volume())
    case.tolerance_narrowed = tolerance < 0.999 * full_tolerance
    # A narrower tolerance only where no cell of the lattice meets the conditions at the full one.
    if case.tolerance_narrowed and some_cell_reduced_within(exact_cell, full_tolerance):
        faults.append("tolerance narrowed to %.3e, yet a cell of the lattice is reduced at %.3e"
                      % (tolerance, full_tolerance))
    case.verdicts = niggli_verdicts(exact_cell, tolerance)
    # Required of every cell. gemmi's verdict is counted: its reduction settles signs and equal
    # edges exactly, without the tolerance.
    if not case.verdicts["cctbx"]:
        faults.append("reduced cell is not a Niggli cell by cctbx at the tolerance %.3e" % tolerance)
    if matched is None and case.near_special:
        matched = "near special"  # a Niggli cell at the tolerance; which of them is not fixed
    elif matched is None and case.verdicts["cctbx"]:
        matched = "tolerance"
    if matched is None:
        faults.append("reduced cell %s, Niggli cell %s" % (
            " ".join("%.5f" % x for x in reduced[:6]),
            " or ".join(" ".join("%.5f" % x for x in q) for q in candidates[:1 + case.extreme])))
    case.matched = matched
    # Shape of the QX cell.
    qa, qb, qc, qal, qbe, qga = qx[:6]
    def right(x):
        return abs(x - 90.0) < 0.01
    shape_ok = True
    if case.system == "M":
        shape_ok = right(qal) and right(qga)
    elif case.system == "O":
        shape_ok = right(qal) and right(qbe) and right(qga) and qc <= qa <= qb
    elif case.system == "T":
        shape_ok = right(qal) and right(qbe) and right(qga) and abs(qa - qb) < 1e-4 * qa
    elif case.system in "HR":
        shape_ok = right(qal) and right(qbe) and abs(qga - 120.0) < 0.01 and abs(qa - qb) < 1e-4 * qa
    elif case.system == "C":
        shape_ok = right(qal) and right(qbe) and right(qga) and abs(qa - qb) < 1e-4 * qa and abs(qa - qc) < 1e-4 * qa
    if not shape_ok:
        faults.append("QX cell %s does not have the shape of system %s" % (qx[:6], case.system))
    return faults


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    probe = argv[1]
    seed, count, extreme, special = 20240501, 3000, 60, 200
    if "--seed" in argv:
        seed = int(argv[argv.index("--seed") + 1])
    if "--count" in argv:
        count = int(argv[argv.index("--count") + 1])
    if "--extreme" in argv:
        extreme = int(argv[argv.index("--extreme") + 1])
    if "--special" in argv:
        special = int(argv[argv.index("--special") + 1])
    rng = random.Random(seed)
    cases = draw_cases(rng, count) + extreme_cases(rng, extreme) + near_special_cases(rng, special)
    text = "\n".join(c.probe_line() for c in cases) + "\n"
    run = subprocess.run([probe, "--batch"], input=text, capture_output=True, text=True)
    blocks, block = [], []
    for line in run.stdout.splitlines():
        if line == "end":
            blocks.append(block)
            block = []
        else:
            block.append(line)
    if len(blocks) != len(cases):
        print("probe returned %d results for %d cells (status %d)\n%s"
              % (len(blocks), len(cases), run.returncode, run.stderr[-2000:]))
        return 1
    failed = 0
    by_label = {}
    on_ideal_axes = 0
    at_tolerance = []
    # Worst seconds for one cell: the cell steps over all cells and over the extreme ones, and
    # each oracle; with the cell that took them.
    worst = {}

    def note(key, seconds, case):
        if key not in worst or seconds > worst[key][0]:
            worst[key] = (seconds, case)

    for case, block in zip(cases, blocks):
        result = parse(block)
        faults = check(case, result)
        by_label.setdefault(case.label, [0, 0])[0] += 1
        if "seconds" in result:
            note("telworn, all cells", float(result["seconds"][0]), case)
            if case.extreme:
                note("telworn, extreme cells", float(result["seconds"][0]), case)
        for oracle, seconds in case.oracle_seconds.items():
            note(oracle + (", extreme cells" if case.extreme else ", all other cells"), seconds, case)
        if case.matched == "tolerance":
            at_tolerance.append(case)
        elif case.matched and not case.extreme:
            on_ideal_axes += 1
        if faults:
            failed += 1
            by_label[case.label][1] += 1
            if failed <= 40:
                print("FAIL %-24s %s" % (case.label, case.probe_line()))
                for f in faults:
                    print("     " + f)
                for line in block:
                    if line.startswith(("reduced", "qxcell", "qxmatrix")):
                        print("     | " + line)
    print("%d cells, %d disagree (seed %d); %d near-boundary cells reduced on the axes of their ideal"
          % (len(cases), failed, seed, on_ideal_axes))
    print("%d cells within the reduction's tolerances of a boundary, reduced to another Niggli cell"
          " at those tolerances:" % len(at_tolerance))
    for case in at_tolerance:
        print("  %-24s %s" % (case.label, case.probe_line()))
    # The Niggli predicates over every cell reduced.
    judged = [c for c in cases if getattr(c, "verdicts", None)]
    near = [c for c in judged if c.near_special]
    for key in sorted(judged[0].verdicts) if judged else []:
        tolerance = "the reduction's tolerance" if key in ("cctbx", "gemmi") else "relative epsilon " + key.split()[1]
        print("Niggli cells by %s at %s: %d of %d cells, %d of %d near special lattices"
              % (key.split()[0], tolerance, sum(c.verdicts[key] for c in judged), len(judged),
                 sum(c.verdicts[key] for c in near), len(near)))
    cycled = [c for c in judged if c.oracle_cycled]
    print("%d near-special cells on which cctbx's own reduction exceeded its iteration limit" % len(cycled))
    for case in cycled:
        print("  %-24s %s" % (case.label, case.probe_line()))
    narrowed = [c for c in judged if c.tolerance_narrowed]
    print("%d cells of lattices with no cell reduced within the tolerance (by cctbx's predicate),"
          " reduced within a tenth of it or less:" % len(narrowed))
    for case in narrowed:
        print("  %-24s %s" % (case.label, case.probe_line()))
    for key in sorted(worst):
        seconds, case = worst[key]
        print("worst time per cell, %-26s %9.6f s  %s" % (key, seconds, case.probe_line()))
    slowest = max((c for c in cases if c.extreme), key=lambda c: getattr(c, "gemmi_iterations", 0), default=None)
    if slowest is not None:
        print("most iterations gemmi needed for an extreme cell: %d" % slowest.gemmi_iterations)
    for label, (n, bad) in sorted(by_label.items()):
        if bad:
            print("  %-26s %4d of %4d disagree" % (label, bad, n))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

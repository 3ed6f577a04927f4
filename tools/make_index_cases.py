#!/usr/bin/python3
"""Line lists for the tests and the benchmark of telworn-index, calculated with cctbx.

Each case is a structure (a CIF of tests/import/data, published, or a random structure of
cctbx in a chosen space group and cell), its pattern calculated for Cu Ka1 (|F|^2, multiplicity,
flat-specimen Lorentz-polarisation; reflections closer than 0.03 degrees one line), then made as
rough as a measurement: 2-theta noise (sigma 0.01 degree, at most 0.03), a zero shift, weak lines
lost, an impurity line added. The file gives the primitive Niggli cell of the structure (cctbx)
in its header, then `2-theta intensity` rows, for `telworn-index --two-theta`.

    /usr/bin/python3 tools/make_index_cases.py tests/indexing/data/cases        # the test cases
    /usr/bin/python3 tools/make_index_cases.py --benchmark 12 /tmp/cases        # 12 random per system
    /usr/bin/python3 tools/make_index_cases.py --cifs tests/indexing/data/cod /tmp/cod   # a case per CIF

Run it with Debian's /usr/bin/python3 (python3-cctbx).
"""
import argparse
import math
import os
import random
import re
import sys

from cctbx import crystal, miller, sgtbx, uctbx
from cctbx.eltbx import xray_scattering
from cctbx.development import random_structure
import iotbx.cif

LAMBDA = 1.5405981
HERE = os.path.dirname(os.path.abspath(__file__))
CIFS = os.path.join(HERE, "..", "tests", "import", "data")

# name, source (CIF path under tests/import/data, or space group and cell), lines, roughening
# (zero shift in degrees, impurity lines, lost weak lines), what the case is for.
CASES = [
    ("cubic_cattierite", "real/cod_9008393_cattierite.cif", 20, (0.05, 1, True), "COD 9008393, Pa-3"),
    ("cubic_cmo2", "real/cod_9009009_cmo2.cif", 12, (-0.08, 0, True), "COD 9009009, Fm-3m"),
    ("cubic_spinel", "examples/spinel.cif", 18, (0.03, 1, True), "spinel, Fd-3m"),
    ("tetragonal_bismoclite", "real/cod_1011175_bismoclite.cif", 25, (-0.04, 1, True), "COD 1011175, P4/nmm"),
    ("tetragonal_zircon", "examples/zircon.cif", 25, (0.07, 1, True), "zircon, I41/amd"),
    ("hexagonal_quartz", "examples/quartz.cif", 25, (0.06, 1, True),
     "quartz, P3221: hexagonal, whose lines an orthohexagonal C cell indexes too"),
    ("rhombohedral_magnesite", "real/magnesite_bromiley2007.cif", 25, (-0.05, 1, True), "magnesite, R-3c"),
    ("rhombohedral_calcite", "examples/calcite.cif", 25, (0.02, 1, True), "calcite, R-3c"),
    ("orthorhombic_forsterite", "real/amcsd_0020681_forsterite_heuer.cif", 25, (0.08, 1, True), "forsterite, Pbnm"),
    ("orthorhombic_organic", "real/cu3182sup1.cif", 25, (-0.03, 1, True), "P212121, organic, long cell"),
    ("monoclinic_cryolite", "real/amcsd_0014033_cryolite.cif", 25, (0.04, 1, True),
     "cryolite, P21/n with beta 90.195: a monoclinic cell with beta near 90"),
    ("monoclinic_diopside", "real/diopside_2gpa_am2008.cif", 25, (-0.06, 1, True), "diopside, C2/c"),
    ("monoclinic_richterite", "real/amcsd_0001574_richterite.cif", 25, (0.03, 1, True), "richterite, C2/m"),
    ("monoclinic_thpp", "real/thpp.cif", 25, (0.0, 0, True), "P21/n, organic"),
    ("triclinic_albite", "examples/albite.cif", 25, (0.05, 1, True), "low albite, C-1"),
    ("triclinic_random", ("P-1", (6.2, 7.4, 8.9, 101.3, 95.7, 108.2)), 25, (-0.07, 1, True), "random P-1"),
    ("orthorhombic_a_near_b", ("Pnma", (5.502, 5.517, 7.804, 90, 90, 90)), 25, (0.05, 1, True),
     "an orthorhombic cell with a and b 0.3 % apart"),
    ("tetragonal_long_axis", ("P4/mmm", (3.905, 3.905, 41.2, 90, 90, 90), 6), 25, (0.04, 1, True),
     "a long axis: c/a = 10.6"),
    ("orthorhombic_dominant_zone", ("Pbam", (14.8, 11.3, 2.95, 90, 90, 90)), 25, (-0.05, 1, True),
     "a dominant zone: one short axis, so the first lines are nearly all hk0"),
    ("monoclinic_random", ("P21/c", (7.13, 9.41, 11.02, 90, 104.6, 90)), 25, (0.06, 1, True), "random P21/c"),
    ("hexagonal_random", ("P63/m", (9.37, 9.37, 6.88, 90, 90, 120)), 25, (-0.03, 1, True), "random P63/m"),
]

# Space groups and cell shapes the benchmark draws random structures from, per system.
BENCHMARK = {
    "cubic": ["Pm-3m", "Fm-3m", "Im-3m", "Pa-3", "Fd-3m", "Ia-3"],
    "tetragonal": ["P4/mmm", "I4/mmm", "P42/mnm", "I41/amd", "P4/nmm", "P4/n"],
    "hexagonal": ["P6/mmm", "P63/mmc", "P-3m1", "P63/m", "P6/m", "P-31m"],
    "rhombohedral": ["R-3m", "R-3c", "R-3"],
    "orthorhombic": ["Pmmm", "Pnma", "Cmcm", "Immm", "Fmmm", "Pbca", "Cmca"],
    "monoclinic": ["P2/m", "P21/c", "C2/m", "C2/c", "P21/m"],
    "triclinic": ["P-1"],
}


def structure_from_cif(path):
    structures = iotbx.cif.reader(file_path=path).build_crystal_structures()
    xs = list(structures.values())[0]
    # An ion the scattering tables lack (S6+, B3+, H1+ ...) scatters as its element here, D as H;
    # a site typed "?" as the element its label begins with.
    for sc in xs.scatterers():
        try:
            xray_scattering.wk1995(sc.scattering_type, True)
        except (RuntimeError, ValueError):
            element = re.match(r"[A-Z][a-z]?", sc.scattering_type.capitalize()) or re.match(r"[A-Z][a-z]?", sc.label)
            sc.scattering_type = "H" if element.group(0) == "D" else element.group(0)
    return xs


def formula_of(path):
    for block in iotbx.cif.reader(file_path=path).model().values():
        if "_chemical_formula_sum" in block:
            return " ".join(str(block["_chemical_formula_sum"]).split())
    return "?"


def system_of(xs):
    """The lattice system the case's name begins with: trigonal groups go by their lattice."""
    info = xs.space_group_info()
    system = info.group().crystal_system().lower()
    if system == "trigonal":
        return "rhombohedral" if info.type().lookup_symbol().startswith("R") else "hexagonal"
    return system


def cif_cases(cifs, folder, seed):
    """A case from every CIF of the folder, roughened as the benchmark's random cases are. Each file
    draws from a generator of its own, seeded by the seed and its name, so that a CIF added or
    taken away leaves the other cases as they were."""
    for name in sorted(os.listdir(cifs)):
        if not name.endswith(".cif"):
            continue
        stem = name[:-4]
        rng = random.Random("%d:%s" % (seed, stem))
        try:
            xs = structure_from_cif(os.path.join(cifs, name))
            formula = formula_of(os.path.join(cifs, name))
            write_case(folder, "%s_cod%s" % (system_of(xs), stem), xs, 25, (rng.uniform(-0.1, 0.1), 1, True),
                       "COD %s, %s, %s" % (stem, xs.space_group_info().type().lookup_symbol(), formula), rng)
        except Exception as e:
            print("skipped %s: %s" % (name, e), file=sys.stderr)


def random_cell(system, rng):
    # Cubic cells from 5 angstroms: a smaller one has too few lines below 100 degrees.
    a = rng.uniform(5, 12) if system == "cubic" else rng.uniform(3.5, 11)
    if system == "cubic":
        return (a, a, a, 90, 90, 90)
    if system == "tetragonal":
        return (a, a, a * rng.uniform(0.4, 2.5), 90, 90, 90)
    if system in ("hexagonal", "rhombohedral"):
        return (a, a, a * rng.uniform(0.5, 3.0), 90, 90, 120)
    b, c = rng.uniform(3.5, 13), rng.uniform(3.5, 13)
    if system == "orthorhombic":
        return (a, b, c, 90, 90, 90)
    if system == "monoclinic":
        return (a, b, c, 90, rng.uniform(92, 118), 90)
    while True:
        al, be, ga = rng.uniform(75, 115), rng.uniform(75, 115), rng.uniform(75, 115)
        try:
            cell = uctbx.unit_cell((a, b, c, al, be, ga))
            if cell.volume() > 0.5 * a * b * c:
                return (a, b, c, al, be, ga)
        except Exception:
            pass


def random_xs(symbol, cell, rng, atoms=None, general=False):
    info = sgtbx.space_group_info(symbol)
    uc = uctbx.unit_cell(cell)
    order = info.group().order_z()
    # About one atom per 15 cubic angstroms; fewer when they do not fit.
    n = atoms or max(1, min(6, int(round(uc.volume() / 15.0 / order))))
    if general:
        n = max(1, min(n, int(uc.volume() / 10.0 / order)))
    elements = ["Si", "O", "Mg", "O", "Al", "O"]
    seed = rng.randrange(1 << 30)
    import scitbx.random
    scitbx.random.set_random_seed(seed)
    random.seed(seed)
    while True:
        try:
            return random_structure.xray_structure(space_group_info=info, unit_cell=cell, elements=elements[:n],
                                                   min_distance=1.2, u_iso=0.01, general_positions_only=general)
        except RuntimeError:
            if n == 1:
                raise
            n -= 1


def pattern(xs, lines_wanted):
    """(two-theta, intensity 1..100) of the first lines, by increasing angle."""
    d_min = LAMBDA / 2 / math.sin(math.radians(50))
    ms = miller.build_set(crystal_symmetry=xs, anomalous_flag=False, d_min=d_min)
    fc = ms.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc()
    refl = []
    for f, m, d in zip(fc.data(), ms.multiplicities().data(), ms.d_spacings().data()):
        t = math.asin(LAMBDA / (2 * d))
        lp = (1 + math.cos(2 * t) ** 2) / (math.sin(t) ** 2 * math.cos(t))
        refl.append((math.degrees(2 * t), m * abs(f) ** 2 * lp))
    refl.sort()
    groups = []
    for r in refl:
        if groups and r[0] - groups[-1][0][0] < 0.03:
            groups[-1].append(r)
        else:
            groups.append([r])
    top = max(sum(r[1] for r in g) for g in groups)
    out = []
    for g in groups:
        strongest = max(g, key=lambda r: r[1])
        scaled = int(100.0 * sum(r[1] for r in g) / top + 0.5)
        if scaled >= 1:
            out.append((strongest[0], scaled))
    return out[:lines_wanted]


def roughen(lines, zero, impurities, lose, rng):
    out = []
    for tt, inten in lines:
        if lose and inten <= 3 and rng.random() < 0.5:
            continue
        noise = max(-0.03, min(0.03, rng.gauss(0, 0.01)))
        out.append((tt + zero + noise, inten))
    lo, hi = out[0][0], out[-1][0]
    for _ in range(impurities):
        for _attempt in range(100):
            tt = rng.uniform(lo + 2, hi)
            if all(abs(tt - x[0]) > 0.3 for x in out):
                out.append((tt, rng.randint(4, 12)))
                break
    out.sort()
    return out


def niggli(xs):
    p = xs.primitive_setting()
    return p.niggli_cell().unit_cell().parameters()


def write_case(folder, name, xs, lines_wanted, rough, note, rng):
    lines = pattern(xs, lines_wanted)
    zero, impurities, lose = rough
    rough_lines = roughen(lines, zero, impurities, lose, rng)
    sym = xs.crystal_symmetry()
    with open(os.path.join(folder, name + ".txt"), "w") as f:
        f.write("# %s\n" % note)
        f.write("# space group: %s\n" % sym.space_group_info().type().lookup_symbol())
        f.write("# cell: %s\n" % " ".join("%.5f" % v for v in sym.unit_cell().parameters()))
        f.write("# niggli: %s\n" % " ".join("%.5f" % v for v in niggli(xs)))
        f.write("# zero shift %.3f, %d impurity line(s), 2-theta noise sigma 0.01 (at most 0.03)\n" % (zero, impurities))
        for tt, inten in rough_lines:
            f.write("%9.4f %4d\n" % (tt, inten))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("folder")
    ap.add_argument("--benchmark", type=int, default=0, help="random structures per system instead of the test cases")
    ap.add_argument("--cifs", metavar="DIR", help="a case from each CIF of DIR instead of the test cases")
    ap.add_argument("--seed", type=int, default=20270102)
    args = ap.parse_args()
    os.makedirs(args.folder, exist_ok=True)
    if args.cifs:
        cif_cases(args.cifs, args.folder, args.seed)
        return
    rng = random.Random(args.seed)
    if args.benchmark:
        for system, groups in BENCHMARK.items():
            for k in range(args.benchmark):
                symbol = groups[k % len(groups)]
                cell = random_cell(system, rng)
                zero = rng.uniform(-0.1, 0.1)
                try:
                    # Atoms on general positions only: on special ones a random structure often
                    # has a translation of its own, and its lines a smaller cell than the lattice.
                    xs = random_xs(symbol, cell, rng, general=True)
                    write_case(args.folder, "%s_%02d" % (system, k), xs, 25, (zero, 1, True),
                               "random %s %s" % (system, symbol), rng)
                except Exception as e:
                    print("skipped %s %s: %s" % (system, symbol, e), file=sys.stderr)
        return
    for name, source, lines_wanted, rough, note in CASES:
        if isinstance(source, str):
            xs = structure_from_cif(os.path.join(CIFS, source))
        else:
            xs = random_xs(source[0], source[1], rng, source[2] if len(source) > 2 else None)
        write_case(args.folder, name, xs, lines_wanted, rough, note, rng)


if __name__ == "__main__":
    main()

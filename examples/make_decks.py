#!/usr/bin/python3
"""Writes the example decks of examples/ (all but corundum.dat) from the published data below.

Run with Debian's interpreter, which has python3-cctbx:  /usr/bin/python3 examples/make_decks.py
The decks are rewritten in place; the script prints, for each structure, its density and the
shortest cation-anion distances, which check the coordinates typed below.

The lines of every deck are computed, not measured: the structure of the substance (cell,
space group, atomic positions, isotropic displacement parameters) goes through cctbx to the
structure factors of every reflection down to the deck's smallest d-spacing, for Cu Ka1
(1.5405981 A). The intensity of a reflection is m |F|^2 Lp with Lp = (1 + cos^2 2t) /
(sin^2 t cos t) (flat specimen, no absorption correction, no anomalous dispersion, neutral-atom
scattering factors of the International Tables, 1992). Reflections closer than 0.03 degrees in
2-theta are one line, punched with the d-spacing and the indices of its strongest member and the
summed intensity; intensities are scaled to 100 for the strongest line and rounded, and lines
that round to 0 are left out. The d-spacings come from the cell as punched on the deck, so the
pattern agrees with the deck's own cell. I/Icor on card G is computed the same way: the strongest
line of the substance against the 113 line of corundum, per unit mass.
"""
import math
import os

from cctbx import adptbx, crystal, miller, sgtbx, xray
from cctbx.array_family import flex

LAMBDA = 1.5405981
HERE = os.path.dirname(os.path.abspath(__file__))


# --- cards ------------------------------------------------------------------------------------

def put(buf, column, text):
    """Puts text into the 80-column buffer starting at 1-based column `column`."""
    for i, ch in enumerate(text):
        buf[column - 1 + i] = ch


def card(ident, system, ctype, fields, seq=None):
    """A card image: fields is a list of (first column, text); seq goes to column 71 (or 70-71)."""
    buf = [" "] * 80
    for column, text in fields:
        put(buf, column, text)
    if seq is not None:
        if ctype == "I":
            put(buf, 70, "%2d" % seq)
        else:
            put(buf, 71, "%d" % (seq % 10))
    put(buf, 72, ident)
    put(buf, 79, system)
    put(buf, 80, ctype)
    text = "".join(buf)
    assert len(text) == 80
    return text


def control_card(ijob, incodn, ibk, iwho, ifrmt, ithmx, iphkl=0, idolsq=0, ixqx=0, ixpd=0):
    """The control card, layout (7I5,5X,5I5,2(4X,I1))."""
    return ("%5d%5d%5d%5d%5d%5d%5d" % (ijob, incodn, ibk, iwho, 2, 0, 0) + " " * 5 +
            "%5d%5d%5d%5d%5d" % (ifrmt, ithmx, 0, ixqx, ixpd) + "    %1d    %1d" % (iphkl, idolsq))


def fmt_real(value, width, decimals):
    text = "%*.*f" % (width, decimals, value)
    assert len(text) == width, (value, width, decimals)
    return text


# --- structures and patterns --------------------------------------------------------------------

def structure(cell, space_group, atoms):
    """atoms: (label, element, (x, y, z), B)."""
    info = sgtbx.space_group_info(symbol=space_group)
    symmetry = crystal.symmetry(unit_cell=cell, space_group_info=info)
    scatterers = flex.xray_scatterer()
    for label, element, site, b in atoms:
        scatterers.append(xray.scatterer(label=label, site=site, b=b, scattering_type=element))
    xs = xray.structure(crystal_symmetry=symmetry, scatterers=scatterers)
    xs.scattering_type_registry(table="it1992")
    return xs


def contacts(xs, cutoff):
    """Distances from each cation to the anions (O, Cl) around it, shorter than cutoff; for an
    element structure, to the other atoms."""
    p1 = xs.expand_to_p1()
    uc = xs.unit_cell()
    anions = {"O", "Cl"}
    if not anions & {s.scattering_type for s in xs.scatterers()}:
        anions = {s.scattering_type for s in xs.scatterers()}
    lines = []
    for s in xs.scatterers():
        if s.scattering_type in ("O", "Cl"):
            continue
        found = []
        for t in p1.scatterers():
            if t.scattering_type not in anions:
                continue
            for n1 in (-1, 0, 1):
                for n2 in (-1, 0, 1):
                    for n3 in (-1, 0, 1):
                        d = uc.length([t.site[0] + n1 - s.site[0], t.site[1] + n2 - s.site[1],
                                       t.site[2] + n3 - s.site[2]])
                        if 0.01 < d < cutoff:
                            found.append(d)
        found.sort()
        lines.append("%s: %s" % (s.label, " ".join("%.3f" % d for d in found)))
    return lines


def preferred_indices(xs, hkl):
    """The index triple an editor punches for a reflection: among its equivalents (Friedel mates
    included) the one whose first non-zero index is positive, with most non-negative indices,
    then the largest in lexical order (so h >= k >= l in cubic, h >= k in tetragonal)."""
    sym = miller.sym_equiv_indices(xs.space_group(), hkl)
    candidates = {tuple(e.h()) for e in sym.indices()}
    candidates |= {tuple(-v for v in c) for c in candidates}

    def key(c):
        first = next((v for v in c if v != 0), 0)
        return (first > 0, sum(1 for v in c if v >= 0), c)

    return max(candidates, key=key)


def reflections(xs, d_min):
    """(d, two-theta, intensity, hkl) for every reflection with d >= d_min, by decreasing d."""
    ms = miller.build_set(crystal_symmetry=xs, anomalous_flag=False, d_min=d_min)
    fc = ms.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc()
    result = []
    for hkl, f, m, d in zip(fc.indices(), fc.data(), ms.multiplicities().data(), ms.d_spacings().data()):
        t = math.asin(LAMBDA / (2 * d))
        lp = (1 + math.cos(2 * t) ** 2) / (math.sin(t) ** 2 * math.cos(t))
        intensity = m * abs(f) ** 2 * lp
        if intensity < 1e-6:
            continue
        result.append((d, math.degrees(2 * t), intensity, preferred_indices(xs, hkl)))
    result.sort(key=lambda r: -r[0])
    return result


def unresolved_groups(refl, resolution=0.03):
    """Reflections closer than resolution (degrees 2-theta) to the first of their group form one
    line."""
    groups = []
    for r in refl:
        if groups and r[1] - groups[-1][0][1] < resolution:
            groups[-1].append(r)
        else:
            groups.append([r])
    return groups


def pattern(xs, d_min, resolution=0.03):
    """The lines as punched: (d, two-theta, intensity 1..100, hkl), by decreasing d."""
    groups = unresolved_groups(reflections(xs, d_min), resolution)
    top = max(sum(r[2] for r in g) for g in groups)
    lines = []
    for g in groups:
        strongest = max(g, key=lambda r: r[2])
        scaled = int(100.0 * sum(r[2] for r in g) / top + 0.5)
        if scaled >= 1:
            lines.append((strongest[0], strongest[1], scaled, strongest[3]))
    return lines


def per_mass_strongest(xs, d_min):
    """The strongest line's intensity per unit mass (for I/Icor)."""
    groups = unresolved_groups(reflections(xs, d_min))
    top = max(sum(r[2] for r in g) for g in groups)
    return top / (xs.unit_cell().volume() ** 2 * xs.crystal_density())


CORUNDUM = structure((4.7587, 4.7587, 12.9929, 90, 90, 120), "R -3 c :H",
                     [("Al", "Al", (0, 0, 0.35216), 0.19), ("O", "O", (0.30624, 0, 0.25), 0.27)])


def corundum_113_per_mass():
    for d, tt, i, hkl in reflections(CORUNDUM, 1.5):
        if sorted(map(abs, hkl)) == [1, 1, 3]:
            return i / (CORUNDUM.unit_cell().volume() ** 2 * CORUNDUM.crystal_density())
    raise RuntimeError("no 113 line")


# --- decks ------------------------------------------------------------------------------------

def line_cards(ident, system, lines, kind, with_indices=True):
    """Type I cards, three line fields of 23 columns each, numbered in columns 70-71."""
    cards = []
    for n in range(0, len(lines), 3):
        fields = []
        for k, (d, tt, intensity, hkl) in enumerate(lines[n:n + 3]):
            first = 23 * k + 1
            if kind == "D":
                value = fmt_real(d, 7, 4)
            else:
                value = fmt_real(tt, 7, 4 if tt < 100 else 3)
            text = value + "%3d" % intensity + " "
            if with_indices:
                text += "%3d%3d%3d" % hkl
            fields.append((first, text))
        cards.append(card(ident, system, "I", fields, seq=n // 3 + 1))
    return cards


def deck(d):
    """Builds the card images of one deck from its description."""
    ident, system = d["id"], d["system"]
    out = [control_card(**d["control"])]
    cell = d.get("cell_card", {})
    f1 = [(c, t) for c, t in cell.items()]
    out.append(card(ident, system, "1", f1 + d.get("cell_flags", []), seq=None))
    if "esd_card" in d:
        out.append(card(ident, system, "2", list(d["esd_card"].items())))
    if "sg_card" in d:
        out.append(card(ident, system, "3", d["sg_card"]))
    if "flags" in d:
        out.append(card(ident, system, "5", d["flags"]))
    for n, (name, flag) in enumerate(d.get("names", []), 1):
        out.append(card(ident, system, "6", [(1, name), (69, flag)], seq=n))
    for n, formula in enumerate(d.get("formulas", []), 1):
        out.append(card(ident, system, "7", [(1, formula)], seq=n))
    for n, (code, volume, page, year, authors) in enumerate(d.get("references", []), 1):
        text = "%-6s%4s %4s %4s %s" % (code, volume, page, year, authors)
        assert len(text) <= 67 and text[15] == " " and text[20] == " ", text
        out.append(card(ident, system, "9", [(1, text)], seq=n))
    for n, comment in enumerate(d.get("comments", []), 1):
        assert len(comment) <= 67, comment
        out.append(card(ident, system, "B", [(1, comment)], seq=n))
    if "card_f" in d:
        out.append(card(ident, system, "F", d["card_f"]))
    if "card_g" in d:
        out.append(card(ident, system, "G", d["card_g"]))
    out += d.get("line_cards", [])
    out.append(card(ident, system, "K", []))
    return out


def card_f(kind, cutoff, method="C", filt="", standard="", where=""):
    """Card F: radiation, wavelength, input kind (column 30), cut-off (33-37), method (41)."""
    fields = [(1, "CuKa1"), (7, "%.7f" % LAMBDA), (30, kind), (33, cutoff), (41, method)]
    if filt:
        fields.append((21, filt))
    if standard:
        fields.append((50, standard))
    if where:
        fields.append((57, where))
    return fields


def card_g(rir, mark, method="C", kind="I"):
    """Card G: intensity method (1), type (3), I/Icor (5-10), preliminary quality mark (24)."""
    return [(1, method), (3, kind), (5, "%6.2f" % rir), (24, mark)]


def cell_card(a=None, b=None, c=None, alpha=None, beta=None, gamma=None):
    """Card 1 fields: edges F9.5 in columns 1-27, angles F8.4 in 28-51; each value a string."""
    fields = {}
    for column, width, value in ((1, 9, a), (10, 9, b), (19, 9, c), (28, 8, alpha), (36, 8, beta), (44, 8, gamma)):
        if value is not None:
            fields[column] = value.rjust(width)
    return fields


def esd_card(a=None, b=None, c=None, alpha=None, beta=None, gamma=None):
    return cell_card(a, b, c, alpha, beta, gamma)


def sg_card(symbol, z, dm=None, dx=None):
    fields = [(1, symbol), (20, ("%d" % z).rjust(6))]
    if dm is not None:
        fields.append((30, dm.rjust(6)))
    if dx is not None:
        fields.append((38, dx.rjust(6)))
    return fields


def punched_cell(d, hexagonal=False, rhombohedral=False, cubic=False, tetragonal=False):
    """The cell as punched on the deck, completed as the crystal system implies."""
    c = d["cell_card"]
    get = lambda col: float(c[col]) if col in c else None
    a, b, cc, al, be, ga = get(1), get(10), get(19), get(28), get(36), get(44)
    if cubic:
        return (a, a, a, 90, 90, 90)
    if rhombohedral:
        return (a, a, a, al, al, al)
    if hexagonal:
        return (a, a, cc, 90, 90, 120)
    if tetragonal:
        return (a, a, cc, 90, 90, 90)
    return (a, b, cc, al or 90, be or 90, ga or 90)


def example_decks():
    """The description of every deck, its structure in d["xs"]."""
    decks = []

    # Quartz, alpha-SiO2, P3221 (trigonal, hexagonal axes).
    d = dict(id="S000201", system="H", file="quartz.dat",
             control=dict(ijob=1, incodn=1, ibk=0, iwho=2, ifrmt=1, ithmx=100),
             cell_card=cell_card(a="4.91600", c="5.40540"),
             esd_card=esd_card(a="0.00010", c="0.00010"),
             flags=[(1, "I M ")],
             names=[("Silicon Oxide", "P"), ("Quartz", "M")],
             formulas=["Si O2"],
             references=[("AMMIAY", "65", "920", "1980", "Levien, L., Prewitt, C.T., Weidner, D.J.")],
             comments=["Calculated from the structure of quartz, Cu Ka1 radiation."])
    xs = structure(punched_cell(d, hexagonal=True), "P 32 2 1",
                   [("Si", "Si", (0.4697, 0, 2 / 3.), 0.45), ("O", "O", (0.4135, 0.2669, 0.1191 + 2 / 3.), 0.85)])
    d.update(xs=xs, d_min=1.0, kind="D", sg=("P3221", 3, "2.650"), contacts=2.0)
    decks.append(d)

    # Halite, NaCl, Fm-3m (cubic, face centred).
    d = dict(id="S000202", system="C", file="halite.dat",
             control=dict(ijob=1, incodn=1, ibk=0, iwho=2, ifrmt=0, ithmx=140),
             cell_card=cell_card(a="5.64020"),
             esd_card=esd_card(a="0.00010"),
             flags=[(1, "I M ")],
             names=[("Sodium Chloride", "P"), ("Halite, syn", "M")],
             formulas=["Na Cl"],
             references=[("99BOOK", "539", "41", "1953", "Swanson, H.E., Fuyat, R.K. (Circ. 539, II)")],
             comments=["Calculated from the rock-salt structure, Cu Ka1 radiation."])
    xs = structure(punched_cell(d, cubic=True), "F m -3 m",
                   [("Na", "Na", (0, 0, 0), 1.6), ("Cl", "Cl", (0.5, 0.5, 0.5), 1.2)])
    d.update(xs=xs, d_min=0.84, kind="D", sg=("Fm3m", 4, "2.165"), contacts=3.0)
    decks.append(d)

    # Zircon, ZrSiO4, I41/amd (tetragonal, body centred), origin at 2/m.
    d = dict(id="S000203", system="T", file="zircon.dat",
             control=dict(ijob=1, incodn=1, ibk=0, iwho=2, ifrmt=1, ithmx=110),
             cell_card=cell_card(a="6.60400", c="5.97900"),
             esd_card=esd_card(a="0.00100", c="0.00100"),
             flags=[(1, "I M "), (25, "mZRC")],
             names=[("Zirconium Silicate", "P"), ("Zircon", "M")],
             formulas=["Zr ( Si O4 )"],
             references=[("AMMIAY", "56", "782", "1971", "Robinson, K., Gibbs, G.V., Ribbe, P.H.")],
             comments=["Calculated from the structure of zircon, Cu Ka1 radiation."])
    xs = structure(punched_cell(d, tetragonal=True), "I 41/a m d :2",
                   [("Zr", "Zr", (0, 0.75, 0.125), 0.30), ("Si", "Si", (0, 0.25, 0.375), 0.30),
                    ("O", "O", (0, 0.0661, 0.1953), 0.55)])
    d.update(xs=xs, d_min=0.95, kind="D", sg=("I41/amd", 4, "4.650"), contacts=2.4)
    decks.append(d)

    # Forsterite, Mg2SiO4, Pbnm (the Pnma group with the axes a < c < b).
    d = dict(id="S000204", system="O", file="forsterite.dat",
             control=dict(ijob=1, incodn=1, ibk=0, iwho=2, ifrmt=0, ithmx=90),
             cell_card=cell_card(a="4.75350", b="10.19430", c="5.98070"),
             esd_card=esd_card(a="0.00040", b="0.00050", c="0.00040"),
             flags=[(1, "I M "), (25, "mOLI")],
             names=[("Magnesium Silicate", "P"), ("Forsterite, syn", "M")],
             formulas=["Mg2 ( Si O4 )"],
             references=[("ACBCAR", "37", "513", "1981", "Fujino, K., Sasaki, S., Takeuchi, Y., et al.")],
             comments=["Calculated from the structure of forsterite, Cu Ka1 radiation."])
    xs = structure(punched_cell(d), "P b n m",
                   [("Mg1", "Mg", (0, 0, 0), 0.40), ("Mg2", "Mg", (0.99154, 0.27739, 0.25), 0.40),
                    ("Si", "Si", (0.42626, 0.09403, 0.25), 0.30), ("O1", "O", (0.76581, 0.09153, 0.25), 0.45),
                    ("O2", "O", (0.22180, 0.44740, 0.25), 0.45), ("O3", "O", (0.27754, 0.16291, 0.03303), 0.45)])
    d.update(xs=xs, d_min=1.35, kind="D", sg=("Pbnm", 4, "3.220"), contacts=2.3)
    decks.append(d)

    # Diopside, CaMgSi2O6, C2/c (monoclinic, C centred, b unique).
    d = dict(id="S000205", system="M", file="diopside.dat",
             control=dict(ijob=1, incodn=1, ibk=0, iwho=2, ifrmt=0, ithmx=80),
             cell_card=cell_card(a="9.74600", b="8.89900", c="5.25100", beta="105.630"),
             esd_card=esd_card(a="0.00400", b="0.00500", c="0.00600", beta="0.060"),
             flags=[(1, "I M "), (25, "mPYXsCAP")],
             names=[("Calcium Magnesium Silicate", "P"), ("Diopside", "M")],
             formulas=["Ca Mg ( Si O3 )2"],
             references=[("99BOOK", "2", "31", "1969", "Clark, J.R., Appleman, D.E., Papike, J.J.")],
             comments=["Calculated from the structure of diopside, Cu Ka1 radiation.",
                       "Structure: Mineral. Soc. Am. Special Paper 2, 31-50 (1969)."])
    xs = structure(punched_cell(d), "C 1 2/c 1",
                   [("Ca", "Ca", (0, 0.3015, 0.25), 0.60), ("Mg", "Mg", (0, 0.9082, 0.25), 0.40),
                    ("Si", "Si", (0.2862, 0.0933, 0.2293), 0.35), ("O1", "O", (0.1156, 0.0873, 0.1422), 0.50),
                    ("O2", "O", (0.3611, 0.2500, 0.3180), 0.50), ("O3", "O", (0.3505, 0.0176, 0.9953), 0.50)])
    d.update(xs=xs, d_min=1.40, kind="D", sg=("C2/c", 4, None), contacts=2.8)
    decks.append(d)

    # Low albite, NaAlSi3O8, C-1 (anorthic, the C-centred setting of the feldspars): a QX run.
    d = dict(id="S000206", system="A", file="albite.dat",
             control=dict(ijob=1, incodn=1, ibk=1, iwho=1, ifrmt=0, ithmx=60),
             cell_card=cell_card(a="8.13700", b="12.78500", c="7.15800", alpha="94.2600", beta="116.6000",
                                 gamma="87.7100"),
             cell_flags=[(69, "T")],
             esd_card=esd_card(a="0.00200", b="0.00200", c="0.00200", alpha="0.020", beta="0.020", gamma="0.020"),
             flags=[(1, "I M ")],
             names=[("Sodium aluminum silicate (1^1^3)", "N"), ("Albite, low", "M")],
             formulas=["Na Al Si3 O8"],
             references=[("AMMIAY", "65", "986", "1980", "Harlow, G.E., Brown, G.E.")],
             comments=["Calculated from the structure of low albite, Cu Ka1 radiation."])
    xs = structure(punched_cell(d), "Hall: -C 1",
                   [("Na", "Na", (0.2683, 0.9885, 0.1463), 2.5), ("T1o", "Al", (0.0089, 0.1686, 0.2085), 0.5),
                    ("T1m", "Si", (0.0038, 0.8205, 0.2373), 0.5), ("T2o", "Si", (0.6917, 0.1103, 0.3151), 0.5),
                    ("T2m", "Si", (0.6816, 0.8816, 0.3607), 0.5), ("OA1", "O", (0.0050, 0.1312, 0.9668), 1.0),
                    ("OA2", "O", (0.5919, 0.9970, 0.2805), 1.0), ("OBo", "O", (0.8126, 0.1098, 0.1905), 1.0),
                    ("OBm", "O", (0.8202, 0.8508, 0.2591), 1.0), ("OCo", "O", (0.0131, 0.3026, 0.2699), 1.0),
                    ("OCm", "O", (0.0242, 0.6935, 0.2286), 1.0), ("ODo", "O", (0.1967, 0.1093, 0.3888), 1.0),
                    ("ODm", "O", (0.1839, 0.8681, 0.4359), 1.0)])
    d.update(xs=xs, d_min=2.05, kind="D", sg=("C-1", 4, "2.620"), contacts=2.1, min_intensity=2)
    decks.append(d)

    # Calcite, CaCO3, R-3c on rhombohedral axes (the structural rhombohedron, Z = 2).
    hexagonal = structure((4.9896, 4.9896, 17.0610, 90, 90, 120), "R -3 c :H",
                          [("Ca", "Ca", (0, 0, 0), 0.70), ("C", "C", (0, 0, 0.25), 0.70),
                           ("O", "O", (0.25706, 0, 0.25), 1.00)])
    to_r = sgtbx.space_group_info("R -3 c :R").change_of_basis_op_to_reference_setting().inverse()
    rhombo = hexagonal.change_basis(to_r)
    ar, alr = rhombo.unit_cell().parameters()[0], rhombo.unit_cell().parameters()[3]
    d = dict(id="S000207", system="R", file="calcite.dat",
             control=dict(ijob=1, incodn=1, ibk=0, iwho=2, ifrmt=0, ithmx=100),
             cell_card=cell_card(a="%.5f" % ar, alpha="%.4f" % alr),
             esd_card=esd_card(a="0.00030", alpha="0.003"),
             flags=[(1, "I M "), (25, "mCAL")],
             names=[("Calcium Carbonate", "P"), ("Calcite", "M")],
             formulas=["Ca ( C O3 )"],
             references=[("ZEKRDZ", "156", "233", "1981", "Effenberger, H., Mereiter, K., Zemann, J.")],
             comments=["Calculated from the structure of calcite, Cu Ka1 radiation.",
                       "Rhombohedral axes: a 4.9896(2), c 17.0610(11) on hexagonal axes."])
    xs = structure(punched_cell(d, rhombohedral=True), "R -3 c :R",
                   [(s.label, s.scattering_type, s.site, adptbx.u_as_b(s.u_iso)) for s in rhombo.scatterers()])
    d.update(xs=xs, d_min=1.0, kind="D", sg=("R-3c", 2, "2.710"), contacts=2.5)
    decks.append(d)

    # Silicon, Si, Fd-3m: a numerical analysis run with d-spacing generation.
    d = dict(id="S000208", system="C", file="silicon.dat",
             control=dict(ijob=2, incodn=0, ibk=0, iwho=2, ifrmt=0, ithmx=150),
             cell_card=cell_card(a="5.43088"),
             esd_card=esd_card(a="0.00004"),
             names=[("Silicon", "P")],
             formulas=["Si"],
             references=[("NBSMA6", "13", "35", "1976", "Natl. Bur. Stand. Monogr. 25, Sec. 13")],
             comments=["Calculated from the diamond structure, Cu Ka1 radiation."])
    xs = structure(punched_cell(d, cubic=True), "F d -3 m :2", [("Si", "Si", (0.125, 0.125, 0.125), 0.46)])
    d.update(xs=xs, d_min=0.80, kind="D", sg=("Fd3m", 8, "2.329"), contacts=2.4)
    decks.append(d)

    # Rutile, TiO2, P42/mnm: a numerical analysis run, lines as 2-theta, cell refined.
    d = dict(id="S000209", system="T", file="rutile.dat",
             control=dict(ijob=3, incodn=0, ibk=0, iwho=0, ifrmt=0, ithmx=130, idolsq=1),
             cell_card=cell_card(a="4.59373", c="2.95812"),
             esd_card=esd_card(a="0.00002", c="0.00002"),
             names=[("Titanium Oxide", "P"), ("Rutile, syn", "M")],
             formulas=["Ti O2"],
             references=[("JCPSA6", "55", "3206", "1971", "Abrahams, S.C., Bernstein, J.L.")],
             comments=["Calculated from the structure of rutile, Cu Ka1 radiation, 2-theta."])
    xs = structure(punched_cell(d, tetragonal=True), "P 42/m n m",
                   [("Ti", "Ti", (0, 0, 0), 0.40), ("O", "O", (0.30479, 0.30479, 0), 0.50)])
    d.update(xs=xs, d_min=0.88, kind="2", sg=("P42/mnm", 2, "4.250"), contacts=2.1)
    decks.append(d)

    # Spinel, MgAl2O4, punched as a pattern without a cell (crystal system X).
    d = dict(id="S000210", system="X", file="spinel.dat",
             control=dict(ijob=1, incodn=1, ibk=0, iwho=2, ifrmt=0, ithmx=0),
             cell_card={},
             flags=[(1, "I M "), (25, "mSPIsSPI")],
             names=[("Magnesium Aluminum Oxide", "P"), ("Spinel, syn", "M")],
             formulas=["Mg Al2 O4"],
             references=[("PCMIDU", "13", "215", "1986", "Finger, L.W., Hazen, R.M., Hofmeister, A.M.")],
             comments=["Unindexed pattern, cell not given; lines calculated from the",
                       "structure of spinel, Cu Ka1 radiation."])
    xs = structure((8.0832, 8.0832, 8.0832, 90, 90, 90), "F d -3 m :2",
                   [("Mg", "Mg", (0.125, 0.125, 0.125), 0.40), ("Al", "Al", (0.5, 0.5, 0.5), 0.35),
                    ("O", "O", (0.2624, 0.2624, 0.2624), 0.50)])
    d.update(xs=xs, d_min=1.00, kind="D", sg=None, dm="3.580", contacts=2.1, indices=False)
    decks.append(d)

    return decks


def cif_text(d):
    """The structure of a deck as a CIF, with the names, formula and citation of the deck."""
    xs = d["xs"]
    uc = xs.unit_cell().parameters()
    esd = {1: 0, 10: 1, 19: 2, 28: 3, 36: 4, 44: 5}
    sig = [0.0] * 6
    for column, text in d.get("esd_card", {}).items():
        sig[esd[column]] = float(text)
    # a deck punches only the free parameters; the tied ones carry the same uncertainty
    system = d["system"]
    if system in "CTHR":
        sig[1] = sig[0]
        if system in "CR" and sig[2] == 0:
            sig[2] = sig[0]
    if system == "R" and sig[3]:
        sig[4] = sig[5] = sig[3]

    def value(v, s, decimals):
        # the digits of the deck, the uncertainty in units of the last one
        text = ("%.*f" % (decimals, v)).rstrip("0").rstrip(".")
        if not s:
            return text
        decimals = max(len(text.partition(".")[2]), -int(math.floor(math.log10(s) + 1e-9)))
        return "%.*f(%d)" % (decimals, v, int(round(s * 10 ** decimals)))

    out = ["# Written by examples/make_decks.py --cifs from the data of %s; regenerate, do not edit." % d["file"],
           "data_%s" % d["file"].replace(".dat", ""), ""]
    names = dict((flag, name) for name, flag in d.get("names", []))
    if "P" in names or "N" in names:
        out.append("_chemical_name_systematic '%s'" % names.get("P", names.get("N")))
    if "M" in names:
        out.append("_chemical_name_mineral '%s'" % names["M"])
    if d.get("formulas"):
        out.append("_chemical_formula_structural '%s'" % d["formulas"][0])
    if d.get("references"):
        code, volume, page, year, authors = d["references"][0]
        if code != "99BOOK":
            out.append("_journal_coden_ASTM %s" % code)
        out += ["_journal_volume %s" % volume, "_journal_page_first %s" % page, "_journal_year %s" % year,
                "loop_", "_publ_author_name"]
        out += ["'%s'" % a.strip() for a in authors.replace(".,", ".;").split(";") if "et al" not in a]
    for i, (name, v, s) in enumerate(zip(("length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"),
                                         uc, sig)):
        out.append("_cell_%s %s" % (name, value(v, s, 5 if i < 3 else 4)))
    if d.get("sg"):
        out.append("_cell_formula_units_Z %d" % d["sg"][1])
        if d["sg"][2]:
            out.append("_exptl_crystal_density_meas %s" % d["sg"][2])
    info = xs.space_group_info()
    out.append("_space_group_name_Hall '%s'" % info.type().hall_symbol())
    out += ["loop_", "_space_group_symop_operation_xyz"]
    out += ["'%s'" % op.as_xyz() for op in xs.space_group().all_ops()]
    out += ["loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
            "_atom_site_fract_z", "_atom_site_U_iso_or_equiv", "_atom_site_occupancy"]
    for sc in xs.scatterers():
        out.append("%s %s %.6f %.6f %.6f %.6f %.4f" % (sc.label, sc.scattering_type, sc.site[0], sc.site[1], sc.site[2],
                                                      sc.u_iso, sc.occupancy))
    return "\n".join(out) + "\n"


def write_cifs(folder):
    """Writes the structure of every deck as a CIF into folder (the import's test data)."""
    for d in example_decks():
        with open(os.path.join(folder, d["file"].replace(".dat", ".cif")), "w") as f:
            f.write(cif_text(d))


def main():
    cor = corundum_113_per_mass()
    decks = example_decks()
    for d in decks:
        xs = d["xs"]
        lines = pattern(xs, d["d_min"])
        lines = [ln for ln in lines if ln[2] >= d.get("min_intensity", 1)]
        rir = per_mass_strongest(xs, d["d_min"]) / cor
        last = lines[-1]
        cutoff = fmt_real(last[0], 5, 3) if d["kind"] == "D" else fmt_real(last[1], 5, 1)
        d["card_f"] = card_f(d["kind"], cutoff)
        mark = "C" if d["system"] != "X" else "O"
        d["card_g"] = card_g(rir, mark)
        d["line_cards"] = line_cards(d["id"], d["system"], lines, d["kind"], d.get("indices", True))
        if d["sg"] is not None:
            symbol, z, dm = d["sg"]
            d["sg_card"] = sg_card(symbol, z, dm, "%.3f" % xs.crystal_density())
        else:
            d["sg_card"] = [(30, d["dm"].rjust(6))]
        cards = deck(d)
        with open(os.path.join(HERE, d["file"]), "w") as f:
            for c in cards:
                f.write(c.rstrip() + "\n" if c is cards[0] else c + "\n")
        print("%-15s %-3s %3d lines, d %.4f..%.4f, Dx %.3f, I/Icor %.2f, %s" %
              (d["file"], d["system"], len(lines), lines[0][0], last[0], xs.crystal_density(), rir, xs.space_group_info()))
        for text in contacts(xs, d["contacts"]):
            print("    " + text)


if __name__ == "__main__":
    import sys
    if len(sys.argv) == 3 and sys.argv[1] == "--cifs":
        write_cifs(sys.argv[2])
    else:
        main()

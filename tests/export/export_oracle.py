"""The three exports of every example deck, checked by independent readers.

    /usr/bin/python3 export_oracle.py TELWORN_EXE SOURCE_DIR

Exits 77 (skipped) when the CIF dictionaries are not found: TELWORN_CIF_DICTIONARIES names their
folder, else shared/cif beside the source folder.

For each deck of examples/ (spinel has no cell), corundum and calcite refined in a data-bank run
and monazite with c unique, telworn runs twice in a scratch tree, once plain
and once with --cif, --json and --svg; then:
- the run's own files (TELWORN.OUT, DATAFILE.OUT, P1FORM.OUT) are the same bytes both times;
- the CIF passes `gemmi validate` against the core and powder dictionaries with no error and no
  note, and `cif_cod_check` (cod-tools) reports no ERROR; its phase block and pattern block name
  each other by their _pd_block_id; read back with gemmi and with iotbx.cif its cell, space
  group, formula and peak table equal what DATAFILE.OUT holds (the cell of a refinement that
  DATAFILE.OUT does not carry is the last DIRECT CELL of the listing), its journal items those of
  the reference card and the reference-code file, each 2-theta the line's to its last decimal;
- the space group: the operations as gemmi, iotbx (cctbx) and PyCifRW read them, the group of the
  Hall symbol and the group of the Hermann-Mauguin symbol (gemmi's and sgtbx's) are one and the
  same set of operations, the old list of _symmetry_equiv_pos_as_xyz the same again, the IT
  number that of the group, and the cell one the group allows;
- the JSON summary is valid against schema/telworn-summary.schema.json, its counts are those of
  the end card, its findings are the banners of the listing;
- the SVG is well-formed XML with one mark per observed line and per calculated line (the
  listing's THEORETICAL # of LINES), and rendered by rsvg-convert it is not blank;
- an output file that cannot be written gives exit status 3 and a message, and the run's own
  files are still written.
Prints each disagreement and "N disagreement(s)"; exits 1 when there is one.
"""
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import CifFile
import gemmi
import iotbx.cif
import jsonschema
from cctbx import sgtbx, uctbx
from iotbx.cif import builders
from PIL import Image

EXE, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
EXAMPLES = os.path.join(SOURCE, "examples")


def dictionary_folder():
    """The folder of the core and powder dictionaries: TELWORN_CIF_DICTIONARIES, else shared/cif
    beside the source folder; None when neither holds them."""
    for folder in (os.environ.get("TELWORN_CIF_DICTIONARIES"), os.path.join(os.path.dirname(SOURCE), "shared", "cif")):
        if folder and all(os.path.isfile(os.path.join(folder, d)) for d in ("cif_core.dic", "cif_pd.dic")):
            return folder
    return None


SKIPPED = 77
FOLDER = dictionary_folder()
if FOLDER is None:
    print("skipped: set TELWORN_CIF_DICTIONARIES to the folder of cif_core.dic and cif_pd.dic")
    sys.exit(SKIPPED)
DICTIONARIES = [os.path.join(FOLDER, d) for d in ("cif_core.dic", "cif_pd.dic")]
EPOCH = "946684800"
OWN_FILES = ("TELWORN.OUT", "DATAFILE.OUT", "P1FORM.OUT")

problems = []


def fail(where, what):
    problems.append(f"{where}: {what}")
    print(f"DISAGREE {where}: {what}")


def auxiliary_names():
    with open(os.path.join(EXAMPLES, "TELWORNF.VLD"), encoding="latin-1") as f:
        return [line[:64].rstrip() for line in f.read().splitlines()]


def scratch_tree(root):
    run = os.path.join(root, "run")
    os.makedirs(run)
    for name in os.listdir(EXAMPLES):
        p = os.path.join(EXAMPLES, name)
        if os.path.isfile(p) and name not in OWN_FILES:
            shutil.copy(p, run)
    for aux in auxiliary_names():
        if aux and not aux.startswith("/") and os.path.exists(os.path.join(EXAMPLES, aux)):
            target = os.path.normpath(os.path.join(run, aux))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy(os.path.join(EXAMPLES, aux), target)
    return run


def evaluate(run, deck, options=()):
    for f in OWN_FILES:
        if os.path.exists(os.path.join(run, f)):
            os.remove(os.path.join(run, f))
    r = subprocess.run([EXE, *options, deck], cwd=run, stdin=subprocess.DEVNULL, capture_output=True,
                       env={**os.environ, "SOURCE_DATE_EPOCH": EPOCH})
    files = {}
    for f in OWN_FILES:
        p = os.path.join(run, f)
        if os.path.exists(p):
            with open(p, "rb") as fh:
                files[f] = fh.read()
    return r.returncode, r.stderr.decode("latin-1"), files


# --- What DATAFILE.OUT holds ----------------------------------------------------------------

def number(text):
    text = text.strip()
    return float(text) if text else None


def half_unit(text):
    """Half a unit of the last digit of a punched number (the rounding of the card)."""
    text = text.strip()
    decimals = len(text) - text.index(".") - 1 if "." in text else 0
    return 0.5 * 10.0 ** -decimals


def databank(deck_text):
    cards = [line.ljust(80) for line in deck_text.splitlines()]
    out = {"cell": None, "cells": [], "sg_number": None, "formula": None, "peaks": [], "references": []}
    for c in cards:
        t = c[79]
        if t == "1":
            fields = [c[0:9], c[9:18], c[18:27], c[27:35], c[35:43], c[43:51]]
            out["cells"].append(fields)
            # Column 53 "R" of a rhombohedral cell: the indices are on hexagonal axes.
            out["hexagonal_indices"] = out.get("hexagonal_indices") or (c[78] == "R" and c[52] == "R")
        elif t == "3":
            m = re.match(r"\s*(\d+)", c[8:18])
            out["sg_number"] = int(m.group(1)) if m else None
        elif t == "9":
            out["references"].append({"coden": c[0:6].strip(), "words": c[6:20].split(), "authors": c[20:67].strip()})
        elif t == "8":
            out["formula"] = c[:67].strip()
        elif t == "I":
            for k in range(3):
                f = c[23 * k:23 * k + 23]
                if not f[:7].strip():
                    continue
                hkl = None if not f[11:20].strip() else tuple(int(f[11 + 3 * i:14 + 3 * i]) for i in range(3))
                out["peaks"].append({"d": f[:7], "intensity": int(f[7:10]), "hkl": hkl})
    return out


def formula_counts(text):
    counts = {}
    for symbol, n in re.findall(r"([A-Z][a-z]?)([0-9.]*)", text or ""):
        counts[symbol] = counts.get(symbol, 0.0) + (float(n) if n else 1.0)
    return counts


def listing_refined_cell(report):
    """The last DIRECT CELL of the listing's refinement: a, b, c, alpha, beta, gamma."""
    lines = report.splitlines()
    cell = None
    for i, line in enumerate(lines[:-1]):
        if line.strip() == "DIRECT CELL":
            cell = [float(lines[i + 1][1 + 11 * k:12 + 11 * k]) for k in range(6)]
    return cell


# --- The CIF as two readers see it ------------------------------------------------------------

def su_value(text):
    return float(text.split("(")[0])


def linked_blocks(where, doc, value, names):
    """The phase block (the first) and the pattern block it names by _pd_block_diffractogram_id,
    which names it back by _pd_phase_block_id; the pattern block is None when there is none.
    `value(block, tag)` gives a reader's value, `names(doc)` the block names."""
    blocks = names(doc)
    ids = {value(doc[n], "_pd_block_id"): n for n in blocks}
    phase = blocks[0]
    if None in ids:
        fail(where, f"a block without _pd_block_id: {blocks}")
    target = value(doc[phase], "_pd_block_diffractogram_id")
    if target is None:
        if len(blocks) != 1:
            fail(where, f"blocks {blocks} without a link from the phase")
        return doc[phase], None
    if target not in ids or len(blocks) != 2:
        fail(where, f"the phase names the pattern block {target}, blocks {ids}")
        return doc[phase], None
    pattern = doc[ids[target]]
    back = value(pattern, "_pd_phase_block_id")
    if back != value(doc[phase], "_pd_block_id"):
        fail(where, f"the pattern block names the phase {back}")
    return doc[phase], pattern


def gemmi_value(block, tag):
    v = block.find_value(tag)
    if v is None:
        column = block.find_values(tag)
        v = column[0] if column and len(column) else None
    return None if v is None else gemmi.cif.as_string(v)


def read_with_gemmi(where, path):
    doc = gemmi.cif.read_file(path)
    block, pattern = linked_blocks(f"{where} (gemmi)", doc, gemmi_value, lambda d: [b.name for b in d])
    lines = pattern or block
    peaks = lines.find("_pd_peak_", ["id", "2theta_centroid", "d_spacing", "intensity"])
    refln = lines.find("", ["_refln_index_h", "_refln_index_k", "_refln_index_l", "_pd_refln_peak_id"])
    return {
        "name": block.name,
        "cell": [block.find_value(f"_cell_{p}") for p in ("length_a", "length_b", "length_c", "angle_alpha",
                                                              "angle_beta", "angle_gamma")],
        "hm": gemmi.cif.as_string(block.find_value("_space_group_name_H-M_alt") or "?"),
        "number": block.find_value("_space_group_IT_number"),
        "formula": gemmi.cif.as_string(block.find_value("_chemical_formula_sum") or "?"),
        "peaks": [(r[0], r[2], r[3]) for r in peaks],
        "two_theta": [r[1] for r in peaks],
        "refln": {r[3]: (int(r[0]), int(r[1]), int(r[2])) for r in refln},
        "journal": {t: gemmi_value(block, "_journal_" + t) for t in ("name_full", "coden_ASTM", "volume",
                                                                       "page_first", "year")},
        "authors": [gemmi.cif.as_string(v) for v in block.find_values("_publ_author_name")],
        "wavelength": gemmi_value(lines, "_diffrn_radiation_wavelength"),
    }


def read_with_iotbx(where, path, name):
    model = iotbx.cif.reader(file_path=path).model()

    def first(block, tag):
        if tag not in block:
            return None
        v = block[tag]
        return v if isinstance(v, str) else list(v)[0]

    block, pattern = linked_blocks(f"{where} (iotbx)", model, first, lambda m: list(m.keys()))
    lines = pattern or block

    def value(tag):
        return block[tag] if tag in block else None

    def column(tag):
        return list(lines[tag]) if tag in lines else []

    peaks = list(zip(column("_pd_peak_id"), column("_pd_peak_d_spacing"), column("_pd_peak_intensity")))
    refln = {p: (int(h), int(k), int(l)) for h, k, l, p in zip(column("_refln_index_h"), column("_refln_index_k"),
                                                                  column("_refln_index_l"), column("_pd_refln_peak_id"))}
    symmetry = None
    if value("_cell_length_a") is not None:
        symmetry = builders.crystal_symmetry_builder(block).crystal_symmetry
    return {
        "name": name,
        "cell": [value(f"_cell_{p}") for p in ("length_a", "length_b", "length_c", "angle_alpha", "angle_beta",
                                                 "angle_gamma")],
        "hm": value("_space_group_name_H-M_alt") or "?",
        "number": value("_space_group_IT_number"),
        "formula": value("_chemical_formula_sum") or "?",
        "peaks": peaks,
        "refln": refln,
        "symmetry": symmetry,
    }


def sgtbx_number(hm):
    try:
        return sgtbx.space_group_info(hm).type().number()
    except RuntimeError:
        # sgtbx knows no centred triclinic symbol: "C -1" is the C-centred cell of group 2.
        m = re.fullmatch(r"[ABCIF] (-?)1", hm)
        return (2 if m.group(1) else 1) if m else None


def check_cif(where, cif, bank, summary, report):
    got = read_with_gemmi(where, cif)
    check_journal(where, got, bank)
    check_two_theta(where, got, summary)
    for reader, seen in (("gemmi", got), ("iotbx", read_with_iotbx(where, cif, got["name"]))):
        w = f"{where} ({reader})"
        if seen["name"] != summary["identifier"]:
            fail(w, f"block name {seen['name']} is not the identifier {summary['identifier']}")
        # The cell: the refined card when DATAFILE.OUT has one, else the listing's refined cell when
        # the run refined without writing it, else the input card.
        expected = bank["cells"][-1] if bank["cells"] and "".join(bank["cells"][-1]).strip() else None
        refined_elsewhere = summary["cells"]["refined"] is not None and len(bank["cells"]) < 2
        if expected is None:
            if seen["cell"][0] is not None:
                fail(w, "a cell without a cell card")
        elif refined_elsewhere:
            listing = listing_refined_cell(report)
            for k, v in enumerate(listing):
                if abs(su_value(seen["cell"][k]) - v) > 2e-6 * max(1.0, abs(v)):
                    fail(w, f"refined cell parameter {k + 1}: {seen['cell'][k]} against the listing's {v}")
        else:
            values = [su_value(t) for t in seen["cell"]]
            for k, field in enumerate(expected):
                if field.strip():
                    # Either rounding: the card's, or the CIF's to the decimals of its uncertainty.
                    allowed = max(half_unit(field), half_unit(seen["cell"][k].split("(")[0]))
                    if abs(values[k] - float(field)) > allowed + 1e-6 * abs(float(field)):
                        fail(w, f"cell parameter {k + 1}: {seen['cell'][k]} against the card's {field.strip()}")
                elif k in (1, 2) and values[k] != values[0]:
                    fail(w, f"blank cell edge {k + 1} is {values[k]}, not a = {values[0]}")
                elif k >= 3 and values[k] not in (90.0, 120.0) and values[k] != values[3]:
                    fail(w, f"blank cell angle {k + 1} is {values[k]}")
            if reader == "iotbx" and seen["symmetry"] is not None:
                # The library makes the cell exact for its space group; a refined angle that the
                # group fixes comes out of single-precision arithmetic a unit of 1E-5 off.
                uc = seen["symmetry"].unit_cell().parameters()
                if any(abs(uc[k] - values[k]) > 2e-5 * max(1.0, abs(values[k])) for k in range(6)):
                    fail(w, f"iotbx's crystal symmetry cell {uc} is not {values}")
        # Space group: the punched group's number as DATAFILE.OUT holds it (0 there: not in the
        # evaluation's table, and the CIF gives the symbol's own number), and its symbol's.
        number = int(seen["number"]) if seen["number"] not in (None, "?", ".") else None
        if bank["sg_number"] and number != bank["sg_number"]:
            fail(w, f"IT number {number} against DATAFILE.OUT's {bank['sg_number']}")
        if seen["hm"] != "?" and sgtbx_number(seen["hm"]) != number:
            fail(w, f"H-M symbol {seen['hm']} is group {sgtbx_number(seen['hm'])}, not {number}")
        if bank["sg_number"] and seen["hm"] == "?":
            fail(w, "no H-M symbol")
        # Formula.
        if formula_counts(seen["formula"]) != formula_counts(bank["formula"]):
            fail(w, f"formula {seen['formula']} against card 8 {bank['formula']}")
        symbols = [s for s, _ in re.findall(r"([A-Z][a-z]?)([0-9.]*)", seen["formula"])]
        hill = (["C"] + (["H"] if "H" in symbols else []) + sorted(set(symbols) - {"C", "H"})
                if "C" in symbols else sorted(symbols))
        if symbols != hill:
            fail(w, f"formula {seen['formula']} is not in Hill order")
        # Peaks.
        if len(seen["peaks"]) != len(bank["peaks"]):
            fail(w, f"{len(seen['peaks'])} peaks against {len(bank['peaks'])} line fields")
        for (pid, d, intensity), line in zip(seen["peaks"], bank["peaks"]):
            if abs(float(d) - float(line["d"])) > half_unit(line["d"]) + 1e-6:
                fail(w, f"peak {pid}: d {d} against {line['d'].strip()}")
            if int(intensity) != line["intensity"]:
                fail(w, f"peak {pid}: intensity {intensity} against {line['intensity']}")
            rhombohedral_cell = seen["cell"][5] is not None and abs(su_value(seen["cell"][5]) - 120) > 0.5
            if bank.get("hexagonal_indices") and rhombohedral_cell and line["hkl"] and seen["refln"].get(pid):
                # The CIF's indices are on the rhombohedral axes of its cell: the same d as
                # DATAFILE.OUT's on the hexagonal axes of that cell.
                rhombohedral = uctbx.unit_cell([su_value(t) for t in seen["cell"]])
                a, alpha = rhombohedral.parameters()[0], math.radians(rhombohedral.parameters()[3])
                hexagonal = uctbx.unit_cell([2 * a * math.sin(alpha / 2)] * 2 +
                                            [a * math.sqrt(3 * (1 + 2 * math.cos(alpha))), 90, 90, 120])
                d_r, d_h = rhombohedral.d(seen["refln"][pid]), hexagonal.d(line["hkl"])
                if abs(d_r - d_h) > 1e-5 * d_h:
                    fail(w, f"peak {pid}: indices {seen['refln'][pid]} (d {d_r}) against hexagonal {line['hkl']} (d {d_h})")
            elif seen["refln"].get(pid) != line["hkl"]:
                fail(w, f"peak {pid}: indices {seen['refln'].get(pid)} against {line['hkl']}")


def reference_titles():
    """Code to title of the run's reference-code file, records (A6,A72)."""
    with open(os.path.join(EXAMPLES, auxiliary_names()[2]), encoding="latin-1") as f:
        return {line[:6].strip(): line[6:78].strip() for line in f.read().splitlines() if len(line) > 6}


def check_journal(where, got, bank):
    """The journal items are the first reference card's, the name its code's title."""
    journal = got["journal"]
    if not bank["references"]:
        if any(v is not None for v in journal.values()):
            fail(where, f"journal items {journal} without a reference card")
        return
    ref = bank["references"][0]
    expected = {"coden_ASTM": ref["coden"], "name_full": reference_titles().get(ref["coden"])}
    if len(ref["words"]) == 3:
        expected.update(volume=ref["words"][0], page_first=ref["words"][1], year=ref["words"][2])
    for tag, v in expected.items():
        if journal.get(tag) != v:
            fail(where, f"_journal_{tag} {journal.get(tag)!r} against the reference card's {v!r}")
    if ref["authors"] and not got["authors"]:
        fail(where, "no _publ_author_name for the card's authors")


def check_two_theta(where, got, summary):
    """Each 2-theta is the line's, rounded to the decimals written."""
    for text, line in zip(got["two_theta"], summary["observedLines"]):
        if text in ("?", "."):
            continue
        decimals = len(text.split(".")[1]) if "." in text else 0
        if decimals > 6 or abs(float(text) - line["twoTheta"]) > 0.5 * 10.0 ** -decimals + 1e-9:
            fail(where, f"2-theta {text} against the line's {line['twoTheta']}")


def operation_key(rotation, translation):
    """An operation as integers: the rotation, and the translation in 24ths modulo 1."""
    return tuple(int(round(r)) for r in rotation) + tuple(int(round(t * 24)) % 24 for t in translation)


def gemmi_key(op):
    return operation_key([r / op.DEN for row in op.rot for r in row], [t / op.DEN for t in op.tran])


def sgtbx_key(op):
    return operation_key(op.r().as_double(), op.t().as_double())


def check_setting(where, cif):
    """The space group as three readers see it: one set of operations from the operation lists,
    the Hall symbol and the Hermann-Mauguin symbol, the IT number that of the group, the cell
    one the group allows."""
    block = gemmi.cif.read_file(cif)[0]
    hall = gemmi_value(block, "_space_group_name_Hall")
    hm = gemmi_value(block, "_space_group_name_H-M_alt")
    xyz = [gemmi.cif.as_string(v) for v in block.find_values("_space_group_symop_operation_xyz")]
    if hall is None and hm is None and not xyz:
        return
    if hall is None or hm is None or not xyz:
        fail(where, f"a space group without all of Hall {hall!r}, H-M {hm!r}, {len(xyz)} operations")
        return
    groups = {}
    groups["gemmi operations"] = {gemmi_key(gemmi.Op(t)) for t in xyz}
    groups["gemmi old operations"] = {gemmi_key(gemmi.Op(gemmi.cif.as_string(v)))
                                      for v in block.find_values("_symmetry_equiv_pos_as_xyz")}
    groups["gemmi Hall"] = {gemmi_key(op) for op in gemmi.symops_from_hall(hall)}
    table = gemmi.find_spacegroup_by_name(hm)
    if table is not None:
        groups["gemmi H-M"] = {gemmi_key(op) for op in table.operations()}
    elif not re.fullmatch(r"[ABCIF] -?1", hm):
        fail(where, f"gemmi does not know the H-M symbol {hm!r}")
    iotbx_block = iotbx.cif.reader(file_path=cif).model()[block.name]
    symmetry = builders.crystal_symmetry_builder(iotbx_block).crystal_symmetry
    groups["iotbx"] = {sgtbx_key(op) for op in symmetry.space_group().all_ops()}
    groups["sgtbx Hall"] = {sgtbx_key(op) for op in sgtbx.space_group(hall).all_ops()}
    try:
        groups["sgtbx H-M"] = {sgtbx_key(op) for op in sgtbx.space_group_info(hm).group().all_ops()}
    except RuntimeError:
        # sgtbx knows no centred triclinic symbol ("C -1"): the Hall symbol says it.
        if not re.fullmatch(r"[ABCIF] -?1", hm):
            fail(where, f"sgtbx does not know the H-M symbol {hm!r}")
    pycif = CifFile.ReadCif(cif)[block.name]
    if pycif["_space_group_name_H-M_alt"] != hm or pycif["_space_group_name_Hall"] != hall:
        fail(where, f"PyCifRW reads H-M {pycif['_space_group_name_H-M_alt']!r}, Hall {pycif['_space_group_name_Hall']!r}")
    groups["PyCifRW operations"] = {sgtbx_key(sgtbx.rt_mx(t)) for t in pycif["_space_group_symop_operation_xyz"]}
    reference = groups["sgtbx Hall"]
    for reader, ops in groups.items():
        if ops != reference:
            fail(where, f"{reader}: {len(ops)} operations, not the {len(reference)} of Hall {hall!r}")
    group = sgtbx.space_group(hall)
    number = int(gemmi_value(block, "_space_group_IT_number"))
    if sgtbx.space_group_info(group=group).type().number() != number:
        fail(where, f"Hall {hall!r} is group {sgtbx.space_group_info(group=group).type().number()}, not {number}")
    if not group.is_compatible_unit_cell(symmetry.unit_cell()):
        fail(where, f"the cell {symmetry.unit_cell().parameters()} does not fit {hm!r}")


def check_cod(where, cif):
    r = subprocess.run(["cif_cod_check", cif], capture_output=True, text=True)
    errors = [l for l in (r.stdout + r.stderr).splitlines() if "ERROR" in l]
    if r.returncode != 0 or errors:
        fail(where, f"cif_cod_check (status {r.returncode}): {errors}")


def check_validation(where, cif):
    r = subprocess.run(["gemmi", "validate", *sum((["-d", d] for d in DICTIONARIES), []), cif],
                       capture_output=True, text=True)
    if r.returncode != 0 or r.stdout.strip() or r.stderr.strip():
        fail(where, f"gemmi validate (status {r.returncode}): {r.stdout.strip()} {r.stderr.strip()}")


def check_summary(where, summary, schema, bank_text, report):
    try:
        jsonschema.Draft202012Validator(schema).validate(summary)
    except jsonschema.ValidationError as e:
        fail(where, f"summary not valid: {e.message} at {list(e.absolute_path)}")
    end = [c.ljust(80) for c in bank_text.splitlines() if c.ljust(80)[79] == "K"]
    if end:
        counts = (int(end[-1][31:34]), int(end[-1][34:37]))
        if counts != (summary["counts"]["warnings"], summary["counts"]["errors"]):
            fail(where, f"counts {summary['counts']} against the end card's {counts}")
    banners = [l for l in report.splitlines() if l in (" ** WARNING ==>", " ** ERROR  >==>")]
    kinds = ["warning" if b.endswith("WARNING ==>") else "error" for b in banners]
    if kinds != [f["kind"] for f in summary["findings"]]:
        fail(where, f"findings {[f['kind'] for f in summary['findings']]} against the listing's banners {kinds}")
    for f in summary["findings"]:
        first = f["text"].split("\n")[0]
        if first and first not in report:
            fail(where, f"finding text not in the listing: {first!r}")


def check_svg(where, svg, png, summary, report):
    try:
        root = ET.parse(svg).getroot()
    except ET.ParseError as e:
        fail(where, f"SVG is not well-formed: {e}")
        return
    ns = "{http://www.w3.org/2000/svg}"
    groups = {g.get("id"): g for g in root.iter(ns + "g") if g.get("id")}
    observed = [m for m in groups["observed"] if "observed" in (m.get("class") or "")]
    calculated = [m for m in groups["calculated"] if m.get("class") == "calculated"]
    if len(observed) != len(summary["observedLines"]):
        fail(where, f"{len(observed)} observed marks for {len(summary['observedLines'])} lines")
    indexed = sum(1 for m in observed if "unindexed" not in m.get("class"))
    if indexed != sum(1 for l in summary["observedLines"] if l["indices"] is not None):
        fail(where, f"{indexed} indexed marks")
    theoretical = re.search(r"THEORETICAL # of LINES =\s*(\d+)", report)
    expected = int(theoretical.group(1)) if theoretical else (0 if summary["cells"]["input"] is None else None)
    if expected is not None and len(calculated) != expected:
        fail(where, f"{len(calculated)} calculated marks, the listing has {expected} calculated lines")
    if subprocess.run(["rsvg-convert", "-o", png, svg]).returncode != 0:
        fail(where, "rsvg-convert failed")
        return
    image = Image.open(png).convert("L")
    low, high = image.getextrema()
    dark = sum(image.histogram()[:128])
    if high - low < 100 or dark < 500:
        fail(where, f"rendered picture looks blank (grey levels {low}-{high}, {dark} dark pixels)")


def main():
    with open(os.path.join(SOURCE, "schema", "telworn-summary.schema.json")) as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    auxiliary = set(auxiliary_names())
    decks = sorted(n for n in os.listdir(EXAMPLES) if n.endswith(".dat") and n not in auxiliary)
    with tempfile.TemporaryDirectory() as root:
        run = scratch_tree(root)
        # No example refines the cell in a data-bank run: corundum and calcite (on rhombohedral
        # axes, refined on hexagonal ones) with IDOLSQ 1 (column 75) do, and DATAFILE.OUT then
        # holds the refined cell card.
        for stem in ("corundum", "calcite"):
            with open(os.path.join(run, stem + ".dat"), encoding="latin-1") as f:
                records = f.read().split("\n")
            records[0] = records[0].ljust(75)[:74] + "1" + records[0].ljust(75)[75:]
            with open(os.path.join(run, stem + "_refined.dat"), "w", encoding="latin-1") as f:
                f.write("\n".join(records))
            decks.append(stem + "_refined.dat")
        # No example has a monoclinic cell with c unique: monazite's, its axes relabelled (c, a, b).
        with open(os.path.join(run, "monazite_qx.dat"), encoding="latin-1") as f:
            records = f.read().split("\n")
        for i, card in enumerate(records):
            c = card.ljust(80)
            if c[79] == "1":
                records[i] = "  6.46740  6.79020  7.02030                103.3800" + c[51:]
            elif c[79] == "2":
                records[i] = "  0.00070  0.00100  0.00060                   0.010" + c[51:]
        with open(os.path.join(run, "monazite_c_unique.dat"), "w", encoding="latin-1") as f:
            f.write("\n".join(records))
        decks.append("monazite_c_unique.dat")
        out = os.path.join(root, "out")
        os.makedirs(out)
        for deck in decks:
            stem = deck[:-4]
            cif, js, svg = (os.path.join(out, stem + x) for x in (".cif", ".json", ".svg"))
            plain_status, _, plain = evaluate(run, deck)
            status, err, files = evaluate(run, deck, ["--cif", cif, "--json", js, "--svg", svg])
            if status != plain_status or err:
                fail(deck, f"status {status} (plain run {plain_status}), stderr {err!r}")
            if files != plain:
                fail(deck, f"the run's own files differ with the exports: {sorted(files)} / {sorted(plain)}")
            report = files.get("TELWORN.OUT", b"").decode("latin-1")
            bank_text = files.get("DATAFILE.OUT", b"").decode("latin-1")
            with open(js) as f:
                summary = json.load(f)
            check_summary(deck, summary, schema, bank_text, report)
            check_validation(deck, cif)
            check_cod(deck, cif)
            check_setting(deck, cif)
            check_cif(deck, cif, databank(bank_text), summary, report)
            check_svg(deck, svg, os.path.join(out, stem + ".png"), summary, report)
            print(f"{deck}: {len(summary['observedLines'])} lines, {len(summary['findings'])} findings checked")

        # An output that cannot be written: status 3, a message, the run's own files written.
        deck = decks[0]
        _, _, plain = evaluate(run, deck)
        for option in ("--cif", "--json", "--svg"):
            status, err, files = evaluate(run, deck, [option, os.path.join(root, "no", "such", "folder", "x")])
            if status != 3 or "cannot write" not in err:
                fail(f"{deck} {option} to a missing folder", f"status {status}, stderr {err!r}")
            if files != plain:
                fail(f"{deck} {option} to a missing folder", "the run's own files are not those of a plain run")
        # An auxiliary file named in TELWORNF.VLD is never overwritten.
        aux = next(a for a in auxiliary_names() if a)
        with open(os.path.join(run, aux), "rb") as f:
            before = f.read()
        status, err, files = evaluate(run, deck, ["--json", aux])
        with open(os.path.join(run, aux), "rb") as f:
            after = f.read()
        if status != 3 or "auxiliary file" not in err or after != before or files != plain:
            fail(f"{deck} --json {aux}", f"status {status}, stderr {err!r}, file kept: {after == before}")
    print(f"{len(decks)} deck(s), {len(problems)} disagreement(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

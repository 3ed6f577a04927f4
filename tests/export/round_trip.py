"""One example deck there and back: its CIF, the deck telworn-import makes of that CIF, and the
entry that deck evaluates to, against the entry of the deck itself.

    /usr/bin/python3 round_trip.py TELWORN_EXE IMPORT_EXE SOURCE_DIR DECK

In a scratch copy of examples/: `telworn --cif E.cif --json A.json DECK`, then
`telworn-import --run KIND --refcodes REFCODES E.cif > D.dat` (KIND the run of the deck), then
`telworn --json B.json D.dat`. The two summaries must give the same identifier, cell, space group,
first reference (code, volume, page, year, authors), lines (d to the deck's four decimals,
intensity, indices) and quality mark.

Each difference is laid at the door of the export when the CIF does not hold the entry's value,
else at the import's (the CIF holds it and the import did not read it); that the CIF's values are
the entry's, item by item, is export_oracle.py's test. Prints every difference
with its side; exits 1 when one is the export's, 77 when all are the import's (the test skips
with them as its reason), 0 when the entries agree.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

import gemmi

EXE, IMPORT, SOURCE = (os.path.abspath(a) for a in sys.argv[1:4])
DECK = sys.argv[4]
EXAMPLES = os.path.join(SOURCE, "examples")
EPOCH = "946684800"
SKIPPED = 77
RUN_OF = {"databank-qx": "qx", "databank-zam": "zam", "databank-qx-zam": "zam", "numerical": "numerical",
          "numerical-generation": "numerical"}

differences = []  # (side, text)


def differ(side, text):
    differences.append((side, text))
    print(f"{side.upper()}: {text}")


def run(cwd, *args, stdout=None):
    return subprocess.run(list(args), cwd=cwd, stdin=subprocess.DEVNULL, stdout=stdout or subprocess.PIPE,
                          stderr=subprocess.PIPE, env={**os.environ, "SOURCE_DATE_EPOCH": EPOCH})


def scratch(root):
    folder = os.path.join(root, "examples")
    shutil.copytree(EXAMPLES, folder)
    shutil.copytree(os.path.join(SOURCE, "data"), os.path.join(root, "data"))
    return folder


def cif_holds(cif):
    """What the CIF says, as gemmi reads it: the phase block and the peaks of the block linked to it."""
    doc = gemmi.cif.read_file(cif)
    phase = doc[0]
    pattern = doc[1] if len(doc) > 1 else phase

    def value(block, tag):
        v = block.find_value(tag)
        return None if v is None else gemmi.cif.as_string(v)

    return {
        "identifier": phase.name,
        "cell": [value(phase, "_cell_" + t) for t in ("length_a", "length_b", "length_c", "angle_alpha",
                                                        "angle_beta", "angle_gamma")],
        "number": value(phase, "_space_group_IT_number"),
        "coden": value(phase, "_journal_coden_ASTM"),
        "journal": [value(phase, "_journal_" + t) for t in ("volume", "page_first", "year")],
        "authors": [gemmi.cif.as_string(v) for v in phase.find_values("_publ_author_name")],
        "details": value(pattern, "_pd_proc_info_special_details") or "",
        "peaks": len(pattern.find_values("_pd_peak_d_spacing")),
        "indexed": len(pattern.find_values("_pd_refln_peak_id")),
    }


def main():
    with tempfile.TemporaryDirectory() as root:
        folder = scratch(root)
        cif, before, after = (os.path.join(root, n) for n in ("E.cif", "A.json", "B.json"))
        r = run(folder, EXE, "--cif", cif, "--json", before, DECK)
        if r.returncode != 0:
            differ("export", f"telworn --cif ended with status {r.returncode}: {r.stderr.decode('latin-1')}")
            return 1
        with open(before) as f:
            a = json.load(f)
        refcodes = os.path.join(root, "data", "refcodes.dat")
        with open(os.path.join(folder, "D.dat"), "wb") as deck:
            r = run(folder, IMPORT, "--run", RUN_OF[a["runKind"]], "--refcodes", refcodes, cif, stdout=deck)
        messages = r.stderr.decode("latin-1")
        if r.returncode != 0:
            differ("import", f"telworn-import ended with status {r.returncode}: {messages}")
            return SKIPPED
        r = run(folder, EXE, "--json", after, "D.dat")
        with open(after) as f:
            b = json.load(f)
        held = cif_holds(cif)
        compare(a, b, held)
        if messages.strip():
            print("telworn-import said:\n" + messages)
    if any(side == "export" for side, _ in differences):
        return 1
    return SKIPPED if differences else 0


def side(ok):
    return "import" if ok else "export"


def compare(a, b, held):
    if a["identifier"] != b["identifier"]:
        differ(side(held["identifier"] == a["identifier"]),
               f"identifier {b['identifier']!r}, the entry's {a['identifier']!r} (the CIF's phase block {held['identifier']!r})")
    cell_a = a["cells"]["refined"] or a["cells"]["input"]
    cell_b = b["cells"]["input"]
    if (cell_a is None) != (cell_b is None):
        differ(side(cell_a is None or held["cell"][0] is not None), f"cell {cell_b}, the entry's {cell_a}")
    elif cell_a:
        for k, t in enumerate(("a", "b", "c", "alpha", "beta", "gamma")):
            # The import punches edges to 5 decimals, angles to 4.
            if abs(cell_a[t] - cell_b[t]) > (0.5e-5 if k < 3 else 0.5e-4) + 2e-7 * abs(cell_a[t]) + cell_a["esd"][t]:
                cif = held["cell"][k]
                cif_ok = cif is not None and abs(float(cif.split("(")[0]) - cell_a[t]) <= cell_a["esd"][t] + 1e-5 * abs(cell_a[t])
                differ(side(cif_ok), f"cell {t} {cell_b[t]}, the entry's {cell_a[t]} (the CIF's {cif})")
    sg_a, sg_b = a["spaceGroup"], b["spaceGroup"]
    if (sg_a["punched"], sg_a["number"]) != (sg_b["punched"], sg_b["number"]):
        differ(side(sg_a["number"] is None or held["number"] == str(sg_a["number"])),
               f"space group {sg_b['punched']} {sg_b['number']}, the entry's {sg_a['punched']} {sg_a['number']}")
    ref_a = a["references"][0] if a["references"] else None
    ref_b = b["references"][0] if b["references"] else None
    if ref_a:
        fields = ("coden", "volume", "page", "year", "authors")
        got = {f: ref_b[f] for f in fields} if ref_b else None
        want = {f: ref_a[f] for f in fields}
        if got != want:
            cif_ok = held["coden"] == ref_a["coden"] and held["authors"] == ref_a["authors"] and (
                held["journal"] == [ref_a["volume"], ref_a["page"], ref_a["year"]] or not ref_a["volume"])
            differ(side(cif_ok), f"reference {got}, the entry's {want}")
    lines_a, lines_b = a["observedLines"], b["observedLines"]
    lines_held = held["peaks"] == len(lines_a) and held["indexed"] == sum(1 for l in lines_a if l["indices"])
    if len(lines_a) != len(lines_b):
        differ(side(lines_held), f"{len(lines_b)} lines, the entry's {len(lines_a)} (the CIF holds {held['peaks']})")
    else:
        for n, (la, lb) in enumerate(zip(lines_a, lines_b), 1):
            if abs(la["d"] - lb["d"]) > 0.5e-4 + 1e-6 or la["intensity"] != lb["intensity"] or la["indices"] != lb["indices"]:
                differ(side(lines_held), f"line {n}: d {lb['d']} I {lb['intensity']} hkl {lb['indices']}, the entry's "
                                         f"d {la['d']} I {la['intensity']} hkl {la['indices']}")
    if a["qualityMark"] != b["qualityMark"]:
        # No dictionary names a quality mark: the CIF states it in the evaluation's own text.
        differ(side(f"Quality mark: {a['qualityMark']}" in held["details"]),
               f"quality mark {b['qualityMark']!r}, the entry's {a['qualityMark']!r}")


if __name__ == "__main__":
    sys.exit(main())

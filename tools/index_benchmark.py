#!/usr/bin/env python3
"""Runs telworn-index on line lists of tools/make_index_cases.py and tells, per lattice system,
how often the first solution is the structure's lattice (its reduced cell against the primitive
Niggli cell of the list's header: edges within 0.3 %, volume within 1 %) and how long a case took.

    tools/index_benchmark.py build/telworn-index examples/TELWORNF.VLD CASE_FOLDER [--verbose]

A first solution of 1/4 to 4 times the structure's volume counts as a derivative cell beside the
successes. Exit status 1 when a case fails (the test runs it over tests/indexing/data/cases).
"""
import json
import os
import subprocess
import sys
import tempfile
import time


def header(path, key):
    for line in open(path):
        if line.startswith("# " + key + ":"):
            return line.split(":", 1)[1].split()
    return None


def same_lattice(found, expected):
    ef, ee = sorted(found[:3]), sorted(expected[:3])
    if any(abs(x - y) > 0.003 * y for x, y in zip(ef, ee)):
        return False

    def volume(c):
        import math
        ca, cb, cg = (math.cos(math.radians(x)) for x in c[3:])
        return c[0] * c[1] * c[2] * math.sqrt(max(0.0, 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg))

    return abs(volume(found) - volume(expected)) < 0.01 * volume(expected)


def volume(c):
    import math
    ca, cb, cg = (math.cos(math.radians(x)) for x in c[3:])
    return c[0] * c[1] * c[2] * math.sqrt(max(0.0, 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg))


def derivative(found, expected):
    """A cell of 1/4, 1/3, 1/2, 2, 3 or 4 times the volume: a sub- or supercell (a random
    structure's atoms may leave the lines of a smaller cell only)."""
    r = volume(found) / volume(expected)
    return any(abs(r - k) < 0.02 * k for k in (0.25, 1 / 3, 0.5, 2, 3, 4))


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    verbose = "--verbose" in sys.argv
    exe, vld, folder = args
    per_system = {}
    failed = []
    with tempfile.TemporaryDirectory() as tmp:
        for name in sorted(os.listdir(folder)):
            if not name.endswith(".txt"):
                continue
            path = os.path.join(folder, name)
            system = name.split("_")[0]
            expected = [float(x) for x in header(path, "niggli")]
            out = os.path.join(tmp, name + ".json")
            start = time.monotonic()
            run = subprocess.run([exe, "--two-theta", "--vld", vld, "--json", out, path], capture_output=True, text=True)
            seconds = time.monotonic() - start
            ok = False
            related = False
            first = None
            if run.returncode == 0:
                first = json.load(open(out))["solutions"][0]
                ok = same_lattice(first["reduced_cell"], expected)
                related = not ok and derivative(first["reduced_cell"], expected)
            stats = per_system.setdefault(system, [0, 0, 0.0, 0.0, 0])
            stats[0] += 1
            stats[1] += ok
            stats[2] += seconds
            stats[3] = max(stats[3], seconds)
            stats[4] += related
            if not ok:
                failed.append(name)
            if verbose or not ok:
                got = " ".join("%.4f" % x for x in first["reduced_cell"]) if first else run.stderr.strip()
                m0 = first["M20_zero_corrected"] if first else 0
                print("%-34s %s %5.2f s M0 %7.1f found %s  expected %s" % (name, "ok  " if ok else "FAIL", seconds, m0, got,
                                                                 " ".join("%.4f" % x for x in expected)))
    print("%-13s %5s %7s %10s %9s %9s" % ("system", "cases", "success", "derivative", "mean s", "max s"))
    for system, (n, good, total, worst, related) in sorted(per_system.items()):
        print("%-13s %5d %6.0f%% %9.0f%% %9.2f %9.2f" % (system, n, 100.0 * good / n, 100.0 * related / n, total / n, worst))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

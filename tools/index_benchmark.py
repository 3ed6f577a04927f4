#!/usr/bin/env python3
"""Runs telworn-index on line lists of tools/make_index_cases.py and tells, per lattice system,
how often the first solution is the structure's lattice (its reduced cell against the primitive
Niggli cell of the list's header: edges within 0.3 %, volume within 1 %) and how long a case took.

    tools/index_benchmark.py build/telworn-index examples/TELWORNF.VLD CASE_FOLDER [--verbose] [--jobs=N]

A first solution of 1/2, 1/3 or 1/4 of the structure's volume counts as supported by the data when
its lattice indexes every line of the list but the impurity lines the header names (each line
within 0.05 degrees 2-theta of a calculated one, after the solution's zero shift): with the weak
lines lost, nothing in the list tells it from the structure's cell. The table gives both figures,
the structure's cell only and the two together; any other cell of 1/4 to 4 times the volume (a
supercell, or a subcell that leaves lines unindexed) is counted as a derivative beside the
failures. Exit status 1 when a case is neither.
"""
import bisect
import concurrent.futures
import json
import math
import os
import re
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


LAMBDA = 1.5405981
WINDOW = 0.05  # degrees 2-theta: the list's noise (at most 0.03) and a refined cell's error


def positions(cell, qmax):
    """The Q = 1/d^2 of every reflection of the primitive cell up to qmax, sorted."""
    a, b, c = cell[:3]
    ca, cb, cg = (math.cos(math.radians(x)) for x in cell[3:])
    g = [[a * a, a * b * cg, a * c * cb], [a * b * cg, b * b, b * c * ca], [a * c * cb, b * c * ca, c * c]]
    det = (g[0][0] * (g[1][1] * g[2][2] - g[1][2] ** 2) - g[0][1] * (g[0][1] * g[2][2] - g[1][2] * g[0][2])
           + g[0][2] * (g[0][1] * g[1][2] - g[1][1] * g[0][2]))
    inv = [[(g[(i + 1) % 3][(j + 1) % 3] * g[(i + 2) % 3][(j + 2) % 3] - g[(i + 1) % 3][(j + 2) % 3] * g[(i + 2) % 3][(j + 1) % 3]) / det
            for i in range(3)] for j in range(3)]
    # Indices up to |h| <= d_min * |a| bound every reflection below qmax.
    lim = [int(math.sqrt(qmax) * x) + 1 for x in (a, b, c)]
    out = []
    for h in range(-lim[0], lim[0] + 1):
        for k in range(-lim[1], lim[1] + 1):
            for l in range(0, lim[2] + 1):
                v = (h, k, l)
                q = sum(inv[i][j] * v[i] * v[j] for i in range(3) for j in range(3))
                if 0 < q <= qmax:
                    out.append(q)
    return sorted(out)


def unindexed(cell, zero, two_thetas):
    """How many lines of the list no reflection of the cell reaches within WINDOW, after the zero shift."""
    true = [t - zero for t in two_thetas]
    qmax = (2 * math.sin(math.radians(max(true) + WINDOW) / 2) / LAMBDA) ** 2
    calc = [2 * math.degrees(math.asin(min(1.0, LAMBDA * math.sqrt(q) / 2))) for q in positions(cell, qmax)]
    calc.sort()
    count = 0
    for t in true:
        at = bisect.bisect_left(calc, t)
        near = min((abs(calc[i] - t) for i in (at - 1, at) if 0 <= i < len(calc)), default=99)
        count += near > WINDOW
    return count


def list_of(path):
    return [float(line.split()[0]) for line in open(path) if line.strip() and not line.startswith("#")]


def roughening(path):
    """The zero shift and the number of impurity lines the header gives."""
    for line in open(path):
        m = re.match(r"# zero shift (-?[0-9.]+), (\d+) impurity", line)
        if m:
            return float(m.group(1)), int(m.group(2))
    return 0.0, 0


def supported(found, zero, expected, path):
    """Whether a smaller cell than the structure's indexes the list as made as well as the structure's does."""
    r = volume(found) / volume(expected)
    if not any(abs(r - k) < 0.02 * k for k in (0.25, 1 / 3, 0.5)):
        return False
    true_zero, impurities = roughening(path)
    tt = list_of(path)
    return unindexed(found, zero, tt) <= max(impurities, unindexed(expected, true_zero, tt))


def run_case(exe, vld, folder, name, tmp):
    """Runs one case; its outcome and the wall-clock seconds of the whole program."""
    path = os.path.join(folder, name)
    expected = [float(x) for x in header(path, "niggli")]
    out = os.path.join(tmp, name + ".json")
    start = time.monotonic()
    run = subprocess.run([exe, "--two-theta", "--vld", vld, "--json", out, path], capture_output=True, text=True)
    seconds = time.monotonic() - start
    ok = related = data = False
    first = None
    if run.returncode == 0:
        first = json.load(open(out))["solutions"][0]
        ok = same_lattice(first["reduced_cell"], expected)
        data = not ok and supported(first["reduced_cell"], first["zero_shift"], expected, path)
        related = not ok and not data and derivative(first["reduced_cell"], expected)
    return expected, seconds, ok, related, data, first, run.stderr.strip()


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    verbose = "--verbose" in sys.argv
    # --jobs=N: cases run N at a time (each on one core), so that a shared machine keeps its others.
    jobs = next((int(a.split("=", 1)[1]) for a in sys.argv[1:] if a.startswith("--jobs=")), 1)
    exe, vld, folder = args
    per_system = {}
    failed = []
    names = sorted(n for n in os.listdir(folder) if n.endswith(".txt"))
    with tempfile.TemporaryDirectory() as tmp, concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        results = pool.map(lambda n: run_case(exe, vld, folder, n, tmp), names)
        for name, (expected, seconds, ok, related, data, first, stderr) in zip(names, results):
            system = name.split("_")[0]
            stats = per_system.setdefault(system, [0, 0, 0.0, 0.0, 0, 0])
            stats[0] += 1
            stats[1] += ok
            stats[2] += seconds
            stats[3] = max(stats[3], seconds)
            stats[4] += related
            stats[5] += data
            if not ok and not data:
                failed.append(name)
            if verbose or not (ok or data):
                got = " ".join("%.4f" % x for x in first["reduced_cell"]) if first else stderr
                m0 = first["M20_zero_corrected"] if first else 0
                print("%-34s %s %5.2f s M0 %7.1f found %s  expected %s" % (name, "ok  " if ok else "data" if data else "FAIL", seconds, m0, got,
                                                                 " ".join("%.4f" % x for x in expected)))
    print("%-13s %5s %9s %9s %9s %10s %7s %7s" % ("system", "cases", "structure", "+data", "together", "derivative",
                                                    "mean s", "max s"))
    for system, (n, good, total, worst, related, data) in sorted(per_system.items()):
        print("%-13s %5d %8.0f%% %8.0f%% %8.0f%% %9.0f%% %7.2f %7.2f" % (system, n, 100.0 * good / n, 100.0 * data / n,
                                                                   100.0 * (good + data) / n, 100.0 * related / n,
                                                                   total / n, worst))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

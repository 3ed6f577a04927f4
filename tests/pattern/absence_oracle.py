#!/usr/bin/python3
"""Checks the reflection test of the program against cctbx's systematic absences.

Input file: one line per record of the extinction file,
  <number field> <one character per triple: 1 absent, 0 allowed>
the triples (h, k, l) with |h|, |k|, |l| <= 8 other than (0, 0, 0), h outermost, l innermost.
Every record that tools/make_extinction_file.py writes must be there, and for every triple the
program's verdict must be cctbx's (sgtbx is_sys_absent in the group of that setting).
Exit status 1 with the differences listed when anything disagrees.
"""
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
sys.path.insert(0, str(ROOT / "tools"))
import make_extinction_file as generator  # noqa: E402

RANGE = 8
TRIPLES = [(h, k, l) for h in range(-RANGE, RANGE + 1) for k in range(-RANGE, RANGE + 1)
           for l in range(-RANGE, RANGE + 1) if (h, k, l) != (0, 0, 0)]
SHOWN = 4  # differing triples listed per setting


def main():
    ours = {}
    for line in open(sys.argv[1]):
        line = line.rstrip("\n")
        if line:
            ours[line[:4]] = line[5:]
    problems = []
    checked = 0
    for symbol, number, info in generator.settings():
        verdicts = ours.get(number)
        if verdicts is None or len(verdicts) != len(TRIPLES):
            problems.append(f"{number} {symbol}: no verdicts for all {len(TRIPLES)} triples")
            continue
        group = info.group()
        wrong = [(t, v) for t, v in zip(TRIPLES, verdicts) if group.is_sys_absent(t) != (v == "1")]
        for t, v in wrong[:SHOWN]:
            problems.append(f"{number} {symbol}: {t} {'absent' if v == '1' else 'allowed'}, cctbx disagrees")
        if len(wrong) > SHOWN:
            problems.append(f"{number} {symbol}: {len(wrong) - SHOWN} more triples differ")
        checked += 1
    print(f"{checked} settings checked")
    print("\n".join(problems))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()

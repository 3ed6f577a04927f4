#!/usr/bin/env python3
"""telworn-batch: evaluates many decks with telworn, spread over the cores of this machine (or
over several machines) by GNU parallel, and writes one summary table.

    telworn-batch [-j N] [--sshloginfile FILE] [--resume] [--vld FILE] [--timeout SEC] --out DIR DECK...

Each deck is evaluated by telworn in a folder of its own, DIR/<deck name>/, which keeps the deck
(deck.dat), the listing, the data-bank deck, the form page, the machine-readable summary
(summary.json), the console output and the run's exit status. A data file that holds several decks
one after another (each control card starts a deck) is split into decks named <file>-0001,
<file>-0002, ... DIR/summary.csv has one row per deck in the order given. The batch ends with
status 0 when every deck was evaluated with status 0, 1 when any deck failed (a rejected deck,
a crash, a run over the time limit), 2 on a wrong command line.
"""
import argparse
import csv
import json
import os
import re
import shlex
import shutil
import subprocess
import sys

# Written by the job into the deck's folder once the run has ended: "<status> <seconds>".
FINISHED = "finished"
CONSOLE = "console.txt"
SUMMARY = "summary.json"
COLUMNS = ["deck", "identifier", "names", "crystal_system", "space_group", "quality_mark", "warnings",
           "errors", "M(N)", "N of M(N)", "F(N)", "N of F(N)", "exit_status", "seconds"]
# Exit statuses of the job that are not telworn's own.
TIMEOUT_STATUSES = (124, 137)

# One job: evaluate each deck in its folder under the time limit, then record status and seconds.
# A job takes several folders, so that starting jobs does not cost more than the runs.
JOB = r"""
for folder in "$@"; do
  cd "$folder" || continue
  start=$EPOCHREALTIME
  timeout -k 5 "$TELWORN_BATCH_TIMEOUT" "$TELWORN_BATCH_EXE" --vld "$TELWORN_BATCH_VLD" --json summary.json \
    deck.dat </dev/null >console.txt 2>stderr.txt
  status=$?
  end=$EPOCHREALTIME
  micro=$(( (${end/./} - ${start/./}) ))
  printf '%d %d.%06d\n' "$status" $((micro / 1000000)) $((micro % 1000000)) > finished
done
exit 0
"""

CONTROL_CARD = re.compile(r"^[ 0-9-]{75}$")


def is_control_card(record):
    """A control card: integer fields in columns 1-75 ("(7I5,5X,5I5,2(4X,I1))") with IJOB punched,
    and no card type in column 80 (every card of a deck has one)."""
    text = record.rstrip("\r\n").ljust(80)
    return len(text) == 80 and text[79] == " " and text[75:80].strip() == "" and \
        CONTROL_CARD.match(text[:75]) is not None and text[:5].strip() != "" and text[35:40].strip() == ""


def split_decks(path):
    """The decks of a data file: a control card and the records up to the next control card."""
    with open(path, encoding="latin-1", newline="") as f:
        records = f.read().splitlines(keepends=True)
    decks = []
    for record in records:
        if not decks or is_control_card(record):
            decks.append([])
        decks[-1].append(record)
    return ["".join(d) for d in decks]


def deck_names(paths):
    """(name, text) of every deck, in the order given; names are unique."""
    out, taken = [], set()
    for path in paths:
        stem = os.path.splitext(os.path.basename(path))[0] or "deck"
        decks = split_decks(path)
        for i, text in enumerate(decks):
            name = stem if len(decks) == 1 else "%s-%04d" % (stem, i + 1)
            base, n = name, 1
            while name in taken:
                n += 1
                name = "%s.%d" % (base, n)
            taken.add(name)
            out.append((name, text))
    return out


def finished(folder):
    try:
        status, seconds = open(os.path.join(folder, FINISHED)).read().split()
        return int(status), float(seconds)
    except (OSError, ValueError):
        return None


def summary_row(name, folder):
    """The row of one deck: its summary, its status and its time."""
    row = dict.fromkeys(COLUMNS, "")
    row["deck"] = name
    done = finished(folder)
    if done is None:
        row["exit_status"] = "not run"
        return row, False
    status, seconds = done
    row["seconds"] = "%.3f" % seconds
    if status in TIMEOUT_STATUSES:
        row["exit_status"] = "timeout"
    elif status > 128:
        row["exit_status"] = "signal %d" % (status - 128)
    else:
        row["exit_status"] = str(status)
    try:
        with open(os.path.join(folder, SUMMARY), encoding="utf-8") as f:
            row.update(summary_fields(json.load(f)))
    except (OSError, ValueError):
        pass
    return row, status == 0


def summary_fields(s):
    """The columns the summary of one run (telworn --json) gives."""
    fom = s.get("figuresOfMerit") or {}
    m, f = fom.get("M") or {}, fom.get("F") or {}
    names = s.get("names") or {}
    counts = s.get("counts") or {}
    text = lambda v: "" if v is None else v
    return {
        "identifier": text(s.get("identifier")),
        "names": "; ".join(n for n in (names.get("systematic"), names.get("mineral")) if n),
        "crystal_system": text((s.get("crystalSystem") or {}).get("code")),
        "space_group": text((s.get("spaceGroup") or {}).get("punched")),
        "quality_mark": text(s.get("qualityMark")),
        "warnings": text(counts.get("warnings")),
        "errors": text(counts.get("errors")),
        "M(N)": text(m.get("value")),
        "N of M(N)": text(m.get("N")),
        "F(N)": text(f.get("value")),
        "N of F(N)": text(f.get("N")),
    }


def default_list():
    here = os.path.dirname(os.path.abspath(__file__))
    for candidate in ("TELWORNF.VLD", os.path.join(here, "..", "share", "telworn", "TELWORNF.VLD")):
        if os.path.isfile(candidate):
            return os.path.abspath(candidate)
    return None


def main(argv):
    parser = argparse.ArgumentParser(prog="telworn-batch", description=__doc__.split("\n\n")[0])
    parser.add_argument("-j", "--jobs", default=str(os.cpu_count() or 1),
                        help="decks evaluated at the same time (default: the number of cores)")
    parser.add_argument("--sshloginfile", help="GNU parallel's list of machines to spread the decks over")
    parser.add_argument("--resume", action="store_true", help="skip decks whose folder holds a finished run")
    parser.add_argument("--vld", help="the file-name list of the auxiliary files "
                                      "(default: ./TELWORNF.VLD, else the installed one)")
    parser.add_argument("--timeout", type=float, default=300.0, help="seconds one deck may take (default 300)")
    parser.add_argument("--telworn", help="the program to run (default: the telworn beside this one)")
    parser.add_argument("--out", required=True, help="the folder of the results")
    parser.add_argument("decks", nargs="+", metavar="DECK")
    args = parser.parse_args(argv)

    exe = args.telworn or os.path.join(os.path.dirname(os.path.abspath(__file__)), "telworn")
    vld = args.vld or default_list()
    problems = []
    if not os.access(exe, os.X_OK):
        problems.append("no telworn program at %s" % exe)
    if vld is None or not os.path.isfile(vld):
        problems.append("no file-name list: give one with --vld FILE")
    if shutil.which("parallel") is None:
        problems.append("GNU parallel is not installed (Debian package parallel)")
    for path in args.decks:
        if not os.path.isfile(path):
            problems.append("%s: no such deck file" % path)
    if args.timeout <= 0:
        problems.append("--timeout must be positive")
    if problems:
        for p in problems:
            print("telworn-batch: " + p, file=sys.stderr)
        return 2

    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    decks = deck_names(args.decks)
    pending = []
    for name, text in decks:
        folder = os.path.join(out, name)
        if args.resume and finished(folder) is not None:
            continue
        if os.path.isdir(folder):
            shutil.rmtree(folder)
        os.makedirs(folder)
        with open(os.path.join(folder, "deck.dat"), "w", encoding="latin-1", newline="") as f:
            f.write(text)
        pending.append(folder)

    if pending:
        job = os.path.join(out, ".job.sh")
        with open(job, "w") as f:
            f.write(JOB)
        env = dict(os.environ, TELWORN_BATCH_EXE=os.path.abspath(exe), TELWORN_BATCH_VLD=os.path.abspath(vld),
                   TELWORN_BATCH_TIMEOUT="%g" % args.timeout)
        command = ["parallel", "--will-cite", "--jobs", args.jobs, "--joblog", os.path.join(out, "joblog")]
        if args.sshloginfile:
            # The machines share the output folder and have telworn at the same path.
            command += ["--sshloginfile", args.sshloginfile, "--env", "TELWORN_BATCH_EXE", "--env",
                        "TELWORN_BATCH_VLD", "--env", "TELWORN_BATCH_TIMEOUT"]
        if sys.stderr.isatty():
            command.append("--bar")
        # Folders per job: enough that starting a job is cheap beside its runs, few enough that
        # every job slot stays busy to the end.
        per_job = max(1, min(16, len(pending) // (4 * max(1, int(args.jobs) if args.jobs.isdigit() else 1))))
        command += ["-n", str(per_job), "bash", shlex.quote(job), "::::", "-"]
        subprocess.run(command, input="\n".join(pending) + "\n", text=True, env=env, check=False)

    failed = 0
    with open(os.path.join(out, "summary.csv"), "w", newline="", encoding="utf-8") as f:
        writer = csv.DictWriter(f, fieldnames=COLUMNS)
        writer.writeheader()
        for name, _ in decks:
            row, ok = summary_row(name, os.path.join(out, name))
            writer.writerow(row)
            failed += not ok
    print("telworn-batch: %d deck(s), %d failed; summary in %s" % (len(decks), failed, os.path.join(out, "summary.csv")))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

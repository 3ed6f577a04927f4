#!@TELWORN_BATCH_PYTHON@
"""telworn-batch: evaluates many decks with telworn, spread over the cores of this machine (or
over several machines) by GNU parallel, and writes one summary table.

    telworn-batch [-j N] [--sshloginfile FILE] [--resume] [--vld FILE] [--timeout SEC] [--list FILE] --out DIR DECK...

Each job of GNU parallel is one telworn process that evaluates a list of decks, each into a folder
of its own, DIR/<deck name>/: the listing, the data-bank deck, the form page, the machine-readable
summary (summary.json) and the console output (console.txt). A data file that holds several decks
one after another (each control card starts a deck) is split into decks named <file>-0001,
<file>-0002, ... A process that dies (a crash, a deck over the time limit) is started again for
the rest of its list; the deck it was at gets its row. DIR/summary.csv has one row per deck in the
order given, with its exit status and the reason it was not evaluated (or its first error). The
batch ends with status 0 when every deck was evaluated with status 0, 1 when any deck failed, 2 on
a wrong command line.
"""
import argparse
import csv
import hashlib
import functools
import multiprocessing
import os
import shlex
import shutil
import subprocess
import sys
import time

VERSION = "@PROJECT_VERSION@"
# One line per deck finished, appended as the decks end: deck, key, exit status, seconds, reason
# and the columns of its summary (SUMMARY_COLUMNS). The key is a hash of the deck and of the
# program's version: --resume skips a deck whose last line has the key it has now, and takes its
# row from that line.
JOURNAL = "finished.tsv"
# Decks that are not evaluated from the file given (a deck of a file of several, a name taken twice).
STAGED = ".decks"
COLUMNS = ["deck", "file", "identifier", "names", "crystal_system", "space_group", "space_group_number",
           "a", "b", "c", "alpha", "beta", "gamma", "reduced_volume", "quality_mark", "warnings", "errors",
           "M_N", "N_M", "F_N", "N_F", "exit_status", "reason", "seconds"]
# The columns that telworn --out --rows gives each deck, after its status line's four fields.
SUMMARY_COLUMNS = COLUMNS[2:COLUMNS.index("exit_status")]
JOURNAL_FIELDS = 5 + len(SUMMARY_COLUMNS)
STATUS = COLUMNS.index("exit_status")

# One job: telworn evaluates the decks of the job's list in one process and says each deck as it
# ends ("deck<TAB>status<TAB>seconds<TAB>reason" and the deck's summary columns, each after a
# tab), under the name the batch gave it (the file of each deck is named so). The lines go to a
# file of the job, which the job passes on when the process ends; a watchdog kills the process
# when no deck has ended for the time limit. The deck it was at, when it dies or is killed, gets
# its line, and a new process takes the rest. Each argument is "name<TAB>file".
JOB = r"""
names=(); files=()
for a in "$@"; do names+=("${a%%$'\t'*}"); files+=("${a#*$'\t'}"); done
lines="$TELWORN_BATCH_OUT/.lines.$HOSTNAME.$$"
# Kills process $1 once its lines have not grown for the time limit (in microseconds).
watch() {
  local last=${EPOCHREALTIME/./}
  : >"$lines.seen"
  while sleep "$TELWORN_BATCH_POLL"; do
    if [ "$lines" -nt "$lines.seen" ]; then
      : >"$lines.seen"; last=${EPOCHREALTIME/./}
    elif (( ${EPOCHREALTIME/./} - last >= TELWORN_BATCH_TIMEOUT_US )); then
      : >"$lines.timeout"; kill -KILL "$1"; return
    fi
  done
}
i=0
while [ "$i" -lt "${#files[@]}" ]; do
  rm -f "$lines.timeout"
  "$TELWORN_BATCH_EXE" --out "$TELWORN_BATCH_OUT" --rows --vld "$TELWORN_BATCH_VLD" --json summary.json \
    "${files[@]:i}" </dev/null >"$lines" 2>>"$TELWORN_BATCH_OUT/.stderr" &
  pid=$!
  watch "$pid" </dev/null >/dev/null 2>&1 &
  dog=$!
  wait "$pid"; status=$?
  kill "$dog" 2>/dev/null; wait "$dog" 2>/dev/null
  mapfile -t ended <"$lines"
  [ "${#ended[@]}" -eq 0 ] || printf '%s\n' "${ended[@]}"
  i=$((i + ${#ended[@]}))
  [ "$i" -lt "${#files[@]}" ] || break
  if [ -e "$lines.timeout" ]; then
    printf '%s\ttimeout\t%s\ttimeout after %s s\n' "${names[i]}" "$TELWORN_BATCH_TIMEOUT" "$TELWORN_BATCH_TIMEOUT"
  elif [ "$status" -gt 128 ]; then
    printf '%s\tsignal %d\t0\tsignal %d\n' "${names[i]}" $((status - 128)) $((status - 128))
  else
    printf '%s\t%d\t0\ttelworn ended with status %d before this deck\n' "${names[i]}" "$status" "$status"
  fi
  i=$((i + 1))
done
rm -f "$lines" "$lines.seen" "$lines.timeout"
exit 0
"""


def stem(path):
    """The name telworn --out gives the folder of a file of one deck."""
    name = os.path.basename(path)
    dot = name.rfind(".")
    if dot > 0:
        name = name[:dot]
    return "deck" if name in ("", ".", "..") else name


class Deck:
    __slots__ = ("name", "path", "source", "key", "text", "staged")

    def __init__(self, name, path, source, key, text, staged):
        self.name, self.path = name, path
        self.source = source  # the file telworn reads, an absolute path
        self.key = key        # a hash of the deck and the program's version; None: the file cannot be read
        self.text = text      # the deck's text when it must be written for telworn, else None
        # True when telworn is given the deck as a file of its own under its name: a deck of a file
        # of several, a name taken twice, a file name that a line of telworn's could not carry.
        self.staged = staged


# Files whose decks one call of scan_files finds.
FILES_AT_ONCE = 256


def scan_files(program, paths):
    """What the batch needs of some files, for each (absolute path, deck name, plain name, decks):
    the decks as a list of (key, text), the text only of a file of several decks (they are
    written out one by one); None for a file that cannot be read, False for one that is not
    there. Where each deck lies telworn says (telworn --decks), as it splits a file itself; a file
    it gives no deck of is one deck."""
    exe, version = program
    here = os.getcwd()
    ranges = {}
    try:
        listed = subprocess.run([exe, "--decks", "--"] + paths, stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=600).stdout
    except (OSError, subprocess.SubprocessError):
        listed = b""
    for line in listed.splitlines():
        fields = line.split(b"\t")
        if len(fields) == 3 and all(f.isdigit() for f in fields):
            ranges.setdefault(int(fields[0]) - 1, []).append((int(fields[1]), int(fields[2])))
    found = []
    for k, path in enumerate(paths):
        source = os.path.normpath(os.path.join(here, path))
        name = stem(path)
        plain = not any(c in source for c in "\t\n\r")
        if not plain:
            name = "".join("_" if c in "\t\n\r" else c for c in name)
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError:
            found.append((source, name, plain, None if os.path.lexists(path) else False))
            continue
        decks = [data[first:first + size] for first, size in ranges.get(k, [(0, len(data))])]
        found.append((source, name, plain, [(hashlib.sha256(version + b"\0" + t).hexdigest()[:32],
                                             t if len(decks) > 1 else None) for t in decks]))
    return found


def deck_list(paths, exe, version, mapper):
    """Every deck of the files, in order, with unique names, and the files that are not there."""
    out, missing, taken = [], [], set()
    parts = [paths[k:k + FILES_AT_ONCE] for k in range(0, len(paths), FILES_AT_ONCE)]
    scanned = (found for part in mapper(functools.partial(scan_files, (exe, version.encode())), parts)
               for found in part)
    for path, (source, base_name, plain, decks) in zip(paths, scanned):
        if decks is False:
            missing.append(path)
            continue
        for i, (key, text) in enumerate(decks or [(None, None)]):
            name = base_name if not decks or len(decks) == 1 else "%s-%04d" % (base_name, i + 1)
            base, n = name, 1
            while name in taken:
                n += 1
                name = "%s.%d" % (base, n)
            taken.add(name)
            out.append(Deck(name, path, source, key, text, not plain or name != base_name))
    return out, missing


def read_journal(out):
    last = {}
    try:
        with open(os.path.join(out, JOURNAL), encoding="utf-8", errors="replace") as f:
            for line in f:
                fields = line.rstrip("\n").split("\t")
                if len(fields) == JOURNAL_FIELDS:
                    last[fields[0]] = fields
    except OSError:
        pass
    return last


def default_list():
    here = os.path.dirname(os.path.abspath(__file__))
    for candidate in ("TELWORNF.VLD", os.path.join(here, "..", "share", "telworn", "TELWORNF.VLD")):
        if os.path.isfile(candidate):
            return os.path.abspath(candidate)
    return None


def positive_int(text):
    try:
        value = int(text)
    except ValueError:
        value = 0
    if value < 1:
        raise argparse.ArgumentTypeError("needs a positive whole number, not %r" % text)
    return value


def positive_seconds(text):
    try:
        value = float(text)
    except ValueError:
        value = 0
    if not value > 0 or value != value or value == float("inf"):
        raise argparse.ArgumentTypeError("needs a positive number of seconds, not %r" % text)
    return value


class Progress:
    """A bar of the decks done on a terminal: count, share and the file of the last deck."""

    def __init__(self, total, shown):
        self.total, self.done, self.shown, self.last = total, 0, shown, 0.0

    def step(self, path):
        self.done += 1
        now = time.monotonic()
        if not self.shown or (now - self.last < 0.1 and self.done < self.total):
            return
        self.last = now
        width = 30
        filled = width * self.done // max(1, self.total)
        name = os.path.relpath(path) if path else ""
        sys.stderr.write("\r\x1b[K[%s%s] %d/%d decks  %s" % ("#" * filled, "." * (width - filled), self.done,
                                                            self.total, name[-60:]))
        sys.stderr.flush()

    def end(self):
        if self.shown and self.done:
            sys.stderr.write("\n")


class Parser(argparse.ArgumentParser):
    """A wrong command line is one line on standard error and status 2, as with every program."""

    def error(self, message):
        sys.stderr.write("telworn-batch: %s (telworn-batch --help shows the usage)\n" % message)
        sys.exit(2)


def parse_arguments(argv):
    parser = Parser(prog="telworn-batch", description=__doc__.split("\n\n")[0])
    parser.add_argument("--version", action="version", version="telworn-batch " + VERSION)
    parser.add_argument("-j", "--jobs", type=positive_int, default=os.cpu_count() or 1,
                        help="processes at the same time (default: the number of cores)")
    parser.add_argument("--sshloginfile", help="GNU parallel's list of machines to spread the decks over")
    parser.add_argument("--resume", action="store_true",
                        help="skip decks that were evaluated before, by this version, as they are now")
    parser.add_argument("--vld", help="the file-name list of the auxiliary files "
                                      "(default: ./TELWORNF.VLD, else the installed one)")
    parser.add_argument("--timeout", type=positive_seconds, default=300.0,
                        help="seconds one deck may take (default 300)")
    parser.add_argument("--telworn", help="the program to run (default: the telworn beside this one)")
    parser.add_argument("--out", required=True, help="the folder of the results")
    parser.add_argument("--list", metavar="FILE",
                        help="a file naming more deck files, one a line ('-': standard input)")
    parser.add_argument("decks", nargs="*", metavar="DECK")
    args = parser.parse_args(argv)
    if args.list is not None:
        try:
            with (sys.stdin if args.list == "-" else open(args.list, encoding="utf-8", errors="surrogateescape")) as f:
                args.decks += [line.rstrip("\n") for line in f if line.strip()]
        except OSError as e:
            parser.error("--list: %s" % e)
    if not args.decks:
        parser.error("no decks: give DECK files or --list FILE")
    return args


def program_version(exe):
    try:
        return subprocess.run([exe, "--version"], capture_output=True, text=True, timeout=60).stdout.strip()
    except (OSError, subprocess.SubprocessError):
        return ""


def main(argv):
    args = parse_arguments(argv)
    exe = os.path.abspath(args.telworn or os.path.join(os.path.dirname(os.path.abspath(__file__)), "telworn"))
    vld = args.vld or default_list()
    problems = []
    if not os.access(exe, os.X_OK):
        problems.append("no telworn program at %s" % exe)
    if vld is None or not os.path.isfile(vld):
        problems.append("no file-name list: give one with --vld FILE")
    if shutil.which("parallel") is None:
        problems.append("GNU parallel is not installed (Debian package parallel)")
    if problems:
        for p in problems:
            print("telworn-batch: " + p, file=sys.stderr)
        return 2

    version = program_version(exe)
    # The files are read and hashed by a process a core.
    pool = multiprocessing.get_context("fork").Pool(min(os.cpu_count() or 1, 16)) if len(args.decks) > 200 else None
    mapper = (lambda f, items: pool.imap(f, items)) if pool else map
    decks, missing = deck_list(args.decks, exe, version, mapper)
    if pool:
        pool.close()
    if missing:
        for path in missing:
            print("telworn-batch: %s: no such deck file" % path, file=sys.stderr)
        return 2
    out = os.path.abspath(args.out)
    staged = os.path.join(out, STAGED)
    os.makedirs(staged, exist_ok=True)
    journal = read_journal(out) if args.resume else {}
    pending, done_rows = [], {}
    # The folders there are, read at once: a look for each deck's folder would wait behind the
    # creations of the folders of other batches in the same folder.
    present = {e.name for e in os.scandir(out) if e.is_dir()}
    for d in decks:
        folder = os.path.join(out, d.name)
        done = journal.get(d.name)
        # A run that ended by itself left its folder; a process that died may not have made one.
        if d.key is not None and done is not None and done[1] == d.key and \
                (d.name in present or not done[2].isdigit()):
            done_rows[d.name] = done
            continue
        if d.name in present:
            shutil.rmtree(folder)
        # telworn --out names a file of one deck after the file; any other deck is given to it as a
        # file of its own under its name.
        if d.staged:
            original, d.source = d.source, os.path.join(staged, d.name + ".dat")
            if os.path.lexists(d.source):
                os.remove(d.source)
            if d.key is None:
                os.symlink(original, d.source)
            else:
                if d.text is None:
                    with open(original, "rb") as f:
                        d.text = f.read()
                with open(d.source, "wb") as f:
                    f.write(d.text)
        d.text = None
        pending.append(d)

    by_name = {d.name: d for d in decks}
    if pending:
        job = os.path.join(out, ".job.sh")
        with open(job, "w") as f:
            f.write(JOB)
        variables = {"TELWORN_BATCH_EXE": exe, "TELWORN_BATCH_VLD": os.path.abspath(vld), "TELWORN_BATCH_OUT": out,
                     "TELWORN_BATCH_TIMEOUT": "%g" % args.timeout,
                     "TELWORN_BATCH_TIMEOUT_US": "%d" % max(1, round(args.timeout * 1e6)),
                     # The watchdog looks four times within the time limit, at most once a second.
                     "TELWORN_BATCH_POLL": "%g" % min(1.0, args.timeout / 4)}
        env = dict(os.environ, **variables)
        # Each job's lines are passed on whole when it ends (parallel's default): nothing of the
        # batch reads or copies them deck by deck while the jobs run.
        command = ["parallel", "--will-cite", "--jobs", str(args.jobs), "--joblog", os.path.join(out, "joblog")]
        if args.sshloginfile:
            # The machines share the output folder and have telworn at the same path.
            command += ["--sshloginfile", args.sshloginfile]
            for v in variables:
                command += ["--env", v]
        # Decks per process: many, so that starting a process is cheap beside its runs (no job of
        # fewer than 100 decks when there are that many); few enough that every job slot stays
        # busy to the end (up to four rounds of jobs, none of more than 500 decks).
        rounds = max(1, min(4, len(pending) // (100 * args.jobs)))
        per_job = max(1, min(500, -(-len(pending) // (rounds * args.jobs))))
        # The list is a file: written to parallel's input, it could fill the pipe while parallel
        # waits for its output to be read.
        inputs = os.path.join(out, ".pending")
        with open(inputs, "w", encoding="utf-8", errors="surrogateescape") as f:
            f.write("".join("%s\t%s\n" % (d.name, d.source) for d in pending))
        command += ["-n", str(per_job), "bash", shlex.quote(job), "::::", inputs]
        progress = Progress(len(pending), sys.stderr.isatty())
        with open(os.path.join(out, JOURNAL), "a", encoding="utf-8") as log, \
                subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, env=env,
                                 encoding="utf-8", errors="replace") as p:
            for line in p.stdout:
                # A deck telworn evaluated has its summary's columns; one whose process died, none.
                fields = line.rstrip("\n").split("\t")
                if len(fields) not in (4, 4 + len(SUMMARY_COLUMNS)) or fields[0] not in by_name:
                    continue
                d = by_name[fields[0]]
                entry = [d.name, d.key or ""] + fields[1:]
                entry += [""] * (JOURNAL_FIELDS - len(entry))
                log.write("\t".join(entry) + "\n")
                done_rows[d.name] = entry
                progress.step(d.path)
        progress.end()

    failed = 0
    with open(os.path.join(out, "summary.csv"), "w", newline="", encoding="utf-8") as f:
        writer = csv.writer(f)
        writer.writerow(COLUMNS)
        for d in decks:
            row = deck_row(d, done_rows.get(d.name))
            writer.writerow(row)
            failed += row[STATUS] != "0"
    print("telworn-batch: %d deck(s), %d failed; summary in %s" % (len(decks), failed, os.path.join(out, "summary.csv")))
    return 0 if failed == 0 else 1

def deck_row(d, done):
    """The row of one deck in summary.csv, from the journal's line of its run."""
    if done is None:
        return [d.name, d.path] + [""] * len(SUMMARY_COLUMNS) + ["not run", "the batch ended before this deck", ""]
    try:
        seconds = "%.4f" % float(done[3])
    except ValueError:
        seconds = ""
    return [d.name, d.path] + done[5:] + [done[2], done[4], seconds]


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""Writes the seed inputs of the fuzzing targets into OUT/<target>/: the example decks (as they
stand and with other control cards), the data-bank decks of the golden runs behind their control
cards, each auxiliary file for every deck that opens it, and every
layout of the system with a record of an example deck. tools/fuzz.sh --seed merges them into the
committed corpus fuzz/corpus/<target>, keeping only the inputs that add coverage."""
import hashlib
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
AUXILIARY = ["zam_names.dat", "qx_names.dat", "refcodes.dat", "extinction.dat", "minerals.dat"]


def control_field(card, first, width=5):
    text = card[first - 1:first - 1 + width].strip()
    try:
        return int(text)
    except ValueError:
        return 0


def opens(card, k):
    ijob, incodn, iwho = control_field(card, 1), control_field(card, 6), control_field(card, 16)
    return [ijob == 1 and iwho == 2, ijob == 1 and iwho == 1, incodn == 1, True, ijob == 1 and iwho == 2][k]


def with_field(card, first, width, value):
    card = card.ljust(80)
    return card[:first - 1] + str(value).rjust(width) + card[first - 1 + width:]


def write(out, target, data):
    d = out / target
    d.mkdir(parents=True, exist_ok=True)
    (d / hashlib.sha1(data).hexdigest()).write_bytes(data)


def main(out):
    out = pathlib.Path(out)
    decks = sorted((ROOT / "examples").glob("*.dat"))
    texts = [p.read_text(encoding="latin-1") for p in decks]
    for text in texts:
        lines = text.split("\n")
        write(out, "deck", text.encode("latin-1"))
        # Other kinds of run on the same cards: numerical runs, form page, refinement, listings.
        for first, width, value in [(1, 5, 2), (1, 5, 3), (16, 5, 1), (16, 5, 3), (41, 5, 1), (61, 5, 0),
                                    (61, 5, 2), (70, 1, 1), (70, 1, 2), (75, 1, 1), (46, 5, 180), (6, 5, 0)]:
            variant = [with_field(lines[0], first, width, value).rstrip()] + lines[1:]
            write(out, "deck", "\n".join(variant).encode("latin-1"))
    # The data-bank decks of the golden runs, read again behind the control card of their deck.
    for path, text in zip(decks, texts):
        golden = ROOT / "tests/output/golden" / (path.stem + ".DATAFILE.OUT")
        if golden.exists():
            write(out, "deck", (text.split("\n")[0] + "\n").encode("latin-1") + golden.read_bytes())
    for k, name in enumerate(AUXILIARY):
        contents = (ROOT / "data" / name).read_bytes()
        users = [d for d, text in enumerate(texts) if opens(text, k)]
        for position in range(len(users)):
            write(out, "auxiliary", bytes([k + 5 * position]) + contents)
    layouts = re.findall(r'R"L\((.*)\)L"', (ROOT / "tests/fortio/system_layouts.inc").read_text())
    records = [line for text in texts for line in text.split("\n")[1:] if line]
    for i, layout in enumerate(layouts):
        write(out, "layout", (layout + "\n" + records[i % len(records)] + "\n" + records[(i * 7) % len(records)]).encode())


if __name__ == "__main__":
    main(sys.argv[1])

#!/usr/bin/env python3
"""Checks that every include of src/ points down a floor, as ARCHITECTURE.md's table draws them.

A folder may include its own headers and those of folders on lower floors; an include of a folder
on the same floor or above, of a folder the table does not name, or a folder of src/ missing from
the table is reported with its file and line. Exit status 1 when anything is reported.

    tools/check_layers.py [SOURCE_DIR]
"""
import pathlib
import re
import sys

ROW = re.compile(r"^\|\s*(\d+)\s*\|\s*`([a-z_]+)/`\s*\|")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/')
# The public headers (include/telworn/) are those of the library api/.
PUBLIC = {"telworn": "api"}


def floors(architecture):
    table = {}
    for line in architecture.read_text(encoding="utf-8").splitlines():
        m = ROW.match(line)
        if m:
            table[m.group(2)] = int(m.group(1))
    return table


def faults(root):
    table = floors(root / "ARCHITECTURE.md")
    if not table:
        return ["ARCHITECTURE.md: no table of floors found"]
    found = []
    src = root / "src"
    for folder in sorted(p for p in src.iterdir() if p.is_dir()):
        if folder.name not in table:
            found.append(f"src/{folder.name}/: not in ARCHITECTURE.md's table of floors")
            continue
        floor = table[folder.name]
        for path in sorted(folder.rglob("*")):
            if path.suffix not in (".cpp", ".hpp", ".inc", ".h"):
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                m = INCLUDE.match(line)
                if not m or PUBLIC.get(m.group(1), m.group(1)) == folder.name:
                    continue
                target = PUBLIC.get(m.group(1), m.group(1))
                where = f"{path.relative_to(root)}:{number}"
                if target not in table:
                    found.append(f"{where}: includes {target}/, a folder not in the table of floors")
                elif table[target] >= floor:
                    found.append(f"{where}: {folder.name}/ (floor {floor}) includes {target}/ "
                                 f"(floor {table[target]}): includes point down only")
    return found


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    found = faults(root.resolve())
    for fault in found:
        print(fault)
    if found:
        return 1
    print("every include of src/ points down a floor")
    return 0


if __name__ == "__main__":
    sys.exit(main())

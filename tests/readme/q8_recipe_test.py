#!/usr/bin/env python3
"""Runs the README's recipe for reading Q8 files (the code block that begins
with "import csv") on a Q8 file whose fields hold double quotes, commas and
Shift JIS text, and checks the CSV file it writes, read back as RFC 4180.
Usage: q8_recipe_test.py LUMO README [EMULATOR...]
(a cross-built LUMO runs through the EMULATOR command)"""
import csv
import pathlib
import subprocess
import sys
import tempfile

lumo, readme = str(pathlib.Path(sys.argv[1]).resolve()), pathlib.Path(sys.argv[2])
emulator = sys.argv[3:]

# The indented block from "    import csv" up to the next unindented line.
block, inside = [], False
for line in readme.read_text(encoding="utf-8").splitlines():
    if line == "    import csv":
        inside = True
    elif inside and line and not line.startswith("    "):
        break
    if inside:
        block.append(line[4:])
if not block:
    sys.exit("no recipe starting with '    import csv' in " + str(readme))
recipe = "\n".join(block) + "\n"

definition = 'WIC: 3\nRECDEF\nRC:!\na: 0,"|"\nb: 1,"|"\nc: 1,""\nENDREC\n'
lines = [
    ('say "hi"|x,y|"q"', ['say "hi"', "x,y", '"q"']),
    ('"|""|名前', ['"', '""', "名前"]),
    ('ab"|"cd|', ['ab"', '"cd', ""]),
    ('|,"|",', ["", ',"', '",']),
]

with tempfile.TemporaryDirectory() as tmp:
    work = pathlib.Path(tmp)
    (work / "def.lmd").write_bytes(definition.encode("ascii"))
    text = "".join(line + "\r\n" for line, _ in lines)
    (work / "data.txt").write_bytes(text.encode("cp932"))
    run = subprocess.run([*emulator, lumo, "-n", "data"], cwd=work, stdout=subprocess.DEVNULL,
                         timeout=30)
    if run.returncode != 0:
        sys.exit(f"lumo ended with {run.returncode}")
    q8 = (work / "data.q8").read_bytes()
    if b'"say "hi"","x,y",""q""\r\n' not in q8:
        sys.exit(f"the Q8 file does not hold the quotes as they are: {q8!r}")
    subprocess.run([sys.executable, "-c", recipe], cwd=work, check=True, timeout=30)
    with open(work / "data.csv", encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f))

want = [fields for _, fields in lines]
if rows != want:
    sys.exit(f"read {rows!r}\nwanted {want!r}")
print("the README recipe reads", len(rows), "Q8 lines")

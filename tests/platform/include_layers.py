#!/usr/bin/env python3
"""The platform's files stand in layers: no file includes one that, directly
or through others, includes it back. A file's .cpp and .h count as one (a
circle through A.cpp -> B.h and B.cpp -> A.h ties the two as firmly as one
through their headers). Prints every circle found and fails on any."""
import pathlib
import re
import sys

folder = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2] / "src/platform")
includes = {}
for path in sorted(folder.iterdir()):
    if path.suffix not in (".h", ".cpp"):
        continue
    found = re.findall(r'^\s*#\s*include\s+"platform/(\w+)\.h"', path.read_text(encoding="utf-8"), re.M)
    includes.setdefault(path.stem, set()).update(f for f in found if f != path.stem)

circles = []
state = {}  # 1: on the path being walked, 2: done
path = []


def walk(module):
    state[module] = 1
    path.append(module)
    for other in sorted(includes.get(module, ())):
        if state.get(other) == 1:
            circles.append(path[path.index(other):] + [other])
        elif other not in state:
            walk(other)
    path.pop()
    state[module] = 2


for module in sorted(includes):
    if module not in state:
        walk(module)
for circle in circles:
    print("circle:", " -> ".join(circle))
if not includes:
    print("no platform files in", folder)
    sys.exit(1)
sys.exit(1 if circles else 0)

#!/usr/bin/env python3
"""The rooms of src/ against their libraries and the README.

Every room under src/ is a library of its own (src/CMakeLists.txt,
add_room(NAME SOURCES ... USES ...)). A file of a room may include the
headers of its own room and of the rooms it uses, directly or through the
rooms below; a program's main those of the libraries it links. The linker
catches a call up a room; this catches an include up a room, which an inline
function or a constant gets past the linker, and a room that the README's
layout table does not tell.

Usage: rooms_check.py SOURCE_DIR; prints what is wrong, exit 1, or nothing.
"""
import pathlib
import re
import sys


def libraries(cmake):
    """Each room's and program's direct uses, by name."""
    uses = {}
    for m in re.finditer(r"add_room\((\w+)(.*?)\)", cmake, re.S):
        body = m.group(2)
        used = re.search(r"USES\s+([\w\s]+)", body)
        uses[m.group(1)] = used.group(1).split() if used else []
    for m in re.finditer(r"target_link_libraries\((\w+)\s+PRIVATE\s+([\w\s]+)\)", cmake):
        uses[m.group(1)] = [name.removeprefix("bsq_") for name in m.group(2).split()]
    return uses


def reachable(uses, name):
    seen, todo = set(), [name]
    while todo:
        for used in uses.get(todo.pop(), []):
            if used not in seen:
                seen.add(used)
                todo.append(used)
    return seen


def main():
    source = pathlib.Path(sys.argv[1])
    uses = libraries((source / "src" / "CMakeLists.txt").read_text())
    readme = (source / "README.md").read_text()
    faults = []
    for folder in sorted(p for p in (source / "src").iterdir() if p.is_dir()):
        room = folder.name
        if room not in uses:
            faults.append(f"src/{room}/ is no room or program of src/CMakeLists.txt")
            continue
        if f"`src/{room}/`" not in readme:
            faults.append(f"src/{room}/ is not in the README's layout table")
        allowed = reachable(uses, room) | {room}
        for path in sorted(folder.glob("*.[ch]*")):
            for line in path.read_text().splitlines():
                m = re.match(r'#include "(\w+)/', line)
                if m and m.group(1) not in allowed:
                    faults.append(f"{path.relative_to(source)}: {line} (up from {room})")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

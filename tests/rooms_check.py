#!/usr/bin/env python3
"""The rooms of src/ against their libraries and the layout table.

Every room under src/ is a library of its own (src/CMakeLists.txt,
add_room(NAME SOURCES ... USES ...)), and every program a main in a folder of
its name (add_executable and target_link_libraries(NAME PRIVATE ...)). A file
of a room may include the headers of its own room and of the rooms it uses,
directly or through the rooms below; a program's main those of the libraries
it links. The linker catches a call up a room; this catches an include up a
room, which an inline function or a constant gets past the linker.

It also holds docs/layout.md's table against src/CMakeLists.txt: each room
and program stands in one row of its own, `src/NAME/` in its first column,
all in one table, and its last column, "uses", names the rooms that NAME uses
directly, as src/CMakeLists.txt gives them and in its order, separated by
commas ("nothing" for none).

Usage: rooms_check.py SOURCE_DIR; prints what is wrong, exit 1, or nothing.
"""
import pathlib
import re
import sys

LAYOUT = pathlib.Path("docs") / "layout.md"


def libraries(cmake):
    """Each room's and program's direct uses, by name, in CMake's order."""
    uses = {}
    for m in re.finditer(r"add_room\((\w+)(.*?)\)", cmake, re.S):
        body = m.group(2)
        used = re.search(r"USES\s+([\w\s]+)", body)
        uses[m.group(1)] = used.group(1).split() if used else []
    for m in re.finditer(r"target_link_libraries\((\w+)\s+PRIVATE\s+([\w\s]+)\)", cmake):
        uses[m.group(1)] = [name.removeprefix("bsq_") for name in m.group(2).split()]
    return uses


def layout_rows(text):
    """The table's rows of src/: (line number, room, uses) for each row whose
    first cell names a folder of src/; the faults of rows that name more than
    one."""
    rows, faults = [], []
    for number, line in enumerate(text.splitlines(), 1):
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if not line.startswith("|") or "src/" not in cells[0]:
            continue
        m = re.fullmatch(r"`src/(\w+)/`", cells[0])
        if not m:
            faults.append(f"{LAYOUT}:{number}: one folder of src/ a row, as `src/NAME/`: {cells[0]}")
            continue
        used = cells[-1].replace("`", "")
        rows.append((number, m.group(1),
                     [] if used == "nothing" else [name.strip() for name in used.split(",")]))
    return rows, faults


def check_layout(uses, text):
    rows, faults = layout_rows(text)
    # One table: no line between its rows of src/ that is not a row.
    lines = text.splitlines()
    if rows:
        for number in range(rows[0][0], rows[-1][0]):
            if not lines[number - 1].startswith("|"):
                faults.append(f"{LAYOUT}:{number}: the table ends before its last row of src/"
                              f" (line {rows[-1][0]})")
                break
    seen = {}
    for number, room, used in rows:
        where = f"{LAYOUT}:{number}: src/{room}/"
        if room in seen:
            faults.append(f"{where} stands twice (first at line {seen[room]})")
            continue
        seen[room] = number
        if room not in uses:
            faults.append(f"{where} is no room or program of src/CMakeLists.txt")
        elif used != uses[room]:
            want = ", ".join(uses[room]) or "nothing"
            faults.append(f"{where} uses {', '.join(used) or 'nothing'}; src/CMakeLists.txt: {want}")
    for room in uses:
        if room not in seen:
            faults.append(f"{LAYOUT}: src/{room}/ has no row in the layout table")
    return faults


def reachable(uses, name):
    seen, todo = set(), [name]
    while todo:
        for used in uses.get(todo.pop(), []):
            if used not in seen:
                seen.add(used)
                todo.append(used)
    return seen


def check_includes(uses, source):
    faults = []
    for folder in sorted(p for p in (source / "src").iterdir() if p.is_dir()):
        room = folder.name
        if room not in uses:
            faults.append(f"src/{room}/ is no room or program of src/CMakeLists.txt")
            continue
        allowed = reachable(uses, room) | {room}
        for path in sorted(folder.glob("*.[ch]*")):
            for line in path.read_text().splitlines():
                m = re.match(r'#include "(\w+)/', line)
                if m and m.group(1) not in allowed:
                    faults.append(f"{path.relative_to(source)}: {line} (up from {room})")
    return faults


def main():
    source = pathlib.Path(sys.argv[1])
    uses = libraries((source / "src" / "CMakeLists.txt").read_text())
    faults = check_includes(uses, source) + check_layout(uses, (source / LAYOUT).read_text())
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

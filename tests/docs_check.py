#!/usr/bin/env python3
"""The links of the project's Markdown pages: README.md, CHANGELOG.md and
docs/*.md. Every link to a file of the tree must name one that exists, and a
link to a heading (PAGE.md#anchor, or #anchor within the page) one of that
page's headings, as the anchors of a rendered page are made from them
(lower case, punctuation dropped, spaces as hyphens). Links to the web are
left alone.

Usage: docs_check.py SOURCE_DIR; prints what is wrong, exit 1, or nothing.
"""
import pathlib
import re
import sys

LINK = re.compile(r"\]\(([^)\s]+)\)")


def anchors(page):
    """The anchors of a Markdown page's headings, outside its code blocks."""
    found, code = set(), False
    for line in page.read_text().splitlines():
        if line.startswith("```"):
            code = not code
        elif not code and (m := re.match(r"#+ (.*)", line)):
            found.add(re.sub(r"[^\w\- ]", "", m.group(1).lower()).replace(" ", "-"))
    return found


def main():
    source = pathlib.Path(sys.argv[1])
    pages = [source / "README.md", source / "CHANGELOG.md", *sorted((source / "docs").glob("*.md"))]
    faults = []
    for page in pages:
        code = False
        for number, line in enumerate(page.read_text().splitlines(), 1):
            if line.startswith("```"):
                code = not code
            if code:
                continue
            for target in LINK.findall(line):
                if re.match(r"[a-z]+:", target):
                    continue
                path, _, anchor = target.partition("#")
                where = f"{page.relative_to(source)}:{number}: {target}"
                linked = (page.parent / path).resolve() if path else page
                if not linked.exists():
                    faults.append(f"{where}: no such file")
                elif anchor and linked.suffix == ".md" and anchor not in anchors(linked):
                    faults.append(f"{where}: no such heading")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

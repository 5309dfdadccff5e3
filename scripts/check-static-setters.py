#!/usr/bin/env python3
"""Keeps process-wide state out of the application's layers (run by the tests: StaticSetterRule.Check).

What a pane, a window or a helper needs comes in its arguments or its environment (PaneEnvironment,
the windows' Environment structs), never through a static setter that every later user reads. A
static setter is a static member function declared in a header of src/tessivane whose name begins
with "set" or "install" and whose first parameter is not a non-const reference (a function that
writes into what it is handed keeps no state of its own); "setWith..." factories are not setters.
The setters that remain are listed in scripts/static-setter-exceptions.txt as "<header> <name>",
a list that only shrinks: a setter not listed is refused, and a listed one that is gone is
reported so that the list follows.
    scripts/check-static-setters.py [source root]
"""
import pathlib
import re
import sys

DECLARATION = re.compile(r"\bstatic\s+(?!constexpr)[\w:<>,*&\s]*?\b(set(?!With)[A-Z]\w*|install(?:[A-Z]\w*)?)\s*\(([^)]*)\)")
NON_CONST_REFERENCE = re.compile(r"^\s*(?!const\b)[\w:<>,\s]*?[\w>]\s*&(?!&)")


def setters(root):
    found = set()
    for header in sorted((root / "src" / "tessivane").rglob("*.h")):
        text = header.read_text(encoding="utf-8")
        text = re.sub(r"//[^\n]*", "", text)
        for match in DECLARATION.finditer(text):
            name, parameters = match.group(1), match.group(2)
            first = parameters.split(",")[0]
            if NON_CONST_REFERENCE.match(first):
                continue
            found.add((header.relative_to(root).as_posix(), name))
    return found


def exceptions(root):
    listed = set()
    path = root / "scripts" / "static-setter-exceptions.txt"
    for line in path.read_text(encoding="utf-8").splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        header, name = line.split()
        listed.add((header, name))
    return listed


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    found = setters(root)
    allowed = exceptions(root)
    refused = sorted(found - allowed)
    for header, name in refused:
        print(f"{header}: static setter {name}: hand what it sets to its users as an argument or in their environment")
    for header, name in sorted(allowed - found):
        print(f"note: {header} no longer declares {name}: take it off scripts/static-setter-exceptions.txt")
    if refused:
        print("static setter rule: refused")
        return 1
    print(f"static setter rule: kept ({len(found)} listed setters remain)")
    return 0


if __name__ == "__main__":
    sys.exit(main())

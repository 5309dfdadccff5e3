#!/usr/bin/env python3
"""Checks that every #include in src/ points down the layers.

Modules (the folders of src/) and, inside them, the areas of the stored model and the folders of
the displays are ranked; a file may include a header of its own rank or below, never above. The includes that break the order
today are listed in include-order-exceptions.txt beside this script; that list may only shrink.

    scripts/check-include-order.py [source root]

Prints each include that breaks the order and exits 1 if there is any; listed exceptions that no
longer occur are reported so that their lines can be removed.
"""
import os
import re
import sys

# platform <- foundations <- numerics <- stored <- operations <- exchange, textimport <- service
# <- the programs and the application's non-GUI half <- ui <- drawing <- displays <- windows
MODULE_RANKS = {
    "platform": 0,
    "foundations": 1,
    "numerics": 2,
    "stored": 3,
    "operations": 4,
    "exchange": 5,
    "textimport": 5,
    "service": 6,
    "rawforge": 7,
    "idforge": 7,
    "tidekeeper": 7,
    "tessivane-script": 7,
    "tessivane/application": 7,
    "tessivane/ui": 8,
    "tessivane/drawing": 9,
    "tessivane/displays": 10,
    "tessivane/displays/kinds": 11,
    "tessivane/windows": 12,
}

# The areas of src/stored. The files at its top (the entity classes and the model) are the face
# that every area serves and uses, so they have no rank; deletion is above every area, since its
# rules reach every entity.
STORED_AREA_RANKS = {
    "datafiles": 1,
    "spectra": 2,
    "runs": 3,
    "extraction": 4,
    "quantification": 5,
    "ions": 6,
    "identifications": 6,
    "groups": 7,
    "collections": 7,
    "markers": 8,
    "pasteboard": 8,
    "deletion": 9,
}

# The folders of src/tessivane/displays (each with its rules/), from the pane framework up to the
# kinds of pane that show the others. The files at its top (the displays' error codes and log
# category) serve every folder and have no rank; displays/kinds, which registers every kind, is a
# module of its own above them all.
DISPLAY_FOLDER_RANKS = {
    # the pane framework: panes and their managers, links, the pane-kind and link-wiring
    # registries, drop targets, gestures, the interfaces to the windows; beside it the touch
    # strip's items and the exports every pane offers
    "framework": 0,
    "actions": 0,
    # the restorable table and its tools; the managers of the drawing layer (axes, data graphs,
    # texts, labels, overlays)
    "tables": 1,
    "graph": 1,
    # what several kinds of pane share, over the framework, the tables and the graphs
    "common": 2,
    # the kinds of pane, each over those it shows or opens: spectra; chromatograms and maps, and
    # sequences; database search results; search and protein groups, and ion and chromatogram
    # groups; molecular markers
    "spectrum": 3,
    "chromatogram": 4,
    "sequence": 4,
    "search": 5,
    "groups": 6,
    "ions": 6,
    "markers": 7,
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def module_of(path):
    """The module of a path relative to src/: its first folder, two for the application's
    folders, three for the display kinds."""
    parts = path.split("/")
    if parts[0] != "tessivane" or len(parts) < 3:
        return parts[0]
    if parts[1] == "displays" and len(parts) > 3 and parts[2] == "kinds":
        return "tessivane/displays/kinds"
    return "tessivane/" + parts[1]


def stored_area_of(path):
    parts = path.split("/")
    return parts[1] if len(parts) > 2 else ""


def display_folder_of(path):
    parts = path.split("/")
    return parts[2] if len(parts) > 3 else ""


def rank(table, key):
    if key not in table:
        return None
    return table[key]


def breaks_order(source, header):
    """Why an include of header (relative to src/) from source (relative to src/) breaks the
    order, or None."""
    source_module, header_module = module_of(source), module_of(header)
    source_rank = rank(MODULE_RANKS, source_module)
    header_rank = rank(MODULE_RANKS, header_module)
    if source_rank is None or header_rank is None:
        return None  # a library's header, or a folder the unranked-module check reports
    if header_rank > source_rank:
        return f"module {source_module} includes the higher module {header_module}"
    if source_module == "tessivane/displays" and header_module == "tessivane/displays":
        return breaks_area_order(display_folder_of(source), display_folder_of(header), DISPLAY_FOLDER_RANKS,
                                 "src/tessivane/displays", "display folder")
    if source_module == "stored" and header_module == "stored":
        return breaks_area_order(stored_area_of(source), stored_area_of(header), STORED_AREA_RANKS, "src/stored",
                                 "stored area")
    return None


def breaks_area_order(source_area, header_area, ranks, folder, kind):
    """Why an include from source_area of a header of header_area (both areas of one module
    folder, ranked by ranks) breaks the order, or None."""
    if not source_area or not header_area:
        return None
    source_area_rank = rank(ranks, source_area)
    header_area_rank = rank(ranks, header_area)
    if source_area_rank is None:
        return f"{folder}/{source_area} is an area without a rank (add it to the order)"
    if header_area_rank is None:
        return f"{folder}/{header_area} is an area without a rank (add it to the order)"
    if header_area_rank > source_area_rank:
        return f"{kind} {source_area} includes the higher {kind} {header_area}"
    return None


def unranked_modules(source_root):
    found = set()
    for folder in os.listdir(source_root):
        if not os.path.isdir(os.path.join(source_root, folder)):
            continue
        if folder == "tessivane":
            for sub in os.listdir(os.path.join(source_root, folder)):
                if os.path.isdir(os.path.join(source_root, folder, sub)):
                    found.add("tessivane/" + sub)
        else:
            found.add(folder)
    return sorted(m for m in found if m not in MODULE_RANKS)


def includes_breaking_order(source_root):
    found = []
    for folder, _, files in os.walk(source_root):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            source = os.path.relpath(path, source_root)
            with open(path, encoding="utf-8", errors="replace") as file:
                for line in file:
                    match = INCLUDE.match(line)
                    if not match or "/" not in match.group(1):
                        continue
                    reason = breaks_order(source, match.group(1))
                    if reason:
                        found.append((f"src/{source} -> {match.group(1)}", reason))
    return found


def listed_exceptions(path):
    with open(path, encoding="utf-8") as file:
        return {line.strip() for line in file if line.strip() and not line.startswith("#")}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    source_root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src")
    exceptions = listed_exceptions(os.path.join(here, "include-order-exceptions.txt"))
    failed = False
    for module in unranked_modules(source_root):
        print(f"src/{module}: a module without a rank; add it to MODULE_RANKS of {__file__}")
        failed = True
    breaking = includes_breaking_order(source_root)
    for include, reason in breaking:
        if include not in exceptions:
            print(f"{include}: {reason}")
            failed = True
    for stale in sorted(exceptions - {include for include, _ in breaking}):
        print(f"note: the exception '{stale}' no longer occurs; remove its line")
    if not failed:
        print(f"include order: {len(breaking)} listed exceptions, no new include against the order")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

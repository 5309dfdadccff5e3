#!/usr/bin/env python3
"""Rewrites a tree's compile_commands.json so that it names every source file.

A tree that compiles in batches (TESSIVANE_UNITY_BUILD) lists only the batch files CMake writes,
each including some sources; an editor or a check that looks up a source would find no command.
Each batch entry becomes one entry per source it includes, with the batch's command (the target's
flags and precompiled header) applied to that source alone: what a tree without batches would run.
Entries of other files stay as they are. Run by the build after every configure:
  expand-compile-commands.py <build-dir>/compile_commands.json
"""

import json
import re
import shlex
import sys
from pathlib import Path

INCLUDED_SOURCE = re.compile(r'^#include "(?P<path>[^"]+)"\s*$')
BATCH_FILE = re.compile(r"/Unity/unity_[^/]*\.cxx$")


def sources_of_batch(batch: Path) -> list[str]:
    sources = []
    for line in batch.read_text().splitlines():
        match = INCLUDED_SOURCE.match(line)
        if match:
            sources.append(match.group("path"))
    return sources


def command_for(batch_arguments: list[str], batch: str, source: str) -> list[str]:
    """The batch's command for source alone, without an object file (none of its own exists)."""
    arguments = []
    skip_next = False
    for argument in batch_arguments:
        if skip_next:
            skip_next = False
            continue
        if argument == "-o":
            skip_next = True
            continue
        arguments.append(source if argument == batch else argument)
    return arguments


def expanded(entries: list[dict]) -> list[dict]:
    result = []
    for entry in entries:
        batch = entry["file"]
        if not BATCH_FILE.search(batch) or not Path(batch).is_file():
            result.append(entry)
            continue
        batch_arguments = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        for source in sources_of_batch(Path(batch)):
            result.append({
                "directory": entry["directory"],
                "command": shlex.join(command_for(batch_arguments, batch, source)),
                "file": source,
            })
    return result


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    database = Path(sys.argv[1])
    entries = json.loads(database.read_text())
    expanded_entries = expanded(entries)
    if expanded_entries != entries:
        database.write_text(json.dumps(expanded_entries, indent=2) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks that source files and headers compile alone, as a tree without batches compiles them.

The trees compile in batches (TESSIVANE_UNITY_BUILD), where a file that misses an include still
compiles when a file before it in its batch has it. Each file chosen is parsed alone
(-fsyntax-only) with the command of its tree's compile_commands.json, which names every source;
a header takes the command of the source named like it, else of a source of its folder (or of
the nearest folder above with one, or else of one below), and is parsed as a header.

  check-compiles-alone.py <build-dir> [--jobs N]          the files changed since the base below
  check-compiles-alone.py <build-dir> --since <revision>  the files changed since revision
  check-compiles-alone.py <build-dir> --all               every source and header of the tree
  check-compiles-alone.py <build-dir> <file>...           the files named

The base of the first form: TESSIVANE_COMPILE_ALONE_BASE when set; else where the checkout
branched from main (origin/main); on main itself, the commit before the last one, so that the
last commit (a merge: all the merged branch brings) is checked. Outside a git checkout, or with
no main to compare with, nothing is checked. Parsing every file takes about half an hour of one
core, too long for CI's two; the changed files take seconds to a minute or two.
"""

import argparse
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CHECKED_FOLDERS = ("src", "tests", "bench")
SOURCE_SUFFIXES = (".cpp",)
HEADER_SUFFIXES = (".h",)


def git(*arguments: str) -> str | None:
    try:
        result = subprocess.run(["git", "-C", str(ROOT), *arguments], capture_output=True, text=True)
    except OSError:
        return None
    return result.stdout.strip() if result.returncode == 0 else None


def default_base() -> str | None:
    if os.environ.get("TESSIVANE_COMPILE_ALONE_BASE"):
        return os.environ["TESSIVANE_COMPILE_ALONE_BASE"]
    head = git("rev-parse", "HEAD")
    if head is None:
        return None
    for main in ("main", "origin/main"):
        branched_from = git("merge-base", "HEAD", main)
        if branched_from is None:
            continue
        if branched_from != head:
            return branched_from
        return git("rev-parse", "--verify", "--quiet", "HEAD^1")
    return None


def changed_files(base: str) -> list[Path]:
    names = (git("diff", "--name-only", "--diff-filter=d", base) or "").splitlines()
    names += (git("ls-files", "--others", "--exclude-standard") or "").splitlines()
    return [ROOT / name for name in sorted(set(names))]


def tree_files() -> list[Path]:
    files = []
    for folder in CHECKED_FOLDERS:
        for suffix in SOURCE_SUFFIXES + HEADER_SUFFIXES:
            files += (ROOT / folder).rglob(f"*{suffix}")
    return sorted(files)


def checked(files: list[Path]) -> list[Path]:
    chosen = []
    for file in files:
        relative = file.resolve().relative_to(ROOT) if file.resolve().is_relative_to(ROOT) else None
        if relative is None or relative.parts[0] not in CHECKED_FOLDERS or not file.is_file():
            continue
        if file.suffix in SOURCE_SUFFIXES + HEADER_SUFFIXES:
            chosen.append(file.resolve())
    return chosen


class Commands:
    def __init__(self, database: Path):
        self.by_file: dict[Path, dict] = {}
        self.by_folder: dict[Path, list[dict]] = {}
        for entry in json.loads(database.read_text()):
            file = Path(entry["file"]).resolve()
            if file not in self.by_file:
                self.by_file[file] = entry
                self.by_folder.setdefault(file.parent, []).append(entry)

    def of(self, file: Path) -> tuple[dict, Path] | None:
        """The entry to parse file with and the source it belongs to."""
        if file.suffix in SOURCE_SUFFIXES:
            entry = self.by_file.get(file)
            return (entry, file) if entry else None
        for suffix in SOURCE_SUFFIXES:
            entry = self.by_file.get(file.with_suffix(suffix))
            if entry:
                return entry, file.with_suffix(suffix)
        folder = file.parent
        while folder != ROOT and folder.is_relative_to(ROOT):
            found = self.includer_or_first(file, self.by_folder.get(folder, []))
            if found:
                return found
            folder = folder.parent
        # A header of a folder that holds only subfolders (and none above it has a source).
        below = [entry for source_folder, entries in sorted(self.by_folder.items())
                 if source_folder.is_relative_to(file.parent) for entry in entries]
        return self.includer_or_first(file, below)

    @staticmethod
    def includer_or_first(file: Path, entries: list[dict]) -> tuple[dict, Path] | None:
        # A source that includes the header has the flags it is meant for (a test folder's
        # helper programs lack the tests' include path).
        includer = f'/{file.name}"'
        for entry in entries:
            if includer in Path(entry["file"]).read_text(errors="replace"):
                return entry, Path(entry["file"]).resolve()
        return (entries[0], Path(entries[0]["file"]).resolve()) if entries else None


def parse_command(entry: dict, source: Path, file: Path) -> list[str]:
    arguments = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    command = []
    skip_next = False
    for argument in arguments:
        if skip_next:
            skip_next = False
            continue
        if argument == "-o":
            skip_next = True
            continue
        if argument in ("-c", entry["file"]) or Path(argument).resolve() == source:
            continue
        command.append(argument)
    command.append("-fsyntax-only")
    if file.suffix in HEADER_SUFFIXES:
        command += ["-x", "c++-header"]
    return command + [str(file)]


def parse(command: list[str], directory: str) -> tuple[bool, str]:
    result = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    return result.returncode == 0, result.stderr


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build_dir", type=Path)
    parser.add_argument("files", nargs="*", type=Path)
    parser.add_argument("--all", action="store_true")
    parser.add_argument("--since")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    options = parser.parse_intermixed_args()

    database = options.build_dir / "compile_commands.json"
    if not database.is_file():
        print(f"{database}: no compile commands (configure the tree first)", file=sys.stderr)
        return 2
    if options.all:
        files = tree_files()
    elif options.files:
        files = options.files
    else:
        base = options.since or default_base()
        if base is None:
            print("compiles alone: no base to compare with (not a git checkout, or no main): nothing checked")
            return 0
        files = changed_files(base)
        print(f"compiles alone: the files changed since {base[:12]}")

    commands = Commands(database)
    work = []
    without_command = []
    for file in checked(files):
        found = commands.of(file)
        if found is None:
            without_command.append(file)
            continue
        entry, source = found
        work.append((file, parse_command(entry, source, file), entry["directory"]))

    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        results = pool.map(lambda item: (item[0], *parse(item[1], item[2])), work)
        for file, compiled, errors in results:
            if not compiled:
                failures.append((file, errors))

    for file, errors in failures:
        lines = errors.splitlines()
        print(f"{file.relative_to(ROOT)}: does not compile alone")
        print("\n".join("  " + line for line in lines[:12]))
        if len(lines) > 12:
            print("  ...")
    if without_command:
        print(f"compiles alone: {len(without_command)} files have no command in this tree (not built here), "
              "left out: " + ", ".join(str(file.relative_to(ROOT)) for file in without_command[:10]) +
              (", ..." if len(without_command) > 10 else ""))
    if failures:
        print(f"compiles alone: {len(failures)} of {len(work)} files do not; include what each one uses")
        return 1
    print(f"compiles alone: all {len(work)} files")
    return 0


if __name__ == "__main__":
    sys.exit(main())

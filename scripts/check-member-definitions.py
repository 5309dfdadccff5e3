#!/usr/bin/env python3
"""Checks that every .cpp in src/ defines members only of the classes that belong to it.

A file Name.cpp may define members of the class Name, of the classes that its own header Name.h
(beside it) declares, and of classes it declares itself; a class whose members spread over files
named otherwise becomes role classes, each with its own header. The files that define members of
a class declared elsewhere today are listed, with those classes, in member-definition-exceptions.txt
beside this script; that list may only shrink.

    scripts/check-member-definitions.py [source root]     the check
    scripts/check-member-definitions.py --figures [root]  member definitions and files per class
    scripts/check-member-definitions.py --prune [root]    drops the exceptions that no longer occur
    scripts/check-member-definitions.py --cases           the parser on a table of snippets

Prints each file that defines members of a class it does not own and exits 1 if there is any
beyond the list, or if a listed exception no longer occurs (its line goes, so that the list shrinks
as the code does: --prune removes such lines).
"""
import collections
import os
import re
import sys

# Namespaces of the libraries we use, besides those the sources open themselves.
LIBRARY_NAMESPACES = {"std", "Qt", "QtPrivate", "fmt", "nlohmann", "testing", "benchmark"}

IDENTIFIER = r"[A-Za-z_]\w*"
TEMPLATE_ARGUMENTS = r"<[^;{}<>()]*(?:<[^;{}<>()]*>[^;{}<>()]*)*>"
QUALIFIER = rf"(?<![\w:])(?:{IDENTIFIER}(?:{TEMPLATE_ARGUMENTS})?\s*::\s*)+"
MEMBER_NAME = rf"~?{IDENTIFIER}|operator\s*(?:\(\s*\)|\[\s*\]|[^\s(]+)"
FUNCTION_DECLARATOR = re.compile(rf"(?P<qualifier>{QUALIFIER})(?P<name>{MEMBER_NAME})\s*\(")
VARIABLE_DECLARATOR = re.compile(rf"(?P<qualifier>{QUALIFIER})(?P<name>{IDENTIFIER})\s*(?:\[[^\]]*\]\s*)?$")
CLASS_HEAD = re.compile(
    rf"\b(?:class|struct|union)\s+(?:\[\[[^\]]*\]\]\s*)?(?:alignas\s*\([^)]*\)\s*)?(?P<name>{IDENTIFIER})"
    rf"\s*(?:final\s*)?(?::[^;{{]*)?\{{")
NAMESPACE = re.compile(rf"\bnamespace\s+(?P<name>{IDENTIFIER}(?:\s*::\s*{IDENTIFIER})*)")
NAMESPACE_HEAD = re.compile(rf'(?:\bnamespace(?:\s+{IDENTIFIER}(?:\s*::\s*{IDENTIFIER})*)?|\bextern\s+"C")\s*$')
NOT_A_DEFINITION = re.compile(r"^\s*(?:using|typedef|namespace|friend|static_assert|extern\s+template)\b")


SKIPPED = re.compile(
    r"//[^\n]*"
    r"|/\*.*?\*/"
    r'|\bR"(?P<delimiter>[^(\s"]*)\(.*?\)(?P=delimiter)"'
    r'|"(?:\\.|[^"\\\n])*"'
    r"|(?<![\w'])'(?:\\.|[^'\\\n])*'"
    r"|^[ \t]*#(?:[^\n]*\\\n)*[^\n]*",
    re.DOTALL | re.MULTILINE)


def without_comments_and_literals(text):
    """The text with comments, preprocessor lines and the contents of string and character
    literals blanked, newlines kept."""
    def blank(match):
        kept = '""' if match.group(0)[:1] in "R\"'" else ""
        return kept + "\n" * match.group(0).count("\n")
    return SKIPPED.sub(blank, text)


def before_top_level_assignment(head):
    """head up to its first '=' outside brackets that is no comparison or operator name."""
    depth = 0
    for i, c in enumerate(head):
        if c in "([<":
            depth += 1
        elif c in ")]>" and depth > 0:
            depth -= 1
        elif c == "=" and depth == 0:
            before, after = head[i - 1:i], head[i + 1:i + 2]
            if before in "=!<>+-*/%&|^" and before != "" or after == "=":
                continue
            if re.search(r"operator\s*$", head[:i]):
                continue
            return head[:i]
    return head


def paren_depth_at(text, position):
    return text.count("(", 0, position) - text.count(")", 0, position)


def declared_member(head, namespaces):
    """(class, member) that a top-level statement head defines, or None."""
    if NOT_A_DEFINITION.match(head):
        return None
    head = before_top_level_assignment(head)
    match = next((m for m in FUNCTION_DECLARATOR.finditer(head) if paren_depth_at(head, m.start()) == 0), None)
    if match is None:
        match = VARIABLE_DECLARATOR.search(head.rstrip())
    if match is None:
        return None
    parts = [part.strip() for part in re.sub(TEMPLATE_ARGUMENTS, "", match.group("qualifier")).split("::")]
    parts = [part for part in parts if part]
    if parts and parts[0] in LIBRARY_NAMESPACES:
        return None  # a specialisation of a library's template (std::hash<Uuid>)
    while parts and parts[0] in namespaces:
        parts.pop(0)
    if not parts:
        return None
    return parts[0], re.sub(r"\s+", "", match.group("name"))


def top_level_statements(code):
    """The heads of the statements at namespace scope: the text before each '{' that opens a
    block other than a namespace, and each statement ending in ';'. Yields (head, opens_block)."""
    namespaces_open = []  # for each open brace, whether it opened a namespace
    blocks_open = 0
    head_start = 0
    for match in re.finditer(r"[{};]", code):
        i, c = match.start(), match.group(0)
        if c == "{":
            if blocks_open == 0:
                head = code[head_start:i]
                if NAMESPACE_HEAD.search(head):
                    namespaces_open.append(True)
                    head_start = i + 1
                    continue
                yield head, True
            namespaces_open.append(False)
            blocks_open += 1
        elif c == "}":
            if namespaces_open and not namespaces_open.pop():
                blocks_open -= 1
            if blocks_open == 0:
                head_start = i + 1
        elif blocks_open == 0:
            yield code[head_start:i], False
            head_start = i + 1


def class_names(code):
    return {match.group("name") for match in CLASS_HEAD.finditer(code)}


def read_code(path):
    with open(path, encoding="utf-8", errors="replace") as file:
        return without_comments_and_literals(file.read())


def defined_members(code, namespaces):
    """(class, member) of each member defined at namespace scope, in order."""
    found = []
    for head, opens_block in top_level_statements(code):
        if opens_block and re.match(r"^\s*(?:template\s*<[^{]*>\s*)?(?:class|struct|union|enum)\b", head):
            continue
        member = declared_member(head, namespaces)
        if member:
            found.append(member)
    return found


def sources(source_root):
    for folder, _, files in os.walk(source_root):
        for name in sorted(files):
            if name.endswith((".cpp", ".h")):
                yield os.path.join(folder, name)


def namespace_names(codes):
    names = set(LIBRARY_NAMESPACES)
    for code in codes:
        for match in NAMESPACE.finditer(code):
            names.update(part.strip() for part in match.group("name").split("::"))
    return names


def scan(source_root):
    """For every .cpp: (relative path, {class: member definitions}, the classes it owns)."""
    codes = {path: read_code(path) for path in sources(source_root)}
    namespaces = namespace_names(codes.values())
    for path, code in sorted(codes.items()):
        if not path.endswith(".cpp"):
            continue
        stem = os.path.splitext(os.path.basename(path))[0]
        owned = {stem} | class_names(code)
        header = os.path.splitext(path)[0] + ".h"
        if header in codes:
            owned |= class_names(codes[header])
        members = collections.defaultdict(list)
        for owner, member in defined_members(code, namespaces):
            members[owner].append(member)
        yield os.path.relpath(path, os.path.dirname(source_root.rstrip("/"))), members, owned


def listed_exceptions(path):
    listed = {}
    with open(path, encoding="utf-8") as file:
        for line in file:
            words = line.split()
            if words and not words[0].startswith("#"):
                listed[words[0]] = set(words[1:])
    return listed


def foreign_classes(source_root):
    """{path: the classes declared elsewhere whose members the file defines}"""
    breaking = {}
    for path, members, owned in scan(source_root):
        foreign = {owner for owner in members if owner not in owned}
        if foreign:
            breaking[path] = foreign
    return breaking


def prune(source_root, exceptions_path):
    breaking = foreign_classes(source_root)
    kept = []
    with open(exceptions_path, encoding="utf-8") as file:
        for line in file:
            words = line.split()
            if not words or words[0].startswith("#"):
                kept.append(line)
                continue
            owners = [owner for owner in words[1:] if owner in breaking.get(words[0], set())]
            if owners:
                kept.append(" ".join([words[0]] + owners) + "\n")
    with open(exceptions_path, "w", encoding="utf-8") as file:
        file.writelines(kept)
    return check(source_root, exceptions_path)


def check(source_root, exceptions_path):
    listed = listed_exceptions(exceptions_path)
    failed = False
    breaking = foreign_classes(source_root)
    for path in sorted(breaking):
        foreign = sorted(breaking[path])
        unlisted = [owner for owner in foreign if owner not in listed.get(path, set())]
        if unlisted:
            failed = True
            print(f"{path}: defines members of {', '.join(unlisted)}, declared elsewhere; give each role a class "
                  f"with its own header (or name the file after the class)")
    for path, owners in sorted(listed.items()):
        stale = owners - breaking.get(path, set())
        if stale:
            failed = True
            print(f"{path} no longer defines members of {', '.join(sorted(stale))}; remove them from "
                  f"{os.path.basename(exceptions_path)} (--prune does)")
    if not failed:
        print(f"member definitions: {len(breaking)} listed files define members of a class declared elsewhere, "
              f"no new one")
    return 1 if failed else 0


def figures(source_root):
    definitions = collections.Counter()
    files = collections.defaultdict(set)
    foreign_files = 0
    for path, members, owned in scan(source_root):
        if any(owner not in owned for owner in members):
            foreign_files += 1
        for owner, names in members.items():
            definitions[owner] += len(names)
            files[owner].add(path)
    print(f"{foreign_files} .cpp files define members of a class declared elsewhere")
    print("class                                       members  files")
    for owner, count in definitions.most_common():
        if count < 40:
            break
        print(f"{owner:44}{count:7}{len(files[owner]):7}")
    return 0


# (snippet, the (class, member) pairs it defines)
CASES = [
    ("int Pane::size() const { return 1; }", [("Pane", "size")]),
    ("Pane::Pane(int x) : base_(x), other_{x} {}\nPane::~Pane() = default;", [("Pane", "Pane"), ("Pane", "~Pane")]),
    ("std::vector<Pane::Row> Pane::rows(std::function<void()> f) const {}", [("Pane", "rows")]),
    ("Pane& Pane::operator=(const Pane&) = default;\nbool Pane::operator==(const Pane&) const { return true; }",
     [("Pane", "operator="), ("Pane", "operator==")]),
    ("const std::vector<int>& Pane::values() { static const std::vector<int> v = {1}; return v; }",
     [("Pane", "values")]),
    ("namespace tessivane { namespace { struct Local { void f(); }; } void Local::f() {} }", [("Local", "f")]),
    ("auto tessivane::Pane::Walk::step() -> int { return 0; }", [("Pane", "step")]),
    ("const char* const Pane::title = \"a { b\";\nconstexpr int Pane::steps[2] = {1, 2};",
     [("Pane", "title"), ("Pane", "steps")]),
    ("template <typename T> void Table<T>::sort() {}", [("Table", "sort")]),
    ("std::size_t std::hash<tessivane::Uuid>::operator()(const tessivane::Uuid& u) const noexcept { return 0; }", []),
    ("// void Pane::commented() {}\n/* void Pane::also() {} */\nusing Row = Pane::Row;", []),
    ("const bool registered = Registry::add(Pane::make());\nQ_DECLARE_METATYPE(tessivane::Pane)", []),
    ("void freeFunction() { Pane::staticCall(); }\nstd::string text = R\"(void Pane::raw() {})\";", []),
    ("#define DEFINE void Pane::macro() {}\nenum class Kind { a = Pane::first };", []),
]


def run_cases():
    namespaces = LIBRARY_NAMESPACES | {"tessivane"}
    failed = 0
    for snippet, expected in CASES:
        found = defined_members(without_comments_and_literals(snippet), namespaces)
        if found != expected:
            failed += 1
            print(f"case {snippet!r}: found {found}, expected {expected}")
    print(f"member definition cases: {len(CASES) - failed} of {len(CASES)} as expected")
    return 1 if failed else 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    arguments = sys.argv[1:]
    if arguments[:1] == ["--cases"]:
        return run_cases()
    mode = arguments.pop(0) if arguments[:1] in (["--figures"], ["--prune"]) else "--check"
    source_root = os.path.abspath(arguments[0] if arguments else os.path.join(here, "..", "src"))
    exceptions = os.path.join(here, "member-definition-exceptions.txt")
    if mode == "--figures":
        return figures(source_root)
    if mode == "--prune":
        return prune(source_root, exceptions)
    return check(source_root, exceptions)


if __name__ == "__main__":
    sys.exit(main())

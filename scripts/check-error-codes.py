#!/usr/bin/env python3
"""Refuses an error code written as an integer literal, run by the tests (SourceChecks.ErrorCodes).

Each folder that makes errors keeps its codes in its table (ErrorCodes.h, foundations/ErrorCodeTable.h):
a code is written there once, with its name and meaning, and code takes it by name
(XErrorCodes::code("name")), so that a code can be found, is never given to two failures by
mistake, and stays what stored files and peers read. Refused in the sources under src/:
  - a call that passes an integer literal where the function takes a code: a parameter of integer
    type named "code" or ending in "Code" ("errorCode"), declared anywhere under src/;
  - a constant named like a code ("...Code", "...ErrorCode") given an integer literal, in a file
    that makes or reads errors (one that names Error or an error domain); a sheet's return codes
    ("...ReturnCode", the button codes of sheets that make no errors) are not error codes.
The tables themselves are where the literals belong.
  scripts/check-error-codes.py [source root]
"""

import re
import sys
from pathlib import Path

INTEGER_LITERAL = re.compile(r"^-?(0[xX][0-9a-fA-F']+|\d[\d']*)[uUlL]*$")
CODE_PARAMETER = re.compile(r"\b(?:std::)?u?int(?:64|32)?(?:_t)?\s+(?:code|[A-Za-z_]\w*Code)\s*(?:=.*)?$")
CODE_CONSTANT = re.compile(
    r"\b(?:constexpr|const)\s+(?:std::)?u?int(?:64|32)?(?:_t)?\s+([A-Za-z_]\w*Code)\s*=\s*(-?\d[\d']*)\s*;")
ERROR_MENTION = re.compile(r"\bError\b|ErrorDomain\b")
CALL = re.compile(r"(?<![\w.>:~])(?:[A-Za-z_]\w*::)*([A-Za-z_]\w*)\s*\(")
TABLE_FILES = ("ErrorCodes.h", "ErrorCodeTable.h")


def without_comments_and_strings(text: str) -> str:
    """The text with comments and the insides of string and character literals blanked, line
    breaks kept."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            match = re.match(r'R"([^(]*)\(', text[i:])
            if not match:
                out.append(c)
                i += 1
                continue
            closing = ")" + match.group(1) + '"'
            end = text.find(closing, i + match.end())
            end = n if end < 0 else end + len(closing)
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2:end]))
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def arguments_at(text: str, open_paren: int) -> tuple[list[str], int] | None:
    """The top-level arguments of the parenthesis opening at open_paren, and where it closes."""
    depth = 0
    arguments = []
    start = open_paren + 1
    for i in range(open_paren, len(text)):
        c = text[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                arguments.append(text[start:i])
                return [a.strip() for a in arguments if a.strip() or len(arguments) > 1], i
        elif c == "," and depth == 1:
            arguments.append(text[start:i])
            start = i + 1
        elif c == ";" and depth > 0:
            return None
    return None


def code_parameters(sources: dict[Path, str]) -> dict[str, set[tuple[int, int, int]]]:
    """For each function name: (fewest arguments, most arguments, index of the code) of each
    declaration that takes a code."""
    found: dict[str, set[tuple[int, int, int]]] = {}
    for text in sources.values():
        for match in CALL.finditer(text):
            parsed = arguments_at(text, match.end() - 1)
            if parsed is None:
                continue
            parameters, _ = parsed
            for index, parameter in enumerate(parameters):
                if CODE_PARAMETER.search(parameter):
                    required = sum(1 for p in parameters if "=" not in p)
                    found.setdefault(match.group(1), set()).add((required, len(parameters), index))
    return found


def main() -> int:
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    files = sorted(p for p in (root / "src").rglob("*") if p.suffix in (".h", ".cpp"))
    sources = {path: without_comments_and_strings(path.read_text(errors="replace")) for path in files}
    takes_code = code_parameters(sources)

    refused = []
    for path, text in sources.items():
        if path.name in TABLE_FILES:
            continue
        relative = path.relative_to(root)
        for match in CODE_CONSTANT.finditer(text) if ERROR_MENTION.search(text) else ():
            if match.group(1).endswith("ReturnCode"):
                continue
            line = text.count("\n", 0, match.start()) + 1
            refused.append(f"{relative}:{line}: {match.group(1)} = {match.group(2)}: take the code from the "
                           "folder's ErrorCodes.h by name")
        for match in CALL.finditer(text):
            declarations = takes_code.get(match.group(1))
            if not declarations:
                continue
            parsed = arguments_at(text, match.end() - 1)
            if parsed is None:
                continue
            arguments, _ = parsed
            for fewest, most, index in declarations:
                if fewest <= len(arguments) <= most and index < len(arguments) and \
                        INTEGER_LITERAL.match(arguments[index]):
                    line = text.count("\n", 0, match.start()) + 1
                    refused.append(f"{relative}:{line}: {match.group(1)}(...) is given the code "
                                   f"{arguments[index]}: take it from the folder's ErrorCodes.h by name")
                    break

    for line in refused:
        print(line)
    if refused:
        print("error codes: refused")
        return 1
    print("error codes: kept")
    return 0


if __name__ == "__main__":
    sys.exit(main())

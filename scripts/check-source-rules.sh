#!/usr/bin/env bash
# Refuses two patterns in the sources, run by the tests (SourceRules.Check):
#   - a result dropped with a bare cast to void on a call, "(void)call(...)", "(void)(*p)->call(...)"
#     or "static_cast<void>(call(...))": it goes through ignoreResult(x, "why") or mustSucceed(x)
#     (platform/core/ResultIntent.h), or is handled;
#   - a loop along the serial spectrum links (nextSpectrum) outside walkSerialLinks, which bounds
#     the walk on damaged links.
#   scripts/check-source-rules.sh [source root]
set -euo pipefail

root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
cd "$root"

failed=0
# The callee: a name, member access, subscript or a parenthesised dereference, "(*p)->call".
void_cast='(\(void\)[[:space:]]*[(]?[A-Za-z_:*&][]A-Za-z0-9_:.>*&)[-]*(<[^;]*>)?[[:space:]]*\(|static_cast<void>[[:space:]]*\()'
while IFS=: read -r path line code; do
  echo "$path:$line: a result dropped with a bare cast to void; use ignoreResult(x, \"why\") or mustSucceed(x), or handle it:"
  echo "  $code"
  failed=1
done < <(grep -rnE "$void_cast" src --include='*.cpp' --include='*.h' || true)

# A loop header along the links, or a pointer stepped along them: "s = s->nextSpectrum()".
link_loop='((for|while)[[:space:]]*\(.*nextSpectrum\(\))|(([A-Za-z_][A-Za-z0-9_]*)[[:space:]]*=[[:space:]]*\4->nextSpectrum\(\))'
while IFS= read -r hit; do
  echo "$hit: a loop along nextSpectrum; walk the links with walkSerialLinks (stored/runs/SerialLinkWalk.h)"
  failed=1
done < <(grep -rnE "$link_loop" src --include='*.cpp' --include='*.h' | grep -v '^src/stored/runs/SerialLinkWalk\.cpp:' || true)

if [ "$failed" -ne 0 ]; then
  echo "source rules: refused"
  exit 1
fi
echo "source rules: kept"

#!/usr/bin/env bash
# Refuses two patterns in the sources, run by the tests (SourceRules.Check):
#   - a result dropped with a bare cast to void on a call, "(void)call(...)" or
#     "static_cast<void>(call(...))": it goes through ignoreResult(x, "why") or mustSucceed(x)
#     (platform/core/ResultIntent.h), or is handled;
#   - a loop along the serial spectrum links (nextSpectrum) outside walkSerialLinks, which bounds
#     the walk on damaged links.
# The files that still hold bare casts are listed with their counts in
# scripts/dropped-result-exceptions.txt; a file may hold no more than its count. Later work
# lowers the counts; a file that falls below its count is reported so that the list follows.
#   scripts/check-source-rules.sh [source root]
set -euo pipefail

root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
exceptions="$root/scripts/dropped-result-exceptions.txt"
cd "$root"

failed=0
declare -A allowed=()
if [ -f "$exceptions" ]; then
  while read -r path count; do
    case "$path" in '' | '#'*) continue ;; esac
    allowed[$path]=$count
  done <"$exceptions"
fi

void_cast='(\(void\)[[:space:]]*[(]?[A-Za-z_:*&][A-Za-z0-9_:.>*&-]*(<[^;]*>)?[[:space:]]*\(|static_cast<void>[[:space:]]*\()'
declare -A found=()
while IFS=: read -r path count; do
  [ "$count" -gt 0 ] && found[$path]=$count
done < <(grep -rcE "$void_cast" src --include='*.cpp' --include='*.h' || true)

for path in "${!found[@]}"; do
  limit=${allowed[$path]:-0}
  if [ "${found[$path]}" -gt "$limit" ]; then
    echo "$path: ${found[$path]} result(s) dropped with a bare cast to void (at most $limit); use ignoreResult(x, \"why\") or mustSucceed(x), or handle the result:"
    grep -nE "$void_cast" "$path" | sed 's/^/  /'
    failed=1
  fi
done
for path in "${!allowed[@]}"; do
  if [ "${found[$path]:-0}" -lt "${allowed[$path]}" ]; then
    echo "note: $path holds ${found[$path]:-0} bare cast(s) to void, fewer than its ${allowed[$path]} in $exceptions: lower the count"
  fi
done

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

#!/usr/bin/env bash
# Keeps the process-wide delegate where a program starts, run by the tests (ProcessAliasRule.Check).
# Code reaches what its program lends it (ProcessServices) through its arguments: an operation or
# exchange object through what it was made with, a stored object through its store's coordinator.
# Only a program's main (src/**/*Main.cpp) and ProcessAlias itself name ProcessAlias; the files
# that still do are listed with their counts in scripts/process-alias-exceptions.txt, and a file
# may hold no more than its count. Later work lowers the counts; a file that falls below its count
# is reported so that the list follows.
#   scripts/check-process-alias.sh [source root]
set -euo pipefail

root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
exceptions="$root/scripts/process-alias-exceptions.txt"
cd "$root"

declare -A allowed=()
if [ -f "$exceptions" ]; then
  while read -r path count; do
    case "$path" in '' | '#'*) continue ;; esac
    allowed[$path]=$count
  done <"$exceptions"
fi

declare -A found=()
while IFS=: read -r path count; do
  case "$path" in
    src/foundations/ProcessAlias.h | src/foundations/ProcessAlias.cpp | *Main.cpp) continue ;;
  esac
  [ "$count" -gt 0 ] && found[$path]=$count
done < <(grep -rc 'ProcessAlias::' src --include='*.cpp' --include='*.h' || true)

failed=0
for path in "${!found[@]}"; do
  limit=${allowed[$path]:-0}
  if [ "${found[$path]}" -gt "$limit" ]; then
    echo "$path: ${found[$path]} use(s) of ProcessAlias (at most $limit); take ProcessServices as an argument," \
         "or reach it through the store's coordinator (ProcessServices::of):"
    grep -n 'ProcessAlias::' "$path" | sed 's/^/  /'
    failed=1
  fi
done
for path in "${!allowed[@]}"; do
  if [ "${found[$path]:-0}" -lt "${allowed[$path]}" ]; then
    echo "note: $path holds ${found[$path]:-0} use(s) of ProcessAlias, fewer than its ${allowed[$path]} in $exceptions: lower the count"
  fi
done

if [ "$failed" -ne 0 ]; then
  echo "process alias rule: refused"
  exit 1
fi
echo "process alias rule: kept"

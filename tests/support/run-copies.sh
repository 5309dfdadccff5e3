#!/usr/bin/env bash
# Runs a command in several copies at once, each a process of its own, and fails when any copy
# fails; the output of a failed copy is printed.
#   run-copies.sh <copies> <command> [arguments...]
set -uo pipefail
copies=$1
shift
outputs=$(mktemp -d)
trap 'rm -rf "$outputs"' EXIT
pids=()
for ((copy = 1; copy <= copies; copy++)); do
  "$@" > "$outputs/$copy" 2>&1 &
  pids+=($!)
done
failed=0
for ((copy = 1; copy <= copies; copy++)); do
  if ! wait "${pids[copy - 1]}"; then
    echo "Copy $copy of $copies failed:"
    tail -n 100 "$outputs/$copy"
    failed=$((failed + 1))
  fi
done
echo "$((copies - failed)) of $copies copies passed: $*"
[ "$failed" -eq 0 ]

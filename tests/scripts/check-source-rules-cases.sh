#!/usr/bin/env bash
# Runs scripts/check-source-rules.sh on a made-up source tree, one line per case, and compares the
# lines it refuses with the cases' expectations.
#   tests/scripts/check-source-rules-cases.sh <path of check-source-rules.sh>
set -euo pipefail

check=${1:?the path of check-source-rules.sh}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src"

# expectation | source line
cases=(
  'refused|  (void)context.save();'
  'refused|  (void)state->writer->close();'
  'refused|  (void)(*completion)->waitUntilFinished();'
  'refused|  (void)(*copy)->mutableMarkers().insert(*copied);'
  'refused|  (void)items[0].pop();'
  'refused|  (void)queue.add<Task>(task);'
  'refused|  static_cast<void>(context.save());'
  'refused|  for (Spectrum* s = first; s != nullptr; s = s->nextSpectrum()) {}'
  'kept|  ignoreResult(context.save(), "why");'
  'kept|  mustSucceed((*completion)->waitUntilFinished());'
  'kept|  (void)unusedParameter;'
  'kept|  (void)first, (void)second;'
  'kept|  return (void)(failure = makeError(code));'
  'kept|  stack.pop();'
)

expected=()
for index in "${!cases[@]}"; do
  entry=${cases[$index]}
  printf '%s\n' "${entry#*|}" >>"$tree/src/cases.cpp"
  [ "${entry%%|*}" = refused ] && expected+=("$((index + 1))")
done

output=$(bash "$check" "$tree" || true)
refused=()
while IFS= read -r line; do refused+=("$line"); done < <(grep -oE '^src/cases\.cpp:[0-9]+' <<<"$output" | cut -d: -f2 | sort -n)

if [ "${refused[*]:-}" != "${expected[*]}" ]; then
  echo "refused lines: ${refused[*]:-none}; expected: ${expected[*]}"
  for index in "${!cases[@]}"; do echo "  $((index + 1)): ${cases[$index]}"; done
  echo "$output"
  exit 1
fi
if ! grep -q '^source rules: refused$' <<<"$output"; then
  echo "the check did not end refusing: $output"
  exit 1
fi
echo "source rule cases: as expected"

#!/usr/bin/env bash
# Runs scripts/check-error-codes.py on a made-up source tree, one line per case, and compares the
# lines it refuses with the cases' expectations.
#   tests/scripts/check-error-codes-cases.sh <path of check-error-codes.py>
set -euo pipefail

check=${1:?the path of check-error-codes.py}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src"

# The functions the cases call, each taking a code.
cat >"$tree/src/Declarations.h" <<'DECLARATIONS'
Error(std::string domain, std::int64_t code, std::string message);
Error formatError(const Error& underlying, std::int64_t code, std::string_view message);
Error wrapped(const Error& underlying, std::string domain, std::int64_t errorCode, std::string message = {});
void pad(int width, int count);
DECLARATIONS

# expectation | source line
cases=(
  'refused|  return Error(std::string(domain), 13, "text");'
  'refused|  addImportError(formatError(saved.error(), 11, messages.notPrepared));'
  'refused|  return wrapped(saved.error(), std::string(domain), 0);'
  'refused|  static constexpr std::int64_t remarkCode = 27;'
  'kept|  addImportError(formatError(saved.error(), notSavedWhilePreparingCode, messages.notPrepared));'
  'kept|  return wrapped(saved.error(), std::string(domain), RawforgeErrorCodes::code("saveFailed"), "text");'
  'kept|  static constexpr std::int64_t okReturnCode = 1;'
  'kept|  pad(10, 2);'
  'kept|  // formatError(saved.error(), 11, "a comment")'
  'kept|  log("formatError(saved.error(), 11, a string)");'
)

expected=()
for index in "${!cases[@]}"; do
  entry=${cases[$index]}
  printf '%s\n' "${entry#*|}" >>"$tree/src/cases.cpp"
  [ "${entry%%|*}" = refused ] && expected+=("$((index + 1))")
done

output=$(python3 "$check" "$tree" || true)
refused=()
while IFS= read -r line; do refused+=("$line"); done < <(grep -oE '^src/cases\.cpp:[0-9]+' <<<"$output" | cut -d: -f2 | sort -n)

if [ "${refused[*]:-}" != "${expected[*]}" ]; then
  echo "refused lines: ${refused[*]:-none}; expected: ${expected[*]}"
  for index in "${!cases[@]}"; do echo "  $((index + 1)): ${cases[$index]}"; done
  echo "$output"
  exit 1
fi
if ! grep -q '^error codes: refused$' <<<"$output"; then
  echo "the check did not end refusing: $output"
  exit 1
fi
echo "error code cases: as expected"

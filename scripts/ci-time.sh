#!/usr/bin/env bash
# Measures what CI does: a clean clone of the current commit runs .ci/run on two cores with the
# compiler cache off. Prints the wall time of the whole run, of the build and of the tests, the sum
# of the test-seconds and the size of the test executables and of the module libraries.
#
#   scripts/ci-time.sh [--cores LIST] [--keep]
#     --cores LIST   the CPUs to run on, as taskset takes them (default 0,1)
#     --keep         keep the clone (it lies beside this checkout, so that ../shared resolves)
set -euo pipefail

cores=0,1
keep=false
while [ $# -gt 0 ]; do
  case $1 in
    --cores) cores=$2; shift 2 ;;
    --keep) keep=true; shift ;;
    *) echo "usage: $0 [--cores LIST] [--keep]" >&2; exit 2 ;;
  esac
done

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
clone=$(mktemp -d "$(dirname "$root")/ci-time-XXXXXX")
log="$clone.log"
cleanup() { [ "$keep" = true ] || rm -rf "$clone"; }
trap cleanup EXIT

git clone --quiet "$root" "$clone"
echo "Clone of $(git -C "$root" rev-parse --short HEAD) in $clone; load before: $(cut -d' ' -f1-3 /proc/loadavg)"

start=$(date +%s)
status=0
(cd "$clone" && CCACHE_DISABLE=1 taskset -c "$cores" bash .ci/run) > "$log" 2>&1 || status=$?
end=$(date +%s)

total=$((end - start))
tests=$(sed -n 's/^Total Test time (real) = *\([0-9.]*\) sec.*/\1/p' "$log" | tail -n 1)
tests=${tests:-0}
test_seconds=$(grep -oE 'Passed +[0-9.]+ sec|Failed +[0-9.]+ sec|\*\*\*[A-Za-z]+ +[0-9.]+ sec' "$log" |
  grep -oE '[0-9.]+' | awk '{ sum += $1 } END { printf "%.0f", sum }')
build_dir="$clone/build/clang-asan"
binaries=$(find "$build_dir/tests" -type f -name '*_tests' -perm -u+x -printf '%s\n' 2>/dev/null |
  awk '{ n++; sum += $1 } END { printf "%d executables, %.1f MB", n, sum / 1e6 }')
libraries=$(find "$build_dir/src" -type f -name 'libtessivane_*' -printf '%s\n' 2>/dev/null |
  awk '{ n++; sum += $1 } END { printf "%d module libraries, %.1f MB", n, sum / 1e6 }')

echo "Exit status of .ci/run: $status (log: $log)"
awk -v total="$total" -v tests="$tests" 'BEGIN {
  printf "Whole run: %d s (%.1f min); build and setup: %.0f s; tests: %.0f s\n", total, total / 60, total - tests, tests }'
echo "Sum of test-seconds: $test_seconds s; $(grep -cE 'Test +#[0-9]+:' "$log") CTest entries"
echo "Test binaries: $binaries; $libraries"
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$status"

#!/usr/bin/env bash
# Makes the 60-minute run of the import benchmark with its truth file with ../shared/tools/gen_lcms.py
# once (the same seed and name give the same run), then runs the precursor selection benchmark from
# the release tree with the machine's load.
#   bench/operations/precursor-bench.sh [folder for the run, default /tmp/tessivane-mzml-runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-/tmp/tessivane-mzml-runs}
generator="$root/../shared/tools/gen_lcms.py"
bench="$root/build/release/bench/operations/bench_operations_precursors"
source "$root/scripts/setup.sh"
tessivane_install_packages python3-numpy
mkdir -p "$runs"
[ -f "$runs/run-60min.truth.tsv" ] && [ -f "$runs/run-60min.mzML" ] ||
  /usr/bin/python3 "$generator" --minutes 60 --ms1-points 10500 --seed 3 --truth "$runs/run-60min.truth.tsv" \
    --out "$runs/run-60min.mzML"
echo "== precursor selection on $runs/run-60min.mzML ($(uptime))"
TESSIVANE_BENCH_PRECURSORS_MZML="$runs/run-60min.mzML" TESSIVANE_BENCH_PRECURSORS_TRUTH="$runs/run-60min.truth.tsv" \
  "$bench"

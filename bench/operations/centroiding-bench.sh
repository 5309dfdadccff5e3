#!/usr/bin/env bash
# Makes the 60-minute run of the import benchmark with ../shared/tools/gen_lcms.py once, then runs
# the centroiding benchmark from the release tree with the machine's load: the centroided copy on
# 8 and on 1 thread, and OpenMS PeakPickerHiRes when it is installed.
#   bench/operations/centroiding-bench.sh [folder for the run, default /tmp/tessivane-mzml-runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-/tmp/tessivane-mzml-runs}
generator="$root/../shared/tools/gen_lcms.py"
bench="$root/build/release/bench/operations/bench_operations_centroiding"
source "$root/scripts/setup.sh"
tessivane_install_packages python3-numpy
mkdir -p "$runs"
[ -f "$runs/run-60min.mzML" ] ||
  /usr/bin/python3 "$generator" --minutes 60 --ms1-points 10500 --seed 3 --out "$runs/run-60min.mzML"
echo "== centroided copy of $runs/run-60min.mzML ($(uptime))"
TESSIVANE_BENCH_CENTROIDING_MZML="$runs/run-60min.mzML" "$bench"

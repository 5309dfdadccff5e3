#!/usr/bin/env bash
# Makes the 15-minute run of the alignment benchmark with ../shared/tools/gen_lcms.py once (the same
# run as the import benchmark's), then runs the benchmark from the release tree with the machine's
# load: the group alignment of 2, 4 and 8 warped copies, and the OpenMS peer when it is installed.
#   bench/operations/alignment-bench.sh [folder for the run, default /tmp/tessivane-mzml-runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-/tmp/tessivane-mzml-runs}
generator="$root/../shared/tools/gen_lcms.py"
bench="$root/build/release/bench/operations/bench_operations_alignment"
source "$root/scripts/setup.sh"
tessivane_install_packages python3-numpy
mkdir -p "$runs"
[ -f "$runs/run-15min.mzML" ] ||
  /usr/bin/python3 "$generator" --minutes 15 --ms1-points 11000 --seed 2 --out "$runs/run-15min.mzML"
echo "== alignment of warped copies of $runs/run-15min.mzML ($(uptime))"
TESSIVANE_BENCH_ALIGNMENT_MZML="$runs/run-15min.mzML" "$bench"

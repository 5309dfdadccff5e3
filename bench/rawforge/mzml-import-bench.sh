#!/usr/bin/env bash
# Makes the two standard runs of the mzML import benchmark (about 300 MB and 1.2 GB) with
# ../shared/tools/gen_lcms.py, once, and runs the benchmark on each from the release tree, with
# the machine's load before each run. The generator runs on the system's Python, where the setup
# installs numpy (a Python of its own on the PATH may lack it).
#   bench/rawforge/mzml-import-bench.sh [folder for the runs, default /tmp/tessivane-mzml-runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-/tmp/tessivane-mzml-runs}
generator="$root/../shared/tools/gen_lcms.py"
bench="$root/build/release/bench/rawforge/bench_rawforge_mzml_import"
source "$root/scripts/setup.sh"
tessivane_install_packages python3-numpy
mkdir -p "$runs"
python=/usr/bin/python3
[ -f "$runs/run-15min.mzML" ] || "$python" "$generator" --minutes 15 --ms1-points 11000 --seed 2 --out "$runs/run-15min.mzML"
[ -f "$runs/run-60min.mzML" ] || "$python" "$generator" --minutes 60 --ms1-points 10500 --seed 3 --out "$runs/run-60min.mzML"
for run in "$runs/run-15min.mzML" "$runs/run-60min.mzML"; do
  echo "== $run ($(uptime))"
  TESSIVANE_BENCH_MZML="$run" "$bench"
done

#!/usr/bin/env bash
# Makes the 60-minute run of ../shared/tools/gen_lcms.py once (1.2 GB of mzML, 5,520 MS1 profile
# spectra of about 10,500 points; as the import benchmark makes it) and runs the whole-run query
# benchmark on it from the release tree, with the machine's load.
#   bench/stored/whole-run-queries-bench.sh [folder for the runs, default /tmp/tessivane-mzml-runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-/tmp/tessivane-mzml-runs}
generator="$root/../shared/tools/gen_lcms.py"
bench="$root/build/release/bench/stored/bench_stored_whole_run_queries"
source "$root/scripts/setup.sh"
tessivane_install_packages python3-numpy
mkdir -p "$runs"
[ -f "$runs/run-60min.mzML" ] ||
  /usr/bin/python3 "$generator" --minutes 60 --ms1-points 10500 --seed 3 --out "$runs/run-60min.mzML"
echo "== $runs/run-60min.mzML ($(uptime))"
TESSIVANE_BENCH_MZML="$runs/run-60min.mzML" "$bench" "${@:2}"

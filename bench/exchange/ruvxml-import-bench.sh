#!/usr/bin/env bash
# Makes the 15-minute and 60-minute mzML runs of the import benchmarks with ../shared/tools/gen_lcms.py
# once (as bench/rawforge/xml-import-bench.sh does), then runs the whole-run ruvXML import benchmark
# from the release tree on each, with the machine's load: each run is exported to ruvXML once and
# imported with 1, 2, 4 and 8 threads, beside the tag scan and the mzML import of the same run.
#   bench/exchange/ruvxml-import-bench.sh [folder for the runs, default /tmp/tessivane-mzml-runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-/tmp/tessivane-mzml-runs}
generator="$root/../shared/tools/gen_lcms.py"
bench="$root/build/release/bench/exchange/bench_tessivane_ruvxml_run_import"
source "$root/scripts/setup.sh"
tessivane_install_packages python3-numpy
mkdir -p "$runs"
[ -f "$runs/run-15min.mzML" ] ||
  /usr/bin/python3 "$generator" --minutes 15 --ms1-points 11000 --seed 2 --out "$runs/run-15min.mzML"
[ -f "$runs/run-60min.mzML" ] ||
  /usr/bin/python3 "$generator" --minutes 60 --ms1-points 10500 --seed 3 --out "$runs/run-60min.mzML"
for run in run-15min run-60min; do
  echo "== $runs/$run.mzML ($(uptime))"
  TESSIVANE_BENCH_MZML="$runs/$run.mzML" "$bench"
done

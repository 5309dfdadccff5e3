#!/usr/bin/env bash
# Makes the 60-minute run of ../shared/tools/gen_lcms.py once (1.2 GB of mzML, 5,520 MS1 profile
# spectra of about 10,500 points; as the import benchmark makes it), imports it once into a store
# kept beside it, and runs the whole-run query benchmark on it from the release tree, with the
# machine's load: first every first query in a process of its own (what a user meets after
# opening the run), then all cases in one process.
#   bench/stored/whole-run-queries-bench.sh [folder for the runs, default /tmp/tessivane-mzml-runs]
#                                           [benchmark options of the full run...]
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
export TESSIVANE_BENCH_MZML="$runs/run-60min.mzML"
export TESSIVANE_BENCH_STORE="$runs/run-60min-store"
for query in 1 2 3; do
  for cold in 0 1; do
    echo "== fresh process: first query $query, page cache $([ $cold = 1 ] && echo dropped || echo warm) ($(uptime))"
    "$bench" --benchmark_filter="BM_FirstQuery/query:$query/cold:$cold/"
  done
done
echo "== all cases in one process ($(uptime))"
"$bench" "${@:2}"

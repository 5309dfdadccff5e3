#!/usr/bin/env bash
# Makes the 60-minute run of the import benchmark and a 4-minute run, each with its truth file, with
# ../shared/tools/gen_lcms.py once (the same seed and name give the same run), then runs the
# peptide ion benchmark from the release tree with the machine's load: the retention times of
# identifications in the 60-minute run on 1, 2 and 8 threads, and their isotope distributions in
# eight copies of the 4-minute run.
#   bench/operations/peptide-ion-bench.sh [folder for the runs, default /tmp/tessivane-mzml-runs]
# TESSIVANE_BENCH_RT_MZML and TESSIVANE_BENCH_RT_TRUTH, when set, name another run for the retention
# times (such as the 15-minute run of peptide-bench.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-/tmp/tessivane-mzml-runs}
generator="$root/../shared/tools/gen_lcms.py"
bench="$root/build/release/bench/operations/bench_operations_peptide_ions"
source "$root/scripts/setup.sh"
tessivane_install_packages python3-numpy
mkdir -p "$runs"
if [ -z "${TESSIVANE_BENCH_RT_MZML:-}" ]; then
  [ -f "$runs/run-60min.truth.tsv" ] && [ -f "$runs/run-60min.mzML" ] ||
    /usr/bin/python3 "$generator" --minutes 60 --ms1-points 10500 --seed 3 --truth "$runs/run-60min.truth.tsv" \
      --out "$runs/run-60min.mzML"
  export TESSIVANE_BENCH_RT_MZML="$runs/run-60min.mzML" TESSIVANE_BENCH_RT_TRUTH="$runs/run-60min.truth.tsv"
fi
short="$runs/isotopes-4min"
[ -f "$short.truth.tsv" ] && [ -f "$short.mzML" ] ||
  /usr/bin/python3 "$generator" --minutes 4 --ms1-points 5000 --seed 5 --truth "$short.truth.tsv" --out "$short.mzML"
echo "== retention times in $TESSIVANE_BENCH_RT_MZML, isotope distributions in eight copies of $short.mzML ($(uptime))"
TESSIVANE_BENCH_ISOTOPES_MZML="$short.mzML" TESSIVANE_BENCH_ISOTOPES_TRUTH="$short.truth.tsv" "$bench"

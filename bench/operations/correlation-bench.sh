#!/usr/bin/env bash
# Makes the medium (15-minute) and large (60-minute) runs of the correlation benchmark with
# ../shared/tools/gen_lcms.py once, with their truth and MGF files, then runs the benchmark from the
# release tree on each, with the machine's load: the correlation and quantification of a search
# result built from the truth on 1 and 8 threads.
#   bench/operations/correlation-bench.sh [folder for the runs, default /tmp/tessivane-mzml-runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-/tmp/tessivane-mzml-runs}
generator="$root/../shared/tools/gen_lcms.py"
bench="$root/build/release/bench/operations/bench_operations_search_correlation"
source "$root/scripts/setup.sh"
tessivane_install_packages python3-numpy
mkdir -p "$runs"
for size in "15 11000 2" "60 10500 3"; do
  read -r minutes points seed <<<"$size"
  base="$runs/correlation-${minutes}min"
  [ -f "$base.mzML" ] && [ -f "$base.truth.tsv" ] && [ -f "$base.mgf" ] ||
    /usr/bin/python3 "$generator" --minutes "$minutes" --ms1-points "$points" --seed "$seed" \
      --truth "$base.truth.tsv" --mgf "$base.mgf" --out "$base.mzML"
  echo "== correlation of $base.mzML ($(uptime))"
  TESSIVANE_BENCH_CORRELATION_MZML="$base.mzML" TESSIVANE_BENCH_CORRELATION_TRUTH="$base.truth.tsv" \
    TESSIVANE_BENCH_CORRELATION_MGF="$base.mgf" "$bench"
done

#!/usr/bin/env bash
# Makes the medium (15-minute) run of the correlation benchmark with its truth file with
# ../shared/tools/gen_lcms.py once (the same seed and name give the same run), then runs the peptide
# quantification benchmark from the release tree with the machine's load: the run's identified
# peptides quantified in a group of four copies of it, on 1 and 8 threads.
#   bench/operations/peptide-bench.sh [folder for the runs, default /tmp/tessivane-mzml-runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-/tmp/tessivane-mzml-runs}
generator="$root/../shared/tools/gen_lcms.py"
bench="$root/build/release/bench/operations/bench_operations_peptides"
source "$root/scripts/setup.sh"
tessivane_install_packages python3-numpy
mkdir -p "$runs"
base="$runs/correlation-15min"
[ -f "$base.mzML" ] && [ -f "$base.truth.tsv" ] && [ -f "$base.mgf" ] ||
  /usr/bin/python3 "$generator" --minutes 15 --ms1-points 11000 --seed 2 --truth "$base.truth.tsv" --mgf "$base.mgf" \
    --out "$base.mzML"
echo "== peptides of $base.mzML in four copies ($(uptime))"
TESSIVANE_BENCH_PEPTIDES_MZML="$base.mzML" TESSIVANE_BENCH_PEPTIDES_TRUTH="$base.truth.tsv" "$bench"

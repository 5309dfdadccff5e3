#!/usr/bin/env bash
# Makes the standard runs of the import benchmark with ../shared/tools/gen_lcms.py, once: one run
# of about 300 MB as mzML, mzXML and mzData (the same seed), and the 1.2 GB mzML run; then runs
# the benchmark on the 300 MB run in the three formats, and on the large mzML run, from the release
# tree, with the machine's load before each run. The generator runs on the system's Python, where
# the setup installs numpy (a Python of its own on the PATH may lack it).
#   bench/rawforge/xml-import-bench.sh [folder for the runs, default /tmp/tessivane-mzml-runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-/tmp/tessivane-mzml-runs}
generator="$root/../shared/tools/gen_lcms.py"
bench="$root/build/release/bench/rawforge/bench_rawforge_xml_import"
source "$root/scripts/setup.sh"
tessivane_install_packages python3-numpy
mkdir -p "$runs"
python=/usr/bin/python3
for format in mzML mzXML mzData; do
  [ -f "$runs/run-15min.$format" ] ||
    "$python" "$generator" --format "$format" --minutes 15 --ms1-points 11000 --seed 2 --out "$runs/run-15min.$format"
done
[ -f "$runs/run-60min.mzML" ] || "$python" "$generator" --minutes 60 --ms1-points 10500 --seed 3 --out "$runs/run-60min.mzML"
echo "== the 15-minute run in three formats ($(uptime))"
TESSIVANE_BENCH_MZML="$runs/run-15min.mzML" TESSIVANE_BENCH_MZXML="$runs/run-15min.mzXML" \
  TESSIVANE_BENCH_MZDATA="$runs/run-15min.mzData" "$bench"
echo "== $runs/run-60min.mzML ($(uptime))"
TESSIVANE_BENCH_MZML="$runs/run-60min.mzML" "$bench" --benchmark_filter=BM_MzMLImport

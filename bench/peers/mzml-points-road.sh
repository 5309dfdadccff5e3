#!/usr/bin/env bash
# The points of runs along the whole road, outside CI: each input (a run made with
# ../shared/tools/gen_lcms.py, and every mzML, mzXML and mzData file of the shared fixtures) is
# imported as the application imports it by default (the analysis's type and centroided flags, the
# shipped centroided description for centroided spectra; bench/support/BenchRunImport.cpp), exported
# as indexed mzML by the export benchmark of the release tree, and compared with the input by
# mzml-points-comparison.py, whose figures it prints per file. Files the import refuses are named.
# The script ends with status 1 when a comparison failed.
#   bench/peers/mzml-points-road.sh [folder for the runs and exports, default /tmp/tessivane-points-road]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-/tmp/tessivane-points-road}
bench="$root/build/release/bench/exchange/bench_tessivane_mzml_export"
fixtures="$root/../shared/fixtures"
python=/usr/bin/python3
[ -x "$bench" ] || { echo "build the release tree first: cmake --build build/release --target bench_tessivane_mzml_export"; exit 1; }
mkdir -p "$runs/exports"
[ -f "$runs/run-5min.mzML" ] ||
  "$python" "$root/../shared/tools/gen_lcms.py" --minutes 5 --ms1-points 4000 --seed 3 --out "$runs/run-5min.mzML"

failed=0
inputs=("$runs/run-5min.mzML")
for folder in mzml mzxml mzdata; do
  for file in "$fixtures/$folder"/*; do [ -s "$file" ] && inputs+=("$file"); done
done
for input in "${inputs[@]}"; do
  name=$(basename "$input")
  export_file="$runs/exports/$name.export.mzML"
  rm -f "$export_file"
  echo "== $name"
  if ! TESSIVANE_BENCH_MZML="$input" TESSIVANE_BENCH_MZML_EXPORT="$export_file" \
       "$bench" --benchmark_filter='BM_MzMLExport/workers:8' >"$runs/exports/$name.log" 2>&1; then
    grep -m1 'the bench import reported' "$runs/exports/$name.log" || echo "the import or export failed"
    continue
  fi
  "$python" "$root/bench/peers/mzml-points-comparison.py" "$input" "$export_file" || failed=1
done
exit $failed

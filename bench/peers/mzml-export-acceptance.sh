#!/usr/bin/env bash
# Acceptance of the indexed mzML export by the peers, outside CI. Installs the Debian packages of
# the peers when they are missing (topp: OpenMS's FileInfo; libpwiz-tools: msconvert;
# python3-pymzml), makes a small and the large run with ../shared/tools/gen_lcms.py (the large one
# is the 1.2 GB run of bench/rawforge/xml-import-bench.sh), imports and exports each with the
# export benchmark of the release tree (which also times msconvert on the same input), and checks
# each export with:
#   xmllint        the indexed mzML 1.1 schema (streamed, so that memory stays flat);
#   FileInfo -v    "valid" and "semantically valid" (OpenMS's semantic validation of the terms);
#   FileInfo -i    "valid indexed mzML" (OpenMS reads the index and checks every offset);
#   msconvert      reads the export whole: the same number of spectra as the export holds;
#   pymzml         decodes every array of every spectrum: m/z and intensity arrays of the length
#                  that defaultArrayLength gives, and the same point total as the export declares;
#   mzml-points-comparison.py  every point of the input is in the export: every centroid on a point
#                  of its own within 1 ppm, every profile point within half a grid step of the run's
#                  m/z axis (points closer than a step kept once, the larger intensity).
# The script ends with status 1 when any check failed, after all of them ran.
#   bench/peers/mzml-export-acceptance.sh [folder for the runs, default /tmp/tessivane-mzml-runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-/tmp/tessivane-mzml-runs}
generator="$root/../shared/tools/gen_lcms.py"
bench="$root/build/release/bench/exchange/bench_tessivane_mzml_export"
schema="$root/tests/data/mzML_idx_1_10.xsd"
source "$root/scripts/setup.sh"
tessivane_install_packages topp libpwiz-tools python3-pymzml python3-numpy
[ -x "$bench" ] || { echo "build the release tree first: cmake --build build/release --target bench_tessivane_mzml_export"; exit 1; }
mkdir -p "$runs/exports"
python=/usr/bin/python3
[ -f "$runs/run-small.mzML" ] ||
  "$python" "$generator" --minutes 2 --ms1-points 2000 --top-n 3 --seed 4 --out "$runs/run-small.mzML"
[ -f "$runs/run-60min.mzML" ] || "$python" "$generator" --minutes 60 --ms1-points 10500 --seed 3 --out "$runs/run-60min.mzML"

failures=()
fail() { echo "FAILED: $1"; failures+=("$1"); }

check_export() {
  local input=$1 file=$2 log
  echo "-- xmllint (indexed mzML 1.1 schema)"
  if ! log=$(xmllint --noout --stream --schema "$schema" "$file" 2>&1); then fail "xmllint: $file"; fi
  tail -3 <<<"$log"
  echo "-- FileInfo -v"
  log=$(FileInfo -in "$file" -v 2>&1 || true)
  grep -iE "valid|error|warning|violation|not" <<<"$log" | sort | uniq -c | head -20 || true
  grep -q "Success - the file is valid!" <<<"$log" || fail "FileInfo -v (schema): $file"
  grep -q "Success - the file is semantically valid!" <<<"$log" || fail "FileInfo -v (semantic): $file"
  echo "-- FileInfo -i"
  log=$(FileInfo -in "$file" -i 2>&1 || true)
  grep -iE "index|valid|error" <<<"$log" | head -5 || true
  grep -q "Found a valid indexed mzML" <<<"$log" || fail "FileInfo -i: $file"
  local declared points
  declared=$(grep -o '<spectrumList count="[0-9]*"' "$file" | grep -o '[0-9]*')
  points=$(grep -o '<spectrum index="[0-9]*" id="[^"]*" defaultArrayLength="[0-9]*"' "$file" |
           grep -o 'defaultArrayLength="[0-9]*"' | grep -o '[0-9]*' | paste -sd+ | bc)
  echo "-- the export declares $declared spectra and $points points"
  echo "-- msconvert"
  local converted="$runs/exports/msconvert" written
  rm -rf "$converted" && mkdir -p "$converted"
  if msconvert "$file" --mzML -o "$converted" >"$converted/log" 2>&1; then
    written=$(grep -o '<spectrumList count="[0-9]*"' "$converted"/*.mzML | grep -o '[0-9][0-9]*')
    echo "msconvert wrote $written spectra"
    [ "$written" = "$declared" ] || fail "msconvert wrote $written of $declared spectra: $file"
  else
    echo "msconvert failed:"; tail -5 "$converted/log"
    fail "msconvert: $file"
  fi
  echo "-- pymzml"
  "$python" - "$file" "$points" <<'PY' || fail "pymzml: $file"
import sys, pymzml
spectra = points = bad = 0
for spectrum in pymzml.run.Reader(sys.argv[1]):
    mz, intensity = spectrum.mz, spectrum.i
    if len(mz) != len(intensity): bad += 1
    spectra += 1
    points += len(mz)
print(f"pymzml read {spectra} spectra, {points} points, {bad} with arrays of unequal length")
sys.exit(1 if bad or points != int(sys.argv[2]) else 0)
PY
  echo "-- the input's points in the export"
  "$python" "$root/bench/peers/mzml-points-comparison.py" "$input" "$file" || fail "points of $input missing in $file"
}

for run in run-small run-60min; do
  input="$runs/$run.mzML"
  export="$runs/exports/$run.export.mzML"
  echo "== $run: export and msconvert of $input ($(uptime))"
  TESSIVANE_BENCH_MZML="$input" TESSIVANE_BENCH_MZML_EXPORT="$export" "$bench"
  check_export "$input" "$export"
done
if [ ${#failures[@]} -gt 0 ]; then
  printf 'FAILED: %s\n' "${failures[@]}"
  exit 1
fi
echo "every check passed"

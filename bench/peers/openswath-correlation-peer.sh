#!/usr/bin/env bash
# The peer of the whole correlation benchmark, outside CI: OpenMS's OpenSwathWorkflow (Debian
# package topp, installed when missing) on the same bench run. Runs the release tree's
# bench_operations_correlation_whole (TESSIVANE_CORRELATION_WHOLE_BENCH names another build of it),
# which prints our figures and writes the run as mzML with the transition list and truth table of
# the group's 8 precursors, then runs OpenSwathWorkflow on them with 8 threads over the whole time
# range (the list's times are minutes, and there are no iRT peptides) and prints its wall time,
# its peak memory and how many of the 8 precursors its best peak group puts within one peak width
# (2.5 sigma of the elution profile) of their apex, with the machine's load.
#   bench/peers/openswath-correlation-peer.sh [folder for the files, default /tmp/tessivane-openswath-peer]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
folder=${1:-/tmp/tessivane-openswath-peer}
bench=${TESSIVANE_CORRELATION_WHOLE_BENCH:-"$root/build/release/bench/operations/bench_operations_correlation_whole"}
source "$root/scripts/setup.sh"
tessivane_install_packages topp time python3
[ -x "$bench" ] || { echo "build the release tree first: cmake --build build/release --target bench_operations_correlation_whole"; exit 1; }
mkdir -p "$folder"

echo "== ours: the whole correlation of the bench run ($(uptime))"
TESSIVANE_BENCH_CORRELATION_PEER_FILES="$folder" "$bench"

echo "== OpenSwathWorkflow on $folder/bench-run.mzML ($(uptime))"
rm -f "$folder/openswath.tsv"
/usr/bin/time -v -o "$folder/openswath.time" \
  OpenSwathWorkflow -in "$folder/bench-run.mzML" -tr "$folder/transitions.tsv" -out_tsv "$folder/openswath.tsv" \
    -threads 8 -rt_extraction_window -1 -readOptions cacheWorkingInMemory -tempDirectory "$folder/" \
    > "$folder/openswath.log" 2>&1 || { tail -20 "$folder/openswath.log"; exit 1; }
rm -f "$folder"/*.mzML.cached*
grep -E "Elapsed \(wall clock\)|Maximum resident set size" "$folder/openswath.time"

/usr/bin/python3 - "$folder/openswath.tsv" "$folder/truth.tsv" <<'EOF'
import csv, sys
features, truth = sys.argv[1], sys.argv[2]
apexes = {}
with open(truth) as f:
    for row in csv.DictReader(f, delimiter="\t"):
        if row["kind"] == "precursor":
            apexes["precursor_" + row["index"]] = (float(row["apex_time"]), float(row["time_sigma"]))
best = {}
with open(features) as f:
    for row in csv.DictReader(f, delimiter="\t"):
        group = row["peptide_group_label"]
        score = float(row.get("main_var_xx_swath_prelim_score") or 0)
        if group not in best or score > best[group][0]:
            best[group] = (score, float(row["RT"]) / 60.0)
found = 0
for group, (apex, sigma) in apexes.items():
    if group in best and abs(best[group][1] - apex) <= 2.5 * sigma:
        found += 1
print(f"OpenSwathWorkflow: {found} of {len(apexes)} precursors have their best peak group within one peak width of their apex")
EOF

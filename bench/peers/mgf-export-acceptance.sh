#!/usr/bin/env bash
# Acceptance of the MGF and Mascot XML exports by peers, outside CI. Installs the Debian packages
# when they are missing (comet-ms: Comet; topp: OpenMS's IDFileConverter; python3-numpy for the
# generator), makes a small synthetic run with ../shared/tools/gen_lcms.py together with its own
# MGF, FASTA and truth table, imports the run and exports its fragment spectra as MGF with the
# export benchmark of the release tree (TESSIVANE_MGF_BENCH names another build of it), and searches both MGF files with Comet against the FASTA:
#   - ours: the true peptide of the truth table should be the top hit for nearly all charge-2 and
#     charge-3 precursors (our MGF has no CHARGE line; Comet tries the charges itself);
#   - the generator's own MGF (with CHARGE lines) is the yardstick.
# Our TITLE numbers count the fragment spectra in start time order, which is the order of the
# generator's MS2 scans, so "Fragment Spectrum n" is the n-th row of the truth table. Comet numbers
# MGF spectra by their place in the file (chunks of slices reach the file in any order), so the
# script maps Comet's numbers through the titles in file order.
# Last, it says whether OpenMS's IDFileConverter reads a Mascot XML file written by our export
# (TESSIVANE_MASCOT_XML, e.g. one exported from the application).
#   bench/peers/mgf-export-acceptance.sh [folder for the runs, default /tmp/tessivane-mgf-runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-/tmp/tessivane-mgf-runs}
generator="$root/../shared/tools/gen_lcms.py"
bench=${TESSIVANE_MGF_BENCH:-"$root/build/release/bench/exchange/bench_tessivane_mgf_export"}
source "$root/scripts/setup.sh"
tessivane_install_packages comet-ms python3-numpy
[ -z "${TESSIVANE_MASCOT_XML:-}" ] || tessivane_install_packages topp
[ -x "$bench" ] || { echo "build the release tree first: cmake --build build/release --target bench_tessivane_mgf_export"; exit 1; }
mkdir -p "$runs"
python=/usr/bin/python3
run="$runs/run-small"
[ -f "$run.mzML" ] ||
  "$python" "$generator" --minutes 2.5 --ms1-points 2500 --seed 4 --out "$run.mzML" \
    --mgf "$run.generator.mgf" --fasta "$run.fasta" --truth "$run.truth.tsv"

echo "== export of $run.mzML ($(uptime))"
TESSIVANE_BENCH_MZML="$run.mzML" TESSIVANE_BENCH_MGF_EXPORT="$run.export.mgf" "$bench" --benchmark_filter='BM_MGFExport/8'

comet_search() {
  local mgf=$1 name=$2
  local folder="$runs/comet-$name"
  rm -rf "$folder" && mkdir -p "$folder"
  (cd "$folder" && comet-ms -p >/dev/null 2>&1 || true)
  sed -e "s|^database_name = .*|database_name = $run.fasta|" \
      -e 's|^decoy_search = .*|decoy_search = 0|' \
      -e 's|^num_threads = .*|num_threads = 4|' \
      -e 's|^peptide_mass_tolerance = .*|peptide_mass_tolerance = 20.0|' \
      -e 's|^peptide_mass_units = .*|peptide_mass_units = 2|' \
      -e 's|^output_txtfile = .*|output_txtfile = 1|' \
      -e 's|^output_pepxmlfile = .*|output_pepxmlfile = 0|' \
      -e 's|^num_output_lines = .*|num_output_lines = 1|' \
      -e 's|^fragment_bin_tol = .*|fragment_bin_tol = 0.02|' \
      -e 's|^fragment_bin_offset = .*|fragment_bin_offset = 0.0|' \
      -e 's|^variable_mod01 = .*|variable_mod01 = 0.0 X 0 3 -1 0 0|' \
      "$folder/comet.params.new" >"$folder/comet.params"
  cp "$mgf" "$folder/$name.mgf"
  (cd "$folder" && comet-ms -Pcomet.params "$name.mgf" >comet.log 2>&1) || { echo "comet failed:" >&2; tail -5 "$folder/comet.log" >&2; }
  echo "$folder/$name.txt"
}

echo "== Comet on our MGF and on the generator's"
ours=$(comet_search "$run.export.mgf" ours)
theirs=$(comet_search "$run.generator.mgf" generator)
"$python" - "$run.truth.tsv" "$run.export.mgf" "$ours" "$theirs" <<'PY'
import csv, re, sys
truth_path, mgf_path, ours_path, theirs_path = sys.argv[1:5]
truth = list(csv.DictReader(open(truth_path), delimiter="\t"))
by_scan = {int(row["scan"]): row for row in truth}
titles = [int(m.group(1)) for m in re.finditer(r"TITLE=Fragment Spectrum (\d+)", open(mgf_path).read())]

def top_hits(path):
    hits = {}
    with open(path) as f:
        lines = [l for l in f if not l.startswith("CometVersion")]
    for row in csv.DictReader(lines, delimiter="\t"):
        peptide = row.get("plain_peptide") or row.get("peptide", "").split(".")[1 if "." in row.get("peptide", "") else 0]
        hits.setdefault(int(row["scan"]), peptide)
    return hits

def score(name, hits, truth_of):
    good = total = 0
    for index, row in truth_of:
        if row["charge"] not in ("2", "3") or not row["peptide"]:
            continue
        total += 1
        good += hits.get(index) == row["peptide"]
    print(f"{name}: true peptide on top for {good} of {total} charge-2/3 precursors ({100.0 * good / max(total, 1):.1f}%)")

ours = top_hits(ours_path)
# Comet's number for our spectra is the place in the file; the title gives the truth row.
score("ours", ours, [(place + 1, truth[n - 1]) for place, n in enumerate(titles) if 0 < n <= len(truth)])
theirs = top_hits(theirs_path)
score("generator", theirs, [(scan, row) for scan, row in by_scan.items()])
PY

if [ -n "${TESSIVANE_MASCOT_XML:-}" ]; then
  echo "== IDFileConverter on $TESSIVANE_MASCOT_XML"
  # IDFileConverter (OpenMS 2.6) takes the input's format from its extension.
  cp "$TESSIVANE_MASCOT_XML" "$runs/export.mascotXML"
  if IDFileConverter -in "$runs/export.mascotXML" -out "$runs/mascot.idXML" >"$runs/idfileconverter.log" 2>&1; then
    echo "IDFileConverter read it: $(grep -c '<PeptideHit' "$runs/mascot.idXML") peptide hits, $(grep -c '<ProteinHit' "$runs/mascot.idXML") protein hits"
  else
    echo "IDFileConverter failed:"; tail -5 "$runs/idfileconverter.log"
  fi
fi

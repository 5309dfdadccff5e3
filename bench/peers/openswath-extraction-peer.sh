#!/usr/bin/env bash
# The peer of stage 1 of the correlation (the fragment traces of every isolation window), outside
# CI: OpenMS's OpenSwathChromatogramExtractor (Debian package topp, installed when missing)
# extracting the same fragment m/z values over the whole run from each window of the same mzML
# file. That tool reads one file per window, so the run is split per window first, and the split
# counts in its time. Runs the release tree's bench_operations_correlation_whole
# (TESSIVANE_CORRELATION_WHOLE_BENCH names another build of it) on 8 threads and on 1, which
# prints our stage 1 time ("stage1_s") and writes the run as mzML with the list of what stage 1
# extracts; then splits the run and runs the extractor on 8 threads, with the machine's load.
#   bench/peers/openswath-extraction-peer.sh [folder for the files, default /tmp/tessivane-openswath-peer]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
folder=${1:-/tmp/tessivane-openswath-peer}
bench=${TESSIVANE_CORRELATION_WHOLE_BENCH:-"$root/build/release/bench/operations/bench_operations_correlation_whole"}
source "$root/scripts/setup.sh"
tessivane_install_packages topp time python3
[ -x "$bench" ] || { echo "build the release tree first: cmake --build build/release --target bench_operations_correlation_whole"; exit 1; }
mkdir -p "$folder"

echo "== ours: the whole correlation of the bench run, stage 1 apart ($(uptime))"
TESSIVANE_BENCH_CORRELATION_PEER_FILES="$folder" "$bench"

echo "== the run split per isolation window ($(uptime))"
rm -rf "$folder/windows"
mkdir -p "$folder/windows"
/usr/bin/time -f "split: %e s wall, %M KiB peak" /usr/bin/python3 - "$folder/bench-run.mzML" "$folder/windows" <<'EOF'
# Copies each fragment spectrum into the file of its isolation window (by the window's target
# m/z), as plain mzML with the run's header; MS1 spectra are left out. Each file's spectrum count
# is written zero-padded in place once its spectra are known.
import re, sys
source, out = sys.argv[1], sys.argv[2]
target = re.compile(r'accession="MS:1000827" name="isolation window target m/z" value="([^"]+)"')
header, listStart, files, block = [], None, {}, None
with open(source) as f:
    for line in f:
        if block is not None:
            block.append(line)
            if line.lstrip().startswith("</spectrum>"):
                found = next((m.group(1) for m in map(target.search, block) if m), None)
                if found is not None:
                    if found not in files:
                        stream = open(f"{out}/window-{len(files):02d}.mzML", "w")
                        stream.write('<?xml version="1.0" encoding="utf-8"?>\n')
                        stream.writelines(header)
                        before, after = listStart.split('count="', 1)
                        stream.write(before + 'count="')
                        files[found] = [stream, stream.tell(), 0]
                        stream.write("0" * 10 + after[after.index('"'):])
                    files[found][0].writelines(block)
                    files[found][2] += 1
                block = None
        elif line.lstrip().startswith("<spectrum "):
            block = [line]
        elif listStart is None and "<spectrumList" in line:
            listStart = line
        elif listStart is None and "<indexedmzML" not in line and "<?xml" not in line:
            header.append(line)
        elif "</spectrumList>" in line:
            break
for stream, countAt, count in files.values():
    stream.write("      </spectrumList>\n    </run>\n  </mzML>\n")
    stream.seek(countAt)
    stream.write(f"{count:010d}")
    stream.close()
print(f"{len(files)} windows, {sum(c for _, _, c in files.values())} fragment spectra")
EOF

# The extractor reads transitions as TraML only; the conversion is not counted.
TargetedFileConverter -in "$folder/stage1-transitions.tsv" -out "$folder/stage1-transitions.TraML" > "$folder/converter.log" 2>&1 ||
  { tail -20 "$folder/converter.log"; exit 1; }

echo "== OpenSwathChromatogramExtractor on the $(ls "$folder"/windows | wc -l) windows ($(uptime))"
/usr/bin/time -v -o "$folder/extractor.time" \
  OpenSwathChromatogramExtractor -in "$folder"/windows/window-*.mzML -tr "$folder/stage1-transitions.TraML" \
    -out "$folder/extracted.mzML" -is_swath -rt_window -1 -mz_window 0.05 -threads 8 \
    > "$folder/extractor.log" 2>&1 || { tail -20 "$folder/extractor.log"; exit 1; }
grep -E "Elapsed \(wall clock\)|Maximum resident set size" "$folder/extractor.time"
echo "chromatograms written: $(grep -c '<chromatogram ' "$folder/extracted.mzML")"
rm -rf "$folder/windows" "$folder/extracted.mzML"
echo "== done ($(uptime))"

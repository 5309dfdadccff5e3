#!/usr/bin/env bash
# The peer of the run's map pane, outside CI: OpenMS's TOPPView (Debian package topp) opening the
# same mzML file under Xvfb, beside our benchmark of the pane on the imported run. Installs nothing:
# without TOPPView, xdotool or Xvfb the peer is reported absent and only our figures are printed.
#
# Ours: the release tree's bench_map_pane (TESSIVANE_MAP_PANE_BENCH names another build of it) on
# TESSIVANE_BENCH_MZML (default: the 60-minute run of bench/rawforge/xml-import-bench.sh): the pane
# opened and painted with the whole run, the wheel events and the refined map, with the peak memory
# of its process and the memory the pane added.
# The peer: TOPPView started with the file on a 1920 x 1080 Xvfb screen; the time to its first
# painted 2-D view (the screen grabbed every 20 ms until its map canvas holds the colours of peaks;
# the screen at that moment is saved for people to look at), then one scripted pan (a drag of 100
# points in the view: the time until the picture changes), and its peak resident memory (VmHWM)
# before it is closed. The machine's load with each.
#   bench/peers/toppview-map.sh [folder for the files, default /tmp/tessivane-toppview-peer]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
folder=${1:-/tmp/tessivane-toppview-peer}
input=${TESSIVANE_BENCH_MZML:-/tmp/tessivane-mzml-runs/run-60min.mzML}
bench=${TESSIVANE_MAP_PANE_BENCH:-"$root/build/release/bench/tessivane/displays/chromatogram/bench_map_pane"}
[ -f "$input" ] || { echo "no run at $input: make it with bench/rawforge/xml-import-bench.sh or set TESSIVANE_BENCH_MZML"; exit 1; }
[ -x "$bench" ] || { echo "build the release tree first: cmake --build build/release --target bench_map_pane"; exit 1; }
mkdir -p "$folder"

echo "== ours: the run's map pane on $(basename "$input") ($(uptime))"
TESSIVANE_BENCH_MZML="$input" "$bench" \
  --benchmark_filter='BM_RunPaneOpensPainted|BM_WheelEventWithRepaint|BM_RefinedMapAfterWheelRest' \
  --benchmark_out="$folder/ours.json" --benchmark_out_format=json

missing=()
for tool in TOPPView xdotool Xvfb; do command -v "$tool" > /dev/null || missing+=("$tool"); done
if [ ${#missing[@]} -gt 0 ]; then
  echo "== peer absent: ${missing[*]} not installed (apt-get install topp xdotool xvfb)"
  exit 0
fi

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp > "$folder/xvfb.log" 2>&1 &
xvfb=$!
peer=""
cleanup() {
  [ -n "$peer" ] && kill "$peer" 2> /dev/null || true
  kill "$xvfb" 2> /dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry > /dev/null 2>&1 && break; sleep 0.1; done

# Grabs part of the map canvas of TOPPView's window as it opens on this screen (left of its splash
# screen, over the low m/z of the first minutes, one pixel in four) and answers from how many of its
# pixels carry the colours of peaks in TOPPView's default map gradient (yellow to red), and a
# signature of the grabbed pixels. "wait-painted" grabs every 20 ms until enough such pixels show,
# "wait-changed SIGNATURE" until the signature differs, and prints the seconds that took;
# "signature" prints it; "save FILE" writes the whole screen at half size as PNG.
probe() {
  /usr/bin/python3 - "$@" <<'EOF'
import ctypes, ctypes.util, hashlib, struct, sys, time, zlib
x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                          ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
display = x11.XOpenDisplay(None)
root = x11.XDefaultRootWindow(display)

def rgb(image, x, y):
    p = x11.XGetPixel(image, x, y)
    return (p >> 16) & 255, (p >> 8) & 255, p & 255

def grab(left=280, top=400, width=360, height=180, step=4):
    image = x11.XGetImage(display, root, left, top, width, height, 0xFFFFFFFF, 2)
    pixels = [rgb(image, x, y) for y in range(0, height, step) for x in range(0, width, step)]
    coloured = sum(1 for r, g, b in pixels if r > 180 and b < 120 and r - b > 100)
    return coloured, hashlib.sha1(repr(pixels).encode()).hexdigest()

def save(path, width=1920, height=1080):
    image = x11.XGetImage(display, root, 0, 0, width, height, 0xFFFFFFFF, 2)
    rows = b"".join(b"\x00" + bytes(c for x in range(0, width, 2) for c in rgb(image, x, y)) for y in range(0, height, 2))
    chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width // 2, height // 2, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))

mode, start = sys.argv[1], time.monotonic()
if mode == "save":
    save(sys.argv[2])
    sys.exit()
limit = float(sys.argv[3]) if len(sys.argv) > 3 else 600.0
while True:
    coloured, signature = grab()
    if mode == "signature":
        print(signature)
        break
    if (mode == "wait-painted" and coloured >= 30) or (mode == "wait-changed" and signature != sys.argv[2]):
        print(f"{time.monotonic() - start:.3f}")
        break
    if time.monotonic() - start > limit:
        print("timeout")
        break
    time.sleep(0.02)
EOF
}

echo "== the peer: TOPPView opens $(basename "$input") ($(uptime))"
start=$(date +%s.%N)
TOPPView "$input" > "$folder/toppview.log" 2>&1 &
peer=$!
painted=$(probe wait-painted "" 1200)
first=$(awk -v end="$(date +%s.%N)" -v start="$start" 'BEGIN {printf "%.3f", end - start}')
if [ "$painted" = "timeout" ]; then
  echo "TOPPView showed no painted map within 20 minutes; see $folder/toppview.log"
  exit 1
fi
echo "TOPPView first painted 2-D view: $first s after start"
probe save "$folder/toppview-first-picture.png"
echo "its screen: $folder/toppview-first-picture.png"
sleep 2
window=$(xdotool search --pid "$peer" --onlyvisible 2> /dev/null | tail -1 || true)
[ -n "$window" ] && xdotool windowactivate --sync "$window" 2> /dev/null || true
before=$(probe signature)
pan=$(date +%s.%N)
xdotool mousemove 600 490 mousedown 1 mousemove 560 490 mousemove 500 490 mouseup 1
changed=$(probe wait-changed "$before" 30)
[ "$changed" = "timeout" ] && panned="no change within 30 s" ||
  panned="$(awk -v end="$(date +%s.%N)" -v start="$pan" 'BEGIN {printf "%.3f", end - start}') s"
echo "TOPPView pan (a drag of 100 points in the view) until the picture changed: $panned"
echo "TOPPView peak resident memory: $(awk '/VmHWM/ {printf "%.0f MB", $2 / 1024}' "/proc/$peer/status")"
hwm=$(awk '/VmHWM/ {print $2 / 1024}' "/proc/$peer/status")

echo "== beside each other ($(uptime))"
/usr/bin/python3 - "$folder/ours.json" "$first" "$hwm" <<'EOF'
import json, sys
ours = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
opened = ours.get("BM_RunPaneOpensPainted", {})
peer_first, peer_mb = float(sys.argv[2]), float(sys.argv[3])
ms = opened.get("real_time", float("nan"))
print(f"first picture: ours {ms:.1f} ms (from the imported run), TOPPView {peer_first * 1000:.0f} ms (from the file); "
      f"ratio {ms / (peer_first * 1000):.4f} (goal at most 0.1)")
process_mb = opened.get("process peak MB", float("nan"))
print(f"peak memory: ours {process_mb:.0f} MB for the benchmark's process ({opened.get('peak MB', float('nan')):.0f} MB "
      f"added by the pane), TOPPView {peer_mb:.0f} MB; ratio {process_mb / peer_mb:.2f} (goal at most 0.5)")
EOF
echo "== done ($(uptime))"

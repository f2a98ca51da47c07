#!/bin/sh
# Start-up time of the viewer, run by hand on a built tree (benchmarks on):
# from the moment the process is started to the end of the first paint of
# the page of a one-page fine fax, under the offscreen platform, in a
# throw-away sandbox. Runs RUNS times (default 20) and prints the median,
# the fastest and the slowest, beside an empty Qt main window measured the
# same way (the floor of any Qt program) and the ratio of the medians.
# Target: 1 s.
#   scripts/bench-viewer-start.sh [<program folder>]   (default build/bin)
set -eu
bin=""
[ $# -gt 0 ] && bin="$(cd "$1" && pwd)"
cd "$(dirname "$0")/.."
src="$(pwd)"; [ -n "$bin" ] || bin="$src/build/bin"
runs="${RUNS:-20}"
[ -x "$bin/viewer_firstpaint" ] || { echo "build viewer_firstpaint first (-DULV_BUILD_BENCHMARKS=ON)"; exit 1; }
box="$(mktemp -d "${TMPDIR:-/tmp}/ulvbench-XXXXXX")"
trap 'rm -rf "$box"' EXIT
mkdir -p "$box/root" "$box/home" "$box/run"; chmod 700 "$box/run"
export ULV_ROOT="$box/root" HOME="$box/home" XDG_CONFIG_HOME="$box/home/.config" \
       XDG_DATA_HOME="$box/home/.local/share" XDG_RUNTIME_DIR="$box/run" TMPDIR="$box" QT_QPA_PLATFORM=offscreen
"$bin/ulvreg" add 'HKLM\SOFTWARE\Ulv FAX & VOICE\Brevonix Client\Config' /v language /d english /f >/dev/null

/usr/bin/python3 - "$bin/viewer_firstpaint" "$runs" "$box/fine.tif" <<'PY'
import statistics, struct, subprocess, sys, time
program, runs, fax = sys.argv[1], int(sys.argv[2]), sys.argv[3]
# A one-page fine fax: 1728 x 2200 at 204 x 196 dpi, white, uncompressed.
w, h = 1728, 2200
data = bytes(w // 8 * h)
entries = [(256, 4, 1, w), (257, 4, 1, h), (258, 3, 1, 1), (259, 3, 1, 1), (262, 3, 1, 0),
           (273, 4, 1, 0), (277, 3, 1, 1), (278, 4, 1, h), (279, 4, 1, len(data)),
           (282, 5, 1, 0), (283, 5, 1, 0), (296, 3, 1, 2)]
ifd = 8 + len(data)
rationals = ifd + 2 + 12 * len(entries) + 4
out = bytearray(b"II*\0" + struct.pack("<I", ifd) + data)
out += struct.pack("<H", len(entries))
for tag, kind, count, value in entries:
    if tag == 273: value = 8
    if tag == 282: value = rationals
    if tag == 283: value = rationals + 8
    out += struct.pack("<HHII", tag, kind, count, value) if kind != 3 else struct.pack("<HHIHH", tag, kind, count, value, 0)
out += struct.pack("<I", 0) + struct.pack("<IIII", 204, 1, 196, 1)
open(fax, "wb").write(out)
medians = {}
for label, args in (("empty Qt window", ["--baseline"]), ("viewer with a fax", [fax])):
    times = []
    for _ in range(runs + 1):
        start = time.time_ns()
        res = subprocess.run([program] + args, capture_output=True, text=True, timeout=60)
        line = [l for l in res.stdout.splitlines() if l.startswith("firstpaint_ns=")]
        if not line:
            sys.exit(f"{label}: no first paint reported\n{res.stderr}")
        times.append((int(line[0].split("=")[1]) - start) / 1e6)
    times = times[1:]  # the first run fills the caches
    medians[label] = statistics.median(times)
    print(f"{label}: start to first paint median {statistics.median(times):.0f} ms, "
          f"fastest {min(times):.0f} ms, slowest {max(times):.0f} ms ({runs} runs)"
          + (f", {medians[label] / medians['empty Qt window']:.2f} x the empty window" if label != "empty Qt window" else ""))
PY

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
. "$(dirname "$0")/bench-firstpaint.sh"
bench_setup viewer_firstpaint "build viewer_firstpaint first (-DULV_BUILD_BENCHMARKS=ON)" "$@"
"$bin/ulvreg" add 'HKLM\SOFTWARE\Ulv FAX & VOICE\Brevonix Client\Config' /v language /d english /f >/dev/null

/usr/bin/python3 - "$box/fine.tif" <<'PY'
import struct, sys
fax = sys.argv[1]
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
PY
bench_firstpaint "$bin/viewer_firstpaint" "$runs" "viewer with a fax" "$box/fine.tif"

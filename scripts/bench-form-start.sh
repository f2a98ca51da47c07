#!/bin/sh
# Start-up time of the message form, run by hand on a built tree: from the
# moment the process is started to the end of the window's first paint,
# under the offscreen platform, with the SMTP gateway bound in a throw-away
# sandbox. Runs the fax form and the SMS form RUNS times each (default 20),
# in turn with an empty Qt main window measured the same way (the floor of
# any Qt program), and prints the median, the fastest and the slowest and
# the ratio of the medians. Target: 300 ms, within 1.25 x the empty window.
#   scripts/bench-form-start.sh [<program folder>]   (default build/bin)
set -eu
bin=""
[ $# -gt 0 ] && bin="$(cd "$1" && pwd)"
cd "$(dirname "$0")/.."
src="$(pwd)"; [ -n "$bin" ] || bin="$src/build/bin"
runs="${RUNS:-20}"
[ -x "$bin/bxform_firstpaint" ] || { echo "build the tree with its tests first (bxform_firstpaint)"; exit 1; }
box="$(mktemp -d "${TMPDIR:-/tmp}/ulvbench-XXXXXX")"
trap 'rm -rf "$box"' EXIT
mkdir -p "$box/root/etc/ulv" "$box/home" "$box/run"; chmod 700 "$box/run"
export ULV_ROOT="$box/root" HOME="$box/home" XDG_CONFIG_HOME="$box/home/.config" \
       XDG_DATA_HOME="$box/home/.local/share" XDG_RUNTIME_DIR="$box/run" QT_QPA_PLATFORM=offscreen
cfg='HKLM\SOFTWARE\Ulv FAX & VOICE\Brevonix Client\Config'; net='HKCU\SOFTWARE\Ulv FAX & VOICE\Intranet'
"$bin/ulvreg" add "$cfg" /v language /d english /f >/dev/null
"$bin/ulvreg" add "$cfg" /v InstallMode /t REG_DWORD /d 2 /f >/dev/null
"$bin/ulvreg" add "$net" /v smtp /d 127.0.0.1 /f >/dev/null
"$bin/ulvreg" add "$net" /v sender /d bench@office.example /f >/dev/null
"$bin/ulvreg" add 'HKCU\SOFTWARE\Ulv FAX & VOICE\bxform Options\CPHistory' /v CPEnabled /t REG_DWORD /d 0 /f >/dev/null
printf '[Options]\r\nClientGateway=%s\r\n' "$bin/bxsmtpgw.cgw" > "$ULV_ROOT/etc/ulv/bxclient.ini"

/usr/bin/python3 - "$bin/bxform_firstpaint" "$runs" <<'PY'
import statistics, subprocess, sys, time
program, runs = sys.argv[1], int(sys.argv[2])
kinds = (("empty Qt window", ["--baseline"]), ("fax form", []), ("SMS form", ["-sms"]))
times = {label: [] for label, _ in kinds}
# Round by round, so that a change in the machine's load meets all three alike.
for round in range(runs + 1):
    for label, args in kinds:
        start = time.time_ns()
        out = subprocess.run([program] + args, capture_output=True, text=True, timeout=60).stdout
        line = [l for l in out.splitlines() if l.startswith("firstpaint_ns=")]
        if not line:
            sys.exit(f"{label}: no first paint reported")
        if round:  # the first round fills the caches
            times[label].append((int(line[0].split("=")[1]) - start) / 1e6)
base = statistics.median(times["empty Qt window"])
for label, _ in kinds:
    t = times[label]
    print(f"{label}: start to first paint median {statistics.median(t):.0f} ms, "
          f"fastest {min(t):.0f} ms, slowest {max(t):.0f} ms ({runs} runs)"
          + (f", {statistics.median(t) / base:.2f} x the empty window" if label != "empty Qt window" else ""))
PY

# Shared by the start-up benchmarks (sourced): a throw-away sandbox for the
# program's profile and folders, and the timing of start to first paint.
# The measured program prints "firstpaint_ns=<CLOCK_REALTIME in ns>" once its
# first paint is done and ends; `--baseline` makes it an empty Qt main window
# inside the program (its libraries loaded). qt_plainwindow, built with the
# benchmarks, is the same window in a plain Qt program: the floor.

# bench_setup HELPER HINT [PROGRAM_FOLDER]: $bin the program folder (default
# build/bin of the tree), $src the tree (also the working folder), $runs
# (RUNS, default 20) and the sandbox; ends with HINT when HELPER is not built.
bench_setup() {
  helper="$1"; hint="$2"; shift 2
  bin=""
  [ $# -gt 0 ] && bin="$(cd "$1" && pwd)"
  src="$(cd "$(dirname "$0")/.." && pwd)"; cd "$src"
  [ -n "$bin" ] || bin="$src/build/bin"
  runs="${RUNS:-20}"
  [ -x "$bin/$helper" ] || { echo "$hint"; exit 1; }
  bench_sandbox
}

# bench_sandbox: makes $box (removed at exit) and points the profile, the
# user folders and the temporary folder into it, offscreen.
bench_sandbox() {
  box="$(mktemp -d "${TMPDIR:-/tmp}/ulvbench-XXXXXX")"
  trap 'rm -rf "$box"' EXIT
  mkdir -p "$box/root/etc/ulv" "$box/home" "$box/run"; chmod 700 "$box/run"
  export ULV_ROOT="$box/root" HOME="$box/home" XDG_CONFIG_HOME="$box/home/.config" \
         XDG_DATA_HOME="$box/home/.local/share" XDG_RUNTIME_DIR="$box/run" TMPDIR="$box" QT_QPA_PLATFORM=offscreen
}

# bench_firstpaint PROGRAM RUNS LABEL ARG [LABEL ARG ...]: starts PROGRAM
# RUNS times (after one round that fills the caches), round by round: the plain
# Qt program's empty window (when $bin/qt_plainwindow is built), the program's
# own empty window and each ARG (one argument, none when empty), and prints the
# median, the fastest and the slowest start to first paint and the ratio of
# each median to the first empty window's.
bench_firstpaint() {
  /usr/bin/python3 - "$bin/qt_plainwindow" "$@" <<'PY'
import os, statistics, subprocess, sys, time
plain, program, runs, pairs = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
cases = [("plain Qt program", [plain])] if os.access(plain, os.X_OK) else []
cases += [("empty window inside the program", [program, "--baseline"])]
cases += [(pairs[i], [program] + ([pairs[i + 1]] if pairs[i + 1] else [])) for i in range(0, len(pairs) - 1, 2)]
times = {label: [] for label, _ in cases}
# Round by round, so that a change in the machine's load meets every case alike;
# the first round fills the caches.
for round in range(runs + 1):
    for label, args in cases:
        start = time.time_ns()
        res = subprocess.run(args, capture_output=True, text=True, timeout=60)
        line = [l for l in res.stdout.splitlines() if l.startswith("firstpaint_ns=")]
        if not line:
            sys.exit(f"{label}: no first paint reported\n{res.stderr}")
        if round:
            times[label].append((int(line[0].split("=")[1]) - start) / 1e6)
first = cases[0][0]
base = statistics.median(times[first])
for label, _ in cases:
    t = times[label]
    print(f"{label}: start to first paint median {statistics.median(t):.0f} ms, "
          f"fastest {min(t):.0f} ms, slowest {max(t):.0f} ms ({runs} runs)"
          + (f", {statistics.median(t) / base:.2f} x the {first}'s" if label != first else ""))
PY
}

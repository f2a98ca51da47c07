#!/bin/sh
# Build and test time of the CI run, run by hand: clones the repository at
# REV (default HEAD) into a fresh folder, then runs the steps of `.ci/run`
# (the package check, the configure, the build and the tests of
# scripts/test.sh) on CORES cores: "2" runs them under `taskset -c 0,1`,
# "all" on every core. No compiler cache: a clean build.
#
#   scripts/bench-build.sh [2|all] [REV] [RESULTS-DIR]
#
# Prints, and writes to RESULTS-DIR/summary.txt: the wall time of configure,
# build and tests, the CPU minutes of the build (user + system of the
# compiler and linker processes), the load of the machine before and after,
# the ten slowest objects (from .ninja_log) and the ten slowest tests.
set -eu
cores="${1:-all}"; rev="${2:-HEAD}"
here="$(cd "$(dirname "$0")/.." && pwd)"
out="${3:-$(mktemp -d "${TMPDIR:-/tmp}/ulvbuildbench-XXXXXX")}"
mkdir -p "$out"
work="$(mktemp -d "${TMPDIR:-/tmp}/ulvbuildclone-XXXXXX")"
# Tests run programs of the tree as another user (nobody, lp): the clone must be
# reachable by them, as a CI checkout is.
chmod 755 "$work"
[ "${ULV_BENCH_KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT

case "$cores" in
  2) pin="taskset -c 0,1" ;;
  all) pin="" ;;
  *) echo "usage: $0 [2|all] [REV] [RESULTS-DIR]" >&2; exit 2 ;;
esac
git clone -q --no-hardlinks "$here" "$work/src"
git -C "$work/src" checkout -q "$rev"
commit="$(git -C "$work/src" rev-parse --short HEAD)"
cd "$work/src"

# No launcher: every object is compiled.
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
export CCACHE_DISABLE=1

# $1: label; the rest: the command. Appends "label wall user sys" to times.
timed() {
  label="$1"; shift
  # shellcheck disable=SC2086
  /usr/bin/time -f "$label %e %U %S" -a -o "$out/times" $pin "$@"
}
: > "$out/times"
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
jobs="$($pin nproc)"
./scripts/install-deps.sh > "$out/deps.log" 2>&1
# The debug information scripts/test.sh builds with.
timed configure cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DULV_DEBUG_INFO="${ULV_DEBUG_INFO:-none}" > "$out/configure.log" 2>&1
timed build cmake --build build --parallel "$jobs" > "$out/build.log" 2>&1
set +e
(cd build && timed tests ctest --output-on-failure --parallel "$jobs" --timeout 300) > "$out/ctest.log" 2>&1
rc=$?
set -e
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"
cp build/.ninja_log "$out/ninja_log"

{
  echo "commit $commit, $cores cores ($jobs jobs), $(date -u +%Y-%m-%dT%H:%MZ)"
  echo "load average before: $load_before; after: $load_after"
  awk 'NF == 4 { printf "%-9s wall %6.1f min   cpu %6.1f min\n", $1, $2 / 60, ($3 + $4) / 60; w += $2 }
       END { printf "total     wall %6.1f min\n", w / 60 }' "$out/times"
  awk -F'\t' '!/^#/ { n++; s += ($2 - $1) } END { printf "build edges: %d, sum of their durations %.1f min\n", n, s / 60000 }' \
    "$out/ninja_log"
  echo "tests: $(grep -E 'tests passed|tests failed' "$out/ctest.log" | tail -1) (ctest exit $rc)"
  echo "ten slowest build steps (s):"
  awk -F'\t' '!/^#/ { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' "$out/ninja_log" | sort -rn | head -10
  echo "ten slowest tests (s):"
  sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .* \([0-9.]*\) sec$/\2 \1/p' "$out/ctest.log" |
    sort -rn | head -10 | awk '{ printf "%8.1f  %s\n", $1, $2 }'
} | tee "$out/summary.txt"
echo "results in $out"

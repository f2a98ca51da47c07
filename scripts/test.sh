#!/bin/sh
# Builds the suite and runs every test, as many at a time as there are cores,
# each stopped after 300 s unless it sets a longer TIMEOUT of its own. The
# ctest summary is printed, then the ten slowest tests.
# No test reads debug information (no debugger, no symbolised backtraces), so
# the suite is built without it unless ULV_DEBUG_INFO says otherwise
# (ULV_DEBUG_INFO=full ./scripts/test.sh keeps a developer's full -g).
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
ULV_DEBUG_INFO="${ULV_DEBUG_INFO:-none}" ./scripts/build.sh
cd build
log=Testing/ctest-output.log
mkdir -p Testing
rc=0
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 > "$log" 2>&1 || rc=$?
cat "$log"
echo "Ten slowest tests (seconds):"
sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .* \([0-9.]*\) sec$/\2 \1/p' "$log" |
  sort -rn | head -10 | awk '{ printf "%8.2f  %s\n", $1, $2 }'
exit "$rc"

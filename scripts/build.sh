#!/bin/sh
# Configures and builds the suite into ./build (program folder: build/bin).
# With target names (scripts/build.sh ulvreg bxformsend ...), builds only
# those and what they need. ULV_DEBUG_INFO=full|lines|none, when set, chooses
# the debug information (cmake/DebugInfo.cmake); unset, the tree keeps its own.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ULV_DEBUG_INFO:+-DULV_DEBUG_INFO=$ULV_DEBUG_INFO}
if [ "$#" -gt 0 ]; then
  cmake --build build --parallel "$(nproc)" --target "$@"
else
  cmake --build build --parallel "$(nproc)"
fi

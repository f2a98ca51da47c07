#!/bin/sh
# Builds the suite and runs every test; the ctest summary is the last thing printed.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
cd build
ctest --output-on-failure --parallel "$(nproc)" --timeout 300

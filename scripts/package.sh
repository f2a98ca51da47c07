#!/bin/sh
# Builds the suite's Debian package: build-package/ulvfax_<version>_<arch>.deb.
# Configures a build tree of its own for the installed layout (prefix /usr,
# /etc) without tests, benchmarks or fuzzers, builds it and runs CPack's DEB
# generator. The package's programs are stripped, so the tree is built
# without debug information.
#   scripts/package.sh [BUILD_DIR]     (default: build-package)
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build-package"}
jobs=${ULV_JOBS:-4}

cmake -S "$here" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DULV_DEBUG_INFO=none \
    -DULV_BUILD_TESTS=OFF -DULV_BUILD_BENCHMARKS=OFF -DULV_BUILD_FUZZERS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_SYSCONFDIR=/etc
cmake --build "$build" -j "$jobs"
(cd "$build" && cpack -G DEB --config CPackConfig.cmake)

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
deb="$build/ulvfax_${version}_${arch}.deb"
test -f "$deb" || { echo "package.sh: $deb was not made" >&2; exit 1; }
echo "$deb"

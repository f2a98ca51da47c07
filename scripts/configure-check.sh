#!/bin/sh
# Configures the tree, without building it, in throw-away folders with the
# option sets that the test build does not use: without tests but with the
# benchmarks, and the fuzz build (clang, without tests). A declaration that
# holds only when the tests are built fails here in seconds.
#   scripts/configure-check.sh
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
fail=0
try() {  # try DESCRIPTION CC CXX CMAKE_OPTION...
    what=$1 cc=$2 cxx=$3
    shift 3
    dir=$(mktemp -d)
    if CC=$cc CXX=$cxx cmake -S "$here" -B "$dir" -G Ninja "$@" > "$dir/configure.log" 2>&1; then
        echo "ok    configures $what"
    else
        echo "FAIL  configures $what"
        grep -A 6 'CMake Error' "$dir/configure.log" || tail -n 20 "$dir/configure.log"
        fail=1
    fi
    rm -rf "$dir"
}

try "without tests, with benchmarks" "${CC:-cc}" "${CXX:-c++}" -DULV_BUILD_TESTS=OFF -DULV_BUILD_BENCHMARKS=ON
try "the fuzz build without tests" clang clang++ -DULV_BUILD_TESTS=OFF -DULV_BUILD_FUZZERS=ON
exit "$fail"

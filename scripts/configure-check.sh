#!/bin/sh
# Checks the option sets that the test build does not use, each in a
# throw-away folder: without tests but with the benchmarks (configured), the
# fuzz build (clang, without tests: configured, and the fax TIFF library's
# fuzz target built, whose sources fall into unity batches of their own), and
# the build source by source (-DULV_UNITY_BUILD=OFF, without tests:
# configured, and the fax TIFF folder's sources compiled, not linked). A declaration that holds only when the tests are built fails here
# in seconds; a source that compiles only after the one before it in its
# unity batch (a using-directive or include it borrows) fails in the builds.
#   scripts/configure-check.sh
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
fail=0

# check DESCRIPTION CC CXX BUILD CMAKE_OPTION...: configures the tree, then
# runs BUILD (a shell function given the build folder; "-" for none).
check() {
    what=$1 cc=$2 cxx=$3 build=$4
    shift 4
    dir=$(mktemp -d)
    if ! CC=$cc CXX=$cxx cmake -S "$here" -B "$dir" -G Ninja "$@" > "$dir/configure.log" 2>&1; then
        echo "FAIL  configures $what"
        grep -A 6 'CMake Error' "$dir/configure.log" || tail -n 20 "$dir/configure.log"
        fail=1
    elif [ "$build" = - ]; then
        echo "ok    configures $what"
    elif "$build" "$dir" > "$dir/build.log" 2>&1; then
        echo "ok    configures and builds $what"
    else
        echo "FAIL  builds $what"
        grep -A 8 -E 'error:|FAILED:' "$dir/build.log" | head -n 60 || tail -n 20 "$dir/build.log"
        fail=1
    fi
    rm -rf "$dir"
}

fuzztarget() {
    cmake --build "$1" --parallel "$jobs" --target fuzz_faxtiff_sff
}

# The object files of the fax TIFF folder's sources (its libraries, module
# and program), compiled without their dependencies being built or linked.
faxobjects() {
    objects=$(ninja -C "$1" -t targets all | sed -n 's|^\(faxtiff/CMakeFiles/[^:]*\.o\): .*|\1|p')
    [ -n "$objects" ] || { echo "no object files of faxtiff/ found"; return 1; }
    # shellcheck disable=SC2086  # one argument per object file
    ninja -C "$1" -j "$jobs" $objects
}

check "without tests, with benchmarks" "${CC:-cc}" "${CXX:-c++}" - -DULV_BUILD_TESTS=OFF -DULV_BUILD_BENCHMARKS=ON
# The builds compile without optimisation or debug information (Debug with
# ULV_DEBUG_INFO=none): what fails to compile does so at any level, faster.
check "the fuzz build without tests (fuzz_faxtiff_sff)" clang clang++ fuzztarget \
    -DULV_BUILD_TESTS=OFF -DULV_BUILD_FUZZERS=ON -DCMAKE_BUILD_TYPE=Debug -DULV_DEBUG_INFO=none
check "source by source without tests (faxtiff/ compiled)" "${CC:-cc}" "${CXX:-c++}" faxobjects \
    -DULV_BUILD_TESTS=OFF -DULV_UNITY_BUILD=OFF -DCMAKE_BUILD_TYPE=Debug -DULV_DEBUG_INFO=none
exit "$fail"

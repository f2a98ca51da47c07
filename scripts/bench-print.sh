#!/bin/sh
# Print figures, run by hand on a built tree (as root, through sudo
# otherwise): a 20-page A4 PDF from `lp -d Brevonix` to the fax TIFF (the
# private cupsd, filter, backend, bxstart's conversion), beside ghostscript
# alone making a G3 fax TIFF of the same PDF (gs -sDEVICE=tiffg3 -r204x196).
set -eu
cd "$(dirname "$0")/.."
src="$(pwd)"
if [ "$(id -u)" -ne 0 ]; then exec sudo -E "$0" "$@"; fi
. "$src/scripts/print-sandbox.sh"
trap ps_cleanup EXIT
ps_setup "$src/build/bin" "$src/build/tests"
ps_start_bxstart /bin/true
ps_make_pdf 20 "$box/doc20.pdf"
now() { date +%s.%N; }
runs="${ULV_BENCH_RUNS:-3}"

n=0
while [ $n -lt "$runs" ]; do
  n=$((n+1))
  rm -f "$XDG_RUNTIME_DIR/ulv/tmp"/fax*.fax
  t0="$(now)"
  lp -d Brevonix "$box/doc20.pdf" >/dev/null
  i=0
  until ls "$XDG_RUNTIME_DIR/ulv/tmp"/fax*.fax >/dev/null 2>&1 && grep -q "started successfully" "$box/bxstart.log"; do
    i=$((i+1)); [ $i -le 3000 ] || { echo "no fax" >&2; exit 1; }; sleep 0.01
  done
  t1="$(now)"
  : > "$box/bxstart.log"
  fax="$(ls "$XDG_RUNTIME_DIR/ulv/tmp"/fax*.fax)"
  printf "lp -> fax TIFF (%s pages): %.2f s\n" "$(tiffinfo "$fax" 2>/dev/null | grep -c 'TIFF Directory')" \
    "$(echo "$t1 - $t0" | bc -l)"
  t0="$(now)"
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg3 -r204x196 -sOutputFile="$box/gs.tif" "$box/doc20.pdf"
  t1="$(now)"
  printf "gs -sDEVICE=tiffg3 -r204x196 (%s pages): %.2f s\n" "$(tiffinfo "$box/gs.tif" 2>/dev/null | grep -c 'TIFF Directory')" \
    "$(echo "$t1 - $t0" | bc -l)"
done

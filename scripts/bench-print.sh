#!/bin/sh
# Print figures, run by hand on a built tree (as root, through sudo
# otherwise). In one private cupsd two queues print the same A4 PDFs (1 and
# 50 pages), interleaved, ULV_BENCH_RUNS times (default 5):
#   Brevonix  lp -> pdftopdf -> gstoraster -> rastertobxk -> bxfax -> bxstart's
#             fax TIFF (the job done: the TIFF there and the client started)
#   tiffg3    lp -> pdftopdf -> gs -sDEVICE=tiffg3 -r204x196 -> a backend that
#             writes the TIFF (the job done: the TIFF renamed into place)
# Each figure is the median of its runs; the ratio is Brevonix / tiffg3.
set -eu
cd "$(dirname "$0")/.."
src="$(pwd)"
if [ "$(id -u)" -ne 0 ]; then exec sudo -E "$0" "$@"; fi
. "$src/scripts/print-sandbox.sh"
trap ps_cleanup EXIT
ps_setup "$src/build/bin" "$src/build/tests"
ps_start_bxstart /bin/true
runs="${ULV_BENCH_RUNS:-5}"
sizes="${ULV_BENCH_PAGES:-1 50}"

# The reference queue: ghostscript's G3 fax device as the filter, a backend
# that writes the job's TIFF into $box/ref.
mkdir -p "$box/ref"; chown lp "$box/ref"
cat > "$CUPS_SERVERBIN/filter/gstotiffg3" <<'SH'
#!/bin/sh
# job user title copies options [file]; the TIFF writer needs a file it can seek in
out="$(mktemp "${TMPDIR:-/tmp}/tiffg3-XXXXXX")" || exit 1
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg3 -r204x196 -sPAPERSIZE=a4 -sOutputFile="$out" "${6:--}" && cat "$out"
rc=$?; rm -f "$out"; exit $rc
SH
cat > "$CUPS_SERVERBIN/backend/tiffout" <<'SH'
#!/bin/sh
# tiffout:/folder - the job's TIFF as /folder/<job>.tif
[ $# -eq 0 ] && { echo 'direct tiffout "Unknown" "TIFF file"'; exit 0; }
dir="${DEVICE_URI#tiffout:}"
if [ $# -ge 6 ]; then cat "$6"; else cat; fi > "$dir/.$1.part" && mv "$dir/.$1.part" "$dir/$1.tif"
SH
chmod 755 "$CUPS_SERVERBIN/filter/gstotiffg3" "$CUPS_SERVERBIN/backend/tiffout"
sed -e 's/^\*cupsFilter2:.*/*cupsFilter2: "application\/vnd.cups-pdf image\/tiff 0 gstotiffg3"/' \
    -e 's/"Brevonix"/"tiffg3"/; s/(Brevonix)/(tiffg3)/; s/: "Brevonix"/: "tiffg3"/g' \
    "$src/build/bin/brevonix.ppd" > "$box/tiffg3.ppd"
lpadmin -p tiffg3 -E -v "tiffout:$box/ref" -P "$box/tiffg3.ppd"

for p in $sizes; do ps_make_pdf "$p" "$box/doc$p.pdf"; done
now() { date +%s.%N; }
pages() { tiffinfo "$1" 2>/dev/null | grep -c 'TIFF Directory'; }
wait_for() { # what-to-test
  i=0; until eval "$1"; do
    i=$((i+1)); [ $i -le 30000 ] || { echo "the job did not finish" >&2; exit 1; }; sleep 0.002
  done
}
fax_done() {
  ls "$XDG_RUNTIME_DIR/ulv/tmp"/fax*.fax >/dev/null 2>&1 && grep -q "started successfully" "$box/bxstart.log"
}
ref_done() { ls "$box/ref"/*.tif >/dev/null 2>&1; }

run_brevonix() { # pages
  rm -f "$XDG_RUNTIME_DIR/ulv/tmp"/fax*.fax; : > "$box/bxstart.log"
  t0="$(now)"; lp -d Brevonix "$box/doc$1.pdf" >/dev/null; wait_for fax_done; t1="$(now)"
  got="$(pages "$(ls "$XDG_RUNTIME_DIR/ulv/tmp"/fax*.fax)")"
  [ "$got" = "$1" ] || { echo "Brevonix: $got pages of $1" >&2; exit 1; }
  echo "$t1 - $t0" | bc -l >> "$box/t.brevonix.$1"
}
run_tiffg3() { # pages
  rm -f "$box/ref"/*.tif
  t0="$(now)"; lp -d tiffg3 "$box/doc$1.pdf" >/dev/null; wait_for ref_done; t1="$(now)"
  got="$(pages "$(ls "$box/ref"/*.tif)")"
  [ "$got" = "$1" ] || { echo "tiffg3: $got pages of $1" >&2; exit 1; }
  echo "$t1 - $t0" | bc -l >> "$box/t.tiffg3.$1"
}
median() {
  sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# One job of each beforehand, so that neither pays for cold caches.
for p in $sizes; do run_brevonix "$p"; run_tiffg3 "$p"; done
rm -f "$box"/t.*
n=0
while [ $n -lt "$runs" ]; do
  n=$((n+1))
  for p in $sizes; do
    # The order alternates so that neither queue always goes first.
    if [ $((n % 2)) -eq 1 ]; then run_brevonix "$p"; run_tiffg3 "$p"; else run_tiffg3 "$p"; run_brevonix "$p"; fi
  done
done
echo "medians of $runs runs (s; ms a page):"
for p in $sizes; do
  b="$(median "$box/t.brevonix.$p")"; r="$(median "$box/t.tiffg3.$p")"
  printf "%3d pages: Brevonix %.3f s (%.1f ms/page)  tiffg3 %.3f s (%.1f ms/page)  ratio %.2f\n" \
    "$p" "$b" "$(echo "$b * 1000 / $p" | bc -l)" "$r" "$(echo "$r * 1000 / $p" | bc -l)" "$(echo "$b / $r" | bc -l)"
done

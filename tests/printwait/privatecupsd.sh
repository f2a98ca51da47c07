# A private cupsd as root, for the print-wait test and the automation demo
# (sourced, with $bin the program folder): the test tree's `privatecupsd`, the
# one the print-capture tests use (its own ServerRoot, spool and
# filter/backend folder under DIR, a socket file, ULV_ROOT handed to filters
# and backends). After cupsd_start, CUPS_SERVER and CUPS_SERVERBIN name it.
#   cupsd_start DIR      cupsd_stop
cupsd_pid=""

cupsd_start() {
  tool="$bin/../tests/privatecupsd"
  [ -x "$tool" ] || { echo "missing $tool: build with the tests" >&2; return 1; }
  rm -f "$1.env"
  "$tool" "$1" "$ULV_ROOT" "$1.env" &
  cupsd_pid=$!
  i=0
  while [ ! -f "$1.env" ]; do
    i=$((i + 1))
    [ "$i" -le 1800 ] && kill -0 "$cupsd_pid" 2>/dev/null || { echo "cupsd did not start" >&2; return 1; }
    sleep 0.1
  done
  set -a; . "$1.env"; set +a
}

cupsd_stop() {
  [ -n "$cupsd_pid" ] && kill "$cupsd_pid" 2>/dev/null && wait "$cupsd_pid" 2>/dev/null || true
  cupsd_pid=""
}

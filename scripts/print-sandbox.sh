# Sourced by demo-print.sh and bench-print.sh: a throw-away sandbox (as
# root) with a private cupsd, the fax printer installed into it by
# bxprnsetup, and the job starter for root. Nothing on the real machine is
# touched: the scheduler listens on a socket file in the sandbox and runs
# the filter and backend from its own ServerBin.
#   ps_setup <program-folder> <test-folder>   ps_start_bxstart <client>   ps_cleanup

ps_setup() {
  bin="$1"; tests="$2"
  for p in bxprnsetup bxstart rastertobxk bxfax ulvreg; do
    [ -x "$bin/$p" ] || { echo "missing $bin/$p: build the tree first" >&2; exit 1; }
  done
  [ -x "$tests/privatecupsd" ] || { echo "missing $tests/privatecupsd: build with the tests" >&2; exit 1; }
  box="$(mktemp -d "${TMPDIR:-/tmp}/ulvprint-XXXXXX")"
  chmod 755 "$box"   # cupsd wants its folders open for reading all the way up
  mkdir -p "$box/root" "$box/home/.config" "$box/home/.local/share"
  chmod 755 "$box/root"
  # Root's session folder is where the backend finds root's job starter.
  export ULV_ROOT="$box/root" HOME="$box/home" XDG_CONFIG_HOME="$box/home/.config" \
         XDG_DATA_HOME="$box/home/.local/share" XDG_RUNTIME_DIR="$box/root/run/user/0"
  mkdir -p "$XDG_RUNTIME_DIR"; chmod 755 "$box/root/run" "$box/root/run/user"; chmod 700 "$XDG_RUNTIME_DIR"
  "$tests/privatecupsd" "$box/cups" "$ULV_ROOT" "$box/cups.env" &
  cupsd_pid=$!
  i=0; while [ ! -f "$box/cups.env" ]; do
    i=$((i+1)); [ $i -le 150 ] && kill -0 "$cupsd_pid" 2>/dev/null || { echo "private cupsd did not start" >&2; exit 1; }
    sleep 0.1
  done
  set -a; . "$box/cups.env"; set +a
  "$bin/bxprnsetup" rundll_install_ex -w2k -nostdmsg
  spool="$ULV_ROOT/var/spool/ulv/print/root"
}

ps_start_bxstart() {
  "$bin/ulvreg" add 'HKLM\Software\ULV FAX & VOICE\Brevonix\Configuration Mappings\bxprog.ini\General' \
    /v ClientName /d "$1" /f >/dev/null
  "$bin/bxstart" 2> "$box/bxstart.log" &
  starter_pid=$!
  i=0; while ! ls "$XDG_RUNTIME_DIR/ulv/mailslots" 2>/dev/null | grep -q .; do
    i=$((i+1)); [ $i -le 100 ] || { echo "bxstart did not start" >&2; exit 1; }; sleep 0.1
  done
}

ps_cleanup() {
  [ -n "${starter_pid:-}" ] && { "$bin/bxstart" stop; wait "$starter_pid" 2>/dev/null || true; }
  [ -n "${cupsd_pid:-}" ] && { kill "$cupsd_pid" 2>/dev/null; wait "$cupsd_pid" 2>/dev/null || true; }
  [ -n "${box:-}" ] && [ "${ULV_DEMO_KEEP:-0}" != 1 ] && rm -rf "$box"
  return 0
}

# A test document: pages with a frame 5 mm inside the edges, a black box, a
# 50 % gray box and lines of text (PostScript made into a PDF by ghostscript).
ps_make_pdf() { # pages output.pdf
  cat > "$box/doc.ps" <<PS
%!PS
/Helvetica findfont 11 scalefont setfont
1 1 $1 { /n exch def
  3 setlinewidth 14.17 14.17 566.66 813.66 rectstroke
  0 setgray 100 592 150 150 rectfill
  0.5 setgray 350 592 150 150 rectfill 0 setgray
  /Helvetica-Bold findfont 20 scalefont setfont 72 540 moveto (Brevonix fax printer, page ) show n 4 string cvs show
  /Helvetica findfont 11 scalefont setfont
  0 1 34 { /l exch def 72 500 l 13 mul sub moveto
    (The quick brown fox jumps over the lazy dog. 0123456789 - a line of text for the fax.) show } for
  showpage } for
PS
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sPAPERSIZE=a4 -sOutputFile="$2" "$box/doc.ps"
}

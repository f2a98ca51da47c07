#!/bin/sh
# The print road: a document printed to the fax printer opens the message
# form with the fax attached. In a sandbox, as root (through sudo
# otherwise), with a private cupsd: the queue made by
# `bxprnsetup rundll_install_ex -w2k -nostdmsg`, bxstart for the user,
# `lp -d Brevonix`. Without a display it runs under Xvfb and takes a
# screenshot (ULV_DEMO_SHOT, default /tmp/ulv-print-demo.png).
#   scripts/demo-print.sh [file.pdf]          from the build tree
#   scripts/demo-print.sh --installed PREFIX [file.pdf]
#                                             from an installed tree (cmake --install)
set -eu
cd "$(dirname "$0")/.."
src="$(pwd)"
if [ "$(id -u)" -ne 0 ]; then exec sudo -E "$0" "$@"; fi
bin="${ULV_PRINT_BIN:-$src/build/bin}"
if [ "${1:-}" = "--installed" ]; then bin="$2/lib/ulv"; shift 2; fi
export ULV_PRINT_BIN="$bin"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${ULV_PRINT_INNER:-}" ]; then
  ULV_PRINT_INNER=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
doc="${1:-}"
. "$src/scripts/print-sandbox.sh"
trap ps_cleanup EXIT
ps_setup "$bin" "$src/build/tests"
echo "== sandbox $box; private cupsd at $CUPS_SERVER"
lpstat -p Brevonix -v Brevonix

# The form's settings, as the client installation leaves them.
reg() { "$bin/ulvreg" add "$@" /f >/dev/null; }
reg 'HKLM\SOFTWARE\Ulv FAX & VOICE\Brevonix Client\Config' /v language /d english
reg 'HKLM\SOFTWARE\Ulv FAX & VOICE\Brevonix Client\Config' /v InstallMode /t REG_DWORD /d 2
reg 'HKCU\SOFTWARE\Ulv FAX & VOICE\Intranet' /v smtp /d 127.0.0.1
reg 'HKCU\SOFTWARE\Ulv FAX & VOICE\Intranet' /v sender /d demo@office.example
for v in x1:0 y1:0 x2:800 y2:560; do
  reg 'HKCU\SOFTWARE\Ulv FAX & VOICE\bxform Options\WindowRect' /v "${v%%:*}" /t REG_DWORD /d "${v#*:}"
done
mkdir -p "$ULV_ROOT/etc/ulv"
printf '[Options]\r\nClientGateway=%s\r\n' "$bin/bxsmtpgw.cgw" > "$ULV_ROOT/etc/ulv/bxclient.ini"
ps_start_bxstart "$bin/bxform"

if [ -z "$doc" ]; then doc="$box/demo.pdf"; ps_make_pdf 2 "$doc"; fi
echo "== lp -d Brevonix $doc"
lp -d Brevonix "$doc"

# The form's window appears once bxstart has converted the job.
i=0
while ! ls "$XDG_RUNTIME_DIR/ulv/windows" 2>/dev/null | grep -qi '^BREVONIX_FAX_MSG_FORM\.'; do
  i=$((i+1)); [ $i -le 600 ] || { echo "the form did not open" >&2; cat "$box/bxstart.log" >&2; exit 1; }
  sleep 0.1
done
sed -n 's/^\(BXSTART: srun.*\)/\1/p' "$box/bxstart.log"
fax="$(ls "$XDG_RUNTIME_DIR/ulv/tmp"/fax*.fax | head -n 1)"
echo "== the fax the form holds: $fax"
tiffinfo "$fax" 2>/dev/null | grep -E 'Image Width|Resolution|Compression' | sort | uniq -c
echo "   pages: $(tiffinfo "$fax" 2>/dev/null | grep -c 'TIFF Directory')"
if [ -n "${ULV_PRINT_INNER:-}" ]; then
  sleep 2
  shot="${ULV_DEMO_SHOT:-/tmp/ulv-print-demo.png}"
  import -window root "$shot"
  echo "== screenshot: $shot"
else
  echo "== the form is open on your display; close it to end the demo"
  while ls "$XDG_RUNTIME_DIR/ulv/windows" 2>/dev/null | grep -qi '^BREVONIX_FAX_MSG_FORM\.'; do sleep 0.5; done
fi
# The form started by bxstart (its child) is closed by its pid.
for p in $(pgrep -P "$starter_pid" || true); do kill "$p" 2>/dev/null || true; done

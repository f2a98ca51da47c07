#!/bin/sh
# Screenshots of the message form under Xvfb for docs/images: the fax form
# resubmitting a job (subject and attachments) with recipients handed in by
# the address book hand-over, and the SMS form. Run by hand on a tree built
# with its tests; writes docs/images/bxform-fax.png and bxform-sms.png.
set -eu
cd "$(dirname "$0")/.."
# Everything below runs inside a private X server.
if [ -z "${ULV_SHOTS_INNER:-}" ]; then
  ULV_SHOTS_INNER=1 exec xvfb-run -a -s "-screen 0 800x600x24" "$0" "$@"
fi
src="$(pwd)"; bin="$src/build/bin"; send="$src/build/tests/bxform_sendcontact"
[ -x "$send" ] || { echo "build the tree with its tests first (bxform_sendcontact)"; exit 1; }
box="$(mktemp -d "${TMPDIR:-/tmp}/ulvshots-XXXXXX")"
trap 'rm -rf "$box"' EXIT
mkdir -p "$box/root/etc/ulv" "$box/home" "$box/run" "$box/files"; chmod 700 "$box/run"
export ULV_ROOT="$box/root" HOME="$box/home" XDG_CONFIG_HOME="$box/home/.config" \
       XDG_DATA_HOME="$box/home/.local/share" XDG_RUNTIME_DIR="$box/run"
reg() { "$bin/ulvreg" add "$@" /f >/dev/null; }
cfg='HKLM\SOFTWARE\Ulv FAX & VOICE\Brevonix Client\Config'; net='HKCU\SOFTWARE\Ulv FAX & VOICE\Intranet'
opt='HKCU\SOFTWARE\Ulv FAX & VOICE\bxform Options'
reg "$cfg" /v language /d english
reg "$cfg" /v InstallMode /t REG_DWORD /d 2
reg "$net" /v smtp /d 127.0.0.1
reg "$net" /v sender /d ann.lee@office.example
reg "$net" /v sendername /d "Ann Lee"
reg "$opt\\CPHistory" /v CPEnabled /t REG_DWORD /d 0
reg "$opt" /v UseSign /t REG_DWORD /d 1
reg "$opt" /v Signature /d "Ann Lee, Acme Ltd., +44 20 7946 0000"
for r in WindowRect 'WindowRect\SMS'; do
  for v in x1:0 y1:0 x2:640 y2:420; do reg "$opt\\$r" /v "${v%%:*}" /t REG_DWORD /d "${v#*:}"; done
done
printf 'x' > "$box/files/Quarterly report.pdf"; printf 'x' > "$box/files/figures.xlsx"; printf 'x' > "$box/files/notes.txt"
cat > "$ULV_ROOT/etc/ulv/bxclient.ini" <<INI
[Options]
ClientGateway=$bin/bxsmtpgw.cgw
[ResubmitParams]
Subject=Quarterly figures for the board
AttachCount=3
Attach00=$box/files/Quarterly report.pdf
Attach01=$box/files/figures.xlsx
Attach02=$box/files/notes.txt
INI

# Waits for the form's window endpoint and prints its window id.
windowid() {
  i=0
  while :; do
    f="$(ls "$XDG_RUNTIME_DIR/ulv/windows" 2>/dev/null | grep -i "^$1\\." | head -n 1 || true)"
    [ -n "$f" ] && { echo "${f##*.}"; return; }
    i=$((i+1)); [ $i -le 100 ] || { echo "no window" >&2; exit 1; }; sleep 0.1
  done
}

shot() { # mode-argument class output contacts...
  args="$1"; class="$2"; out="$3"; shift 3
  "$bin/bxform" $args &
  pid=$!
  id="$(windowid "$class")"
  for c in "$@"; do
    first="${c%%:*}"; rest="${c#*:}"; last="${rest%%:*}"; number="${rest#*:}"
    "$send" "$id" "$first" "$last" "$number"
  done
  sleep 1
  import -window root -crop 640x420+0+0 +repage "$out"
  kill "$pid"; wait "$pid" 2>/dev/null || true
}

shot -r BREVONIX_FAX_MSG_FORM "$src/docs/images/bxform-fax.png" \
  'John:Smith:+44 20 7946 0123' 'Maria:Garcia:0034 91 555 0100' ':Board office:0123 456 789'
shot -sms BREVONIX_SMS_MSG_FORM "$src/docs/images/bxform-sms.png" \
  'John:Smith:+44 7700 900123' 'Maria:Garcia:+34 600 555 010'
echo "written: docs/images/bxform-fax.png docs/images/bxform-sms.png"

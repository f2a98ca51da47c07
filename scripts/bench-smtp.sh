#!/bin/sh
# Load figures of the SMTP gateway, run by hand on a built tree:
#  1. one fax with three 10 MB attachments: peak memory of the sending
#     process (/usr/bin/time -v, "Maximum resident set size");
#  2. 50 faxes in a row from one process: temporary files and open
#     descriptors left behind.
set -eu
cd "$(dirname "$0")/.."
src="$(pwd)"; bin="$src/build/bin"
box="$(mktemp -d "${TMPDIR:-/tmp}/ulvbench-XXXXXX")"
peer=""
trap '[ -n "$peer" ] && kill "$peer" 2>/dev/null; rm -rf "$box"' EXIT
mkdir -p "$box/root/etc/ulv" "$box/home" "$box/run" "$box/server"; chmod 700 "$box/run"
export ULV_ROOT="$box/root" HOME="$box/home" XDG_CONFIG_HOME="$box/home/.config" \
       XDG_DATA_HOME="$box/home/.local/share" XDG_RUNTIME_DIR="$box/run"
/usr/bin/python3 "$src/gateways/smtp/tests/smtppeer.py" --dir "$box/server" --portfile "$box/port" --lifetime 600 &
peer=$!
i=0; while [ ! -f "$box/port" ]; do i=$((i+1)); [ $i -le 100 ] || exit 1; sleep 0.1; done
cfg='HKLM\SOFTWARE\Ulv FAX & VOICE\Brevonix Client\Config'; net='HKCU\SOFTWARE\Ulv FAX & VOICE\Intranet'
"$bin/ulvreg" add "$cfg" /v InstallMode /t REG_DWORD /d 2 /f >/dev/null
"$bin/ulvreg" add "$cfg" /v DomainFax /d fax.example /f >/dev/null
"$bin/ulvreg" add "$net" /v smtp /d 127.0.0.1 /f >/dev/null
"$bin/ulvreg" add "$net" /v smtpport /t REG_DWORD /d "$(cat "$box/port")" /f >/dev/null
"$bin/ulvreg" add "$net" /v sender /d bench@office.example /f >/dev/null
printf '[Options]\r\nClientGateway=%s\r\n' "$bin/bxsmtpgw.cgw" > "$ULV_ROOT/etc/ulv/bxclient.ini"
for n in 1 2 3; do head -c 10485760 /dev/urandom > "$box/a$n.bin"; done

echo "== one fax, three 10 MB attachments"
/usr/bin/time -v "$bin/bxformsend" -to 0123 -subject big -body text \
  -attach "$box/a1.bin" -attach "$box/a2.bin" -attach "$box/a3.bin" 2> "$box/time.txt"
grep -E "Maximum resident set size|Elapsed" "$box/time.txt"
ls -l "$box/server/1.eml" | awk '{print "mail received:", $5, "bytes"}'

echo "== 50 faxes in a row from one process"
"$src/build/tests/smtp_load" "$bin/bxsmtpgw.cgw" 50 "$box/a1.bin"
echo "temporary folder after the run: $(ls -A "$XDG_RUNTIME_DIR/ulv/tmp" | wc -l) entries"
echo "mails received: $(ls "$box/server" | grep -c '\.eml$')"

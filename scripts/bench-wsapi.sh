#!/bin/sh
# Load figure of the web-service API gateway, run by hand on a built tree:
# one fax to 20 recipients with three 5 MB attachments, sent by bxformsend
# through bxwsapi.cgw to the fake fax server over TLS (in its own process);
# peak memory of the sending process (/usr/bin/time -v, "Maximum resident
# set size"; target under 96 MB).
set -eu
cd "$(dirname "$0")/.."
src="$(pwd)"; bin="$src/build/bin"; tests="$src/build/tests"
box="$(mktemp -d "${TMPDIR:-/tmp}/ulvbench-XXXXXX")"
peer=""
trap '[ -n "$peer" ] && kill "$peer" 2>/dev/null; rm -rf "$box"' EXIT
mkdir -p "$box/root/etc/ulv" "$box/home" "$box/run" "$box/server" "$box/gateway"; chmod 700 "$box/run"
export ULV_ROOT="$box/root" HOME="$box/home" XDG_CONFIG_HOME="$box/home/.config" \
       XDG_DATA_HOME="$box/home/.local/share" XDG_RUNTIME_DIR="$box/run"
"$tests/wsapi_fakeserver" --dir "$box/server" --lifetime 300 &
peer=$!
i=0; while [ ! -f "$box/server/port" ]; do i=$((i+1)); [ $i -le 100 ] || exit 1; sleep 0.1; done
# The gateway in a folder of its own, with the fake server's CA beside it.
cp "$bin/bxwsapi.cgw" "$box/gateway/"
cp "$box/server/ca.pem" "$box/gateway/cacerts.pem"
cfg='HKLM\SOFTWARE\Ulv FAX & VOICE\Brevonix Client\Config'; net='HKCU\SOFTWARE\Ulv FAX & VOICE\Intranet'
"$bin/ulvreg" add "$cfg" /v InstallMode /t REG_DWORD /d 1 /f >/dev/null
"$bin/ulvreg" add "HKCU\\SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client\\Config" /v ServerUrl \
  /d "https://127.0.0.1:$(cat "$box/server/port")" /f >/dev/null
"$bin/ulvreg" add "$net" /v sender /d bench@office.example /f >/dev/null
printf '[Options]\r\nClientGateway=%s\r\n' "$box/gateway/bxwsapi.cgw" > "$ULV_ROOT/etc/ulv/bxclient.ini"
for n in 1 2 3; do head -c 5242880 /dev/urandom > "$box/a$n.bin"; done
to=""
for n in $(seq 1 20); do to="$to -to 01230$n:First$n:Last$n:Company$n"; done

echo "== one fax, 20 recipients, three 5 MB attachments"
# shellcheck disable=SC2086
/usr/bin/time -v "$bin/bxformsend" $to -subject big -body text \
  -attach "$box/a1.bin" -attach "$box/a2.bin" -attach "$box/a3.bin" 2> "$box/time.txt"
grep -E "Maximum resident set size|Elapsed \(wall clock\)" "$box/time.txt"
i=0; while [ ! -s "$box/server/requests" ]; do i=$((i+1)); [ $i -le 50 ] || break; sleep 0.1; done
echo "request bytes received by the server: $(cat "$box/server/requests" 2>/dev/null)"

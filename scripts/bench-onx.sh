#!/bin/sh
# Load figure of the online gateway, run by hand on a built tree: one fax to
# 20 recipients with three 5 MB attachments through bxformsend and onx.cgw to
# the loopback online service (TLS, a test authority made by openssl, in a
# process of its own); peak memory of the sending process by /usr/bin/time -v
# ("Maximum resident set size"; target under 96 MB).
set -eu
cd "$(dirname "$0")/.."
src="$(pwd)"; bin="$src/build/bin"; tests="$src/build/tests"
box="$(mktemp -d "${TMPDIR:-/tmp}/ulvbench-XXXXXX")"
peer=""
trap '[ -n "$peer" ] && kill "$peer" 2>/dev/null; rm -rf "$box"' EXIT
mkdir -p "$box/root/etc/ulv" "$box/home" "$box/run" "$box/gw" "$box/data" "$box/pki"; chmod 700 "$box/run"
export ULV_ROOT="$box/root" HOME="$box/home" XDG_CONFIG_HOME="$box/home/.config" \
       XDG_DATA_HOME="$box/home/.local/share" XDG_RUNTIME_DIR="$box/run"

# Test authority and the server's certificate for 127.0.0.1.
p="$box/pki"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj /CN=bench-ca \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
  -keyout "$p/ca.key" -out "$p/ca.pem" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=localhost \
  -keyout "$p/server.key" -out "$p/server.csr" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n' > "$p/server.ext"
openssl x509 -req -in "$p/server.csr" -CA "$p/ca.pem" -CAkey "$p/ca.key" -CAcreateserial -days 1 \
  -extfile "$p/server.ext" -out "$p/server.crt" 2>/dev/null
cat "$p/server.key" "$p/server.crt" > "$p/server.pem"

# The gateway with the authority beside it, as an installation has it.
cp "$bin/onx.cgw" "$box/gw/onx.cgw"; cp "$p/ca.pem" "$box/gw/cacerts.pem"
"$tests/onx_loopservice" --pem "$p/server.pem" --portfile "$box/port" --lifetime 600 > "$box/service.txt" &
peer=$!
i=0; while [ ! -f "$box/port" ]; do i=$((i+1)); [ $i -le 100 ] || exit 1; sleep 0.1; done

reg="$bin/ulvreg"
"$reg" add 'HKLM\SOFTWARE\Ulv FAX & VOICE\Brevonix Client\Config' /v InstallMode /t REG_DWORD /d 1 /f >/dev/null
"$reg" add 'HKLM\SOFTWARE\Ulv FAX & VOICE\Brevonix Client\Config' /v Datadir /d "$box/data" /f >/dev/null
"$reg" add 'HKLM\SOFTWARE\Ulv FAX & VOICE\Online Service' /v ServiceHost /d "127.0.0.1:$(cat "$box/port")" /f >/dev/null
"$reg" add 'HKCU\SOFTWARE\Ulv FAX & VOICE\ONX' /v userid /d bench /f >/dev/null
"$reg" add 'HKCU\SOFTWARE\Ulv FAX & VOICE\ONX' /v password /d "" /f >/dev/null
"$src/scripts/onx-create-db.sh" "$box/data" >/dev/null
printf '[Options]\r\nClientGateway=%s\r\n' "$box/gw/onx.cgw" > "$ULV_ROOT/etc/ulv/bxclient.ini"
for n in 1 2 3; do head -c 5242880 /dev/urandom > "$box/a$n.pdf"; done
to=""; for n in $(seq 1 20); do to="$to -to 0440000$(printf %03d "$n"):R$n"; done

echo "== one fax, 20 recipients, three 5 MB attachments"
# shellcheck disable=SC2086
/usr/bin/time -v "$bin/bxformsend" $to -subject load \
  -attach "$box/a1.pdf" -attach "$box/a2.pdf" -attach "$box/a3.pdf" 2> "$box/time.txt"
grep -E "Maximum resident set size|Elapsed" "$box/time.txt"
sleep 0.5
cat "$box/service.txt"
echo "rows recorded: $(sqlite3 "$box/data/onxdata.sqlite" 'SELECT count(*) FROM outbound_faxes')"

#!/bin/sh
# Sends one fax end to end in a throw-away sandbox: a loopback SMTP server
# (aiosmtpd) stands in for the fax server and stores what it receives; the
# client is configured with ulvreg and bxclient.ini as an installation would;
# bxformsend hands the fax to the form's core, which sends it through
# bxsmtpgw.cgw. Shows the envelope, the mail's parts and the job file.
# Expects a built tree (scripts/demo.sh builds it). ULV_DEMO_KEEP=1 keeps the sandbox.
set -eu
cd "$(dirname "$0")/.."
src="$(pwd)"
bin="$src/build/bin"

box="$(mktemp -d "${TMPDIR:-/tmp}/ulvsend-XXXXXX")"
peer=""
cleanup() {
  [ -n "$peer" ] && kill "$peer" 2>/dev/null && wait "$peer" 2>/dev/null || true
  [ "${ULV_DEMO_KEEP:-0}" = 1 ] || rm -rf "$box"
}
trap cleanup EXIT
mkdir -p "$box/root/etc/ulv" "$box/home" "$box/run" "$box/server"
chmod 700 "$box/run"
export ULV_ROOT="$box/root" HOME="$box/home" XDG_CONFIG_HOME="$box/home/.config" \
       XDG_DATA_HOME="$box/home/.local/share" XDG_RUNTIME_DIR="$box/run"

printf "%s\n" "== stand-in fax server: aiosmtpd on 127.0.0.1, storing mails in $box/server"
/usr/bin/python3 "$src/gateways/smtp/tests/smtppeer.py" --dir "$box/server" --portfile "$box/port" --lifetime 120 &
peer=$!
i=0
while [ ! -f "$box/port" ]; do
  i=$((i + 1)); [ "$i" -le 100 ] || { echo "the SMTP server did not start" >&2; exit 1; }
  sleep 0.1
done
port="$(cat "$box/port")"
echo "   listening on port $port"

printf "%s\n" "== configuring the client (machine: sink mode, fax domain; user: mail server and sender)"
cfg='HKLM\SOFTWARE\Ulv FAX & VOICE\Brevonix Client\Config'
net='HKCU\SOFTWARE\Ulv FAX & VOICE\Intranet'
"$bin/ulvreg" add "$cfg" /v InstallMode /t REG_DWORD /d 2 /f >/dev/null
"$bin/ulvreg" add "$cfg" /v Online /t REG_DWORD /d 0 /f >/dev/null
"$bin/ulvreg" add "$cfg" /v DomainFax /d fax.example /f >/dev/null
"$bin/ulvreg" add "$net" /v smtp /d 127.0.0.1 /f >/dev/null
"$bin/ulvreg" add "$net" /v smtpport /t REG_DWORD /d "$port" /f >/dev/null
"$bin/ulvreg" add "$net" /v sender /d ann.lee@office.example /f >/dev/null
"$bin/ulvreg" add "$net" /v sendername /d "Ann Lee" /f >/dev/null
printf '[Options]\r\nClientGateway=%s\r\n' "$bin/bxsmtpgw.cgw" > "$ULV_ROOT/etc/ulv/bxclient.ini"
"$bin/ulvreg" query "$net"
echo "   bxclient.ini: $(tr -d '\r' < "$ULV_ROOT/etc/ulv/bxclient.ini" | tail -1)"

printf "%s\n" "== sending a fax with a sample document through the form's core and bxsmtpgw"
doc="$box/home/quote.txt"
printf 'Quotation 2027-031\r\nThree pages of sample text.\r\n' > "$doc"
"$bin/bxformsend" -to "0123456:Bo:Berg:Berg AB" -to "0789" -subject "Quotation 2027-031" \
  -body "Please find our quotation attached." -attach "$doc"

printf "%s\n" "== what the fax server received"
/usr/bin/python3 - "$box/server" <<'PY'
import email, email.policy, json, sys, os
folder = sys.argv[1]
env = json.load(open(os.path.join(folder, "1.json")))
print("envelope: MAIL FROM:<%s>" % env["mail_from"])
for r in env["rcpt_tos"]:
    print("          RCPT TO:<%s>" % r)
raw = open(os.path.join(folder, "1.eml"), "rb").read()
msg = email.message_from_bytes(raw, policy=email.policy.default)
plain = email.message_from_bytes(raw, policy=email.policy.compat32)
for h in ("From", "x-sender", "To", "Subject", "MIME-Version", "Content-Type"):
    print("%-12s %s" % (h + ":", plain.get(h) if h == "To" else msg.get(h)))
for v in msg.get_all("x-receiver", []):
    print("%-12s %s" % ("x-receiver:", v))
print("parts:")
job = None
for part in msg.walk():
    if part.is_multipart():
        continue
    data = part.get_payload(decode=True)
    print("  %-26s %-17s %-22s %6d bytes" % (part.get_content_type(), part["Content-Transfer-Encoding"],
                                             part.get_filename() or "(body)", len(data)))
    if (part.get_filename() or "").endswith(".bxd"):
        job = (part.get_filename(), data)
if job:
    print("job file %s:" % job[0])
    print(job[1].decode("utf-8-sig").replace("\r\n", "\n"), end="")
PY

#!/bin/sh
# Other programs send faxes through the automation service bxfaxapi on the
# session bus, in a throw-away sandbox under a private bus (dbus-run-session):
# a loopback SMTP server (aiosmtpd) stands in for the fax server; the client
# is configured for bxsmtpgw.cgw; a gdbus shell script and a Python script
# (python3-dbus) each compose and send a fax; the mails the server received
# are shown.
#   --print   (root, with the print-capture programs built) also prints a
#             document to a private CUPS queue "Brevonix" while a Python
#             client waits for it, and sends the printed fax.
# Expects a built tree (scripts/demo.sh builds it). ULV_DEMO_KEEP=1 keeps the sandbox.
set -eu
cd "$(dirname "$0")/.."
src="$(pwd)"
bin="$src/build/bin"

if [ "${1:-}" != "--inner" ]; then
  box="$(mktemp -d "${TMPDIR:-/tmp}/ulvapi-XXXXXX")"
  [ "${ULV_DEMO_KEEP:-0}" = 1 ] || trap 'rm -rf "$box"' EXIT
  mkdir -p "$box/root/etc/ulv" "$box/home/.local/share" "$box/run" "$box/server"
  chmod 700 "$box/run"
  export ULV_ROOT="$box/root" HOME="$box/home" XDG_CONFIG_HOME="$box/home/.config" \
         XDG_DATA_HOME="$box/home/.local/share" XDG_RUNTIME_DIR="$box/run" ULV_DEMO_BOX="$box"
  # With --print the runtime folder is where the fax printer's backend finds
  # the user's mailslot.
  if [ "${1:-}" = "--print" ]; then
    export XDG_RUNTIME_DIR="$ULV_ROOT/run/user/$(id -u)"
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  fi
  unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
  # The private bus reads the sandbox's per-user service folder, where bxfaxapi registers.
  status=0
  dbus-run-session -- "$0" --inner "$@" || status=$?
  exit "$status"
fi
shift
box="$ULV_DEMO_BOX"
want_print=0
[ "${1:-}" = "--print" ] && want_print=1

peer=""
cleanup() { [ -n "$peer" ] && kill "$peer" 2>/dev/null && wait "$peer" 2>/dev/null || true; }
trap cleanup EXIT

printf "%s\n" "== stand-in fax server: aiosmtpd on 127.0.0.1, storing mails in $box/server"
/usr/bin/python3 "$src/gateways/smtp/tests/smtppeer.py" --dir "$box/server" --portfile "$box/port" --lifetime 300 &
peer=$!
i=0
while [ ! -f "$box/port" ]; do
  i=$((i + 1)); [ "$i" -le 100 ] || { echo "the SMTP server did not start" >&2; exit 1; }
  sleep 0.1
done
port="$(cat "$box/port")"

printf "%s\n" "== configuring the client for bxsmtpgw.cgw (sink mode, fax domain fax.example, server port $port)"
cfg='HKLM\SOFTWARE\Ulv FAX & VOICE\Brevonix Client\Config'
net='HKCU\SOFTWARE\Ulv FAX & VOICE\Intranet'
"$bin/ulvreg" add "$cfg" /v InstallMode /t REG_DWORD /d 2 /f >/dev/null
"$bin/ulvreg" add "$cfg" /v Online /t REG_DWORD /d 0 /f >/dev/null
"$bin/ulvreg" add "$cfg" /v DomainFax /d fax.example /f >/dev/null
"$bin/ulvreg" add "$net" /v smtp /d 127.0.0.1 /f >/dev/null
"$bin/ulvreg" add "$net" /v smtpport /t REG_DWORD /d "$port" /f >/dev/null
"$bin/ulvreg" add "$net" /v sender /d ann.lee@office.example /f >/dev/null
"$bin/ulvreg" add 'HKCU\Software\Ulv FAX & VOICE\Brevonix client' /v clientgateway /d "$bin/bxsmtpgw.cgw" /f >/dev/null

printf "%s\n" "== registering the service: bxfaxapi writes its activation file"
"$bin/bxfaxapi"
sed 's/^/   /' "$XDG_DATA_HOME/dbus-1/services/org.ulv.Bxfaxapi.service"

doc="$box/home/quote.txt"
printf 'Quotation 2027-031\r\nThree pages of sample text.\r\n' > "$doc"

printf "%s\n" "== a shell script sends with gdbus (a detached object: every gdbus call is a new connection)"
# The service must be this user's: its holder's uid first, then calls by the holder's unique name.
daemon() { m=$1; shift; gdbus call -e -d org.freedesktop.DBus -o /org/freedesktop/DBus -m "org.freedesktop.DBus.$m" "$@"; }
daemon StartServiceByName org.ulv.Bxfaxapi 0 >/dev/null 2>&1 || true
svc=$(daemon GetNameOwner org.ulv.Bxfaxapi | sed -n "s/^('\(.*\)',)$/\1/p")
uid=$(daemon GetConnectionUnixUser "$svc" | sed -n "s/^(uint32 \([0-9]*\),)$/\1/p")
[ "$uid" = "$(id -u)" ] || { echo "org.ulv.Bxfaxapi is held by uid $uid, not by this user" >&2; exit 1; }
echo "   service $svc of uid $uid"
app=org.ulv.Bxfaxapi.Application
obj=$(gdbus call -e -d "$svc" -o /org/ulv/Bxfaxapi -m org.ulv.Bxfaxapi.CreateDetachedApplication 120 |
      sed -n "s/^(objectpath '\(.*\)',)$/\1/p")
echo "   object $obj"
g() { m="$1"; printf '   %-18s -> ' "${m##*.}"; gdbus call -e -d "$svc" -o "$obj" -m "$@"; }
g $app.addrecipient "Bo" "Berg" "Berg AB" "" "0123456" "" ""
g $app.addattachment "$doc"
g $app.setbodytext "Please find our quotation attached."
g org.freedesktop.DBus.Properties.Set $app subject "<'Quotation 2027-031'>"
# Answered when the gateway is done: a reply time above the gateways' bounds.
printf '   %-18s -> ' sendfax; gdbus call -e -d "$svc" -o "$obj" --timeout 1500 -m $app.sendfax
g $app.getlasterrorstring
g $app.Release

printf "%s\n" "== a Python script sends with python3-dbus (an object bound to its connection)"
/usr/bin/python3 - "$doc" <<'PY'
import os, sys
import dbus
bus = dbus.SessionBus()
svc = bus.activate_name_owner("org.ulv.Bxfaxapi")  # the holder's unique name, started if need be
if bus.get_unix_user(svc) != os.getuid():
    sys.exit("org.ulv.Bxfaxapi is held by another user")
factory = dbus.Interface(bus.get_object(svc, "/org/ulv/Bxfaxapi"), "org.ulv.Bxfaxapi")
obj = bus.get_object(svc, factory.CreateApplication())
app = dbus.Interface(obj, "org.ulv.Bxfaxapi.Application")
props = dbus.Interface(obj, "org.freedesktop.DBus.Properties")
props.Set("org.ulv.Bxfaxapi.Application", "subject", "Order 12")
props.Set("org.ulv.Bxfaxapi.Application", "highres", True)
print("   addrecipient ->", bool(app.addrecipient("Cy", "Dahl", "", "Sales", "0789", "", "cy@dahl.example")))
print("   addattachment ->", bool(app.addattachment(sys.argv[1])))
print("   setbodytext ->", bool(app.setbodytext("Order 12 as agreed.\nKind regards")))
print("   sendfax ->", bool(app.sendfax(timeout=1500)), "|", str(app.getlasterrorstring()).replace("\n", " "))
app.Release()
PY

if [ "$want_print" = 1 ]; then
  "$src/scripts/demo-automation-print.sh" "$bin" "$box" "$doc"
fi

printf "%s\n" "== what the fax server received"
/usr/bin/python3 - "$box/server" <<'PY'
import email, email.policy, json, os, sys
folder = sys.argv[1]
n = 1
while os.path.exists(os.path.join(folder, "%d.eml" % n)):
    env = json.load(open(os.path.join(folder, "%d.json" % n)))
    msg = email.message_from_bytes(open(os.path.join(folder, "%d.eml" % n), "rb").read(), policy=email.policy.default)
    print("mail %d: MAIL FROM:<%s> RCPT TO:%s" % (n, env["mail_from"], ", ".join("<%s>" % r for r in env["rcpt_tos"])))
    print("        Subject: %s" % msg["Subject"])
    for part in msg.walk():
        if not part.is_multipart():
            print("        part %-24s %-22s %6d bytes" % (part.get_content_type(), part.get_filename() or "(body)",
                                                       len(part.get_payload(decode=True))))
    n += 1
if n == 1:
    sys.exit("no mail arrived")
PY

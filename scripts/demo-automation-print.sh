#!/bin/sh
# The print part of scripts/demo-automation.sh (--print): a private cupsd
# with the fax printer "Brevonix", the job starter bxstart for the user, and
# a Python client that waits for a printed document ("wait.print.") while
# `lp` prints one; the client sends the printed fax through the service.
# Called by demo-automation.sh inside its sandbox and private bus:
#   demo-automation-print.sh BIN BOX DOCUMENT
# Needs root and the print-capture programs in the program folder.
set -eu
bin="$1" box="$2" doc="$3"

missing=""
for f in bxstart bxprnsetup rastertobxk bxfax brevonix.ppd; do
  [ -e "$bin/$f" ] || missing="$missing $f"
done
if [ "$(id -u)" -ne 0 ] || [ -n "$missing" ] || ! command -v cupsd >/dev/null; then
  echo "== print wait skipped: it needs root, cupsd and the print-capture programs (missing:${missing:- none})"
  exit 0
fi

cups="$box/cups"
. "$(dirname "$0")/../tests/printwait/privatecupsd.sh"
starter_pid="" client_pid=""
stop() {
  for p in $client_pid $starter_pid; do kill "$p" 2>/dev/null || true; done
  cupsd_stop
  wait 2>/dev/null || true
}
trap stop EXIT

printf "%s\n" "== a private cupsd in $cups (socket file, its own filter and backend folder)"
chmod 755 "$box"
cupsd_start "$cups"

printf "%s\n" "== the fax printer: bxprnsetup rundll_install_ex -w2k -nostdmsg"
"$bin/bxprnsetup" rundll_install_ex -w2k -nostdmsg
lpstat -p Brevonix

printf "%s\n" "== the installation's client program, and the job starter for this user"
"$bin/ulvreg" add 'HKLM\Software\ULV FAX & VOICE\Brevonix\Configuration Mappings\bxprog.ini\General' \
  /v ClientName /d "$bin/bxform" /f >/dev/null
"$bin/bxstart" &
starter_pid=$!

printf "%s\n" "== a Python client sets up the print wait and waits (up to 120 s)"
/usr/bin/python3 - <<'PY' &
import os, sys
import dbus
bus = dbus.SessionBus()
svc = bus.activate_name_owner("org.ulv.Bxfaxapi")  # the holder's unique name, started if need be
if bus.get_unix_user(svc) != os.getuid():
    sys.exit("org.ulv.Bxfaxapi is held by another user")
factory = dbus.Interface(bus.get_object(svc, "/org/ulv/Bxfaxapi"), "org.ulv.Bxfaxapi")
obj = bus.get_object(svc, factory.CreateApplication())
app = dbus.Interface(obj, "org.ulv.Bxfaxapi.Application")
dbus.Interface(obj, "org.freedesktop.DBus.Properties").Set("org.ulv.Bxfaxapi.Application", "subject", "Printed")
print("   wait.print.setup ->", bool(app.addattachment("wait.print.setup")), flush=True)
print("   wait.print.      ->", bool(app.addattachment("wait.print.", timeout=130)), flush=True)
print("   attached:", str(app.getattachmentpath(0)))
print("   wait.print.close ->", bool(app.addattachment("wait.print.close")))
print("   addrecipient     ->", bool(app.addrecipient("Eva", "Fors", "", "", "0555", "", "")))
print("   sendfax          ->", bool(app.sendfax(timeout=1500)))
app.Release()
PY
client_pid=$!
sleep 1

printf "%s\n" "== lp -d Brevonix $doc"
lp -d Brevonix "$doc"
i=0
while kill -0 "$client_pid" 2>/dev/null; do
  i=$((i + 1)); [ "$i" -le 1500 ] || { echo "the client did not finish" >&2; exit 1; }
  sleep 0.1
done
wait "$client_pid" || true
client_pid=""

#!/bin/sh
# The print wait end to end, as root: a private cupsd with the fax printer,
# then, as `nobody` under a private session bus, the automation service, the
# job starter and a Python client that waits while `nobody` prints with lp.
# Prints "WAIT <result>" and "ATTACHED <path>" for the test to read.
#   printwait.sh PROGRAM_FOLDER SANDBOX
set -eu
bin="$1" box="$2"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/privatecupsd.sh"
trap cupsd_stop EXIT

export ULV_ROOT="$box/root"
uid="$(id -u nobody)" gid="$(id -g nobody)"
chmod 755 "$box"
cupsd_start "$box/cups"
"$bin/bxprnsetup" rundll_install_ex -w2k -nostdmsg
"$bin/ulvreg" add 'HKLM\Software\ULV FAX & VOICE\Brevonix\Configuration Mappings\bxprog.ini\General' \
  /v ClientName /d "$bin/bxform" /f >/dev/null

user="$box/nobody"
runtime="$ULV_ROOT/run/user/$uid"
mkdir -p "$user/.config" "$user/.local/share" "$runtime"
chown -R "$uid:$gid" "$user" "$runtime"
chmod 700 "$runtime"
printf '%%!PS\n/Helvetica findfont 24 scalefont setfont 72 700 moveto (A printed page) show showpage\n' > "$user/page.ps"
chmod 644 "$user/page.ps"

setpriv --reuid="$uid" --regid="$gid" --clear-groups \
  env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
  HOME="$user" XDG_CONFIG_HOME="$user/.config" XDG_DATA_HOME="$user/.local/share" XDG_RUNTIME_DIR="$runtime" \
  ULV_ROOT="$ULV_ROOT" CUPS_SERVER="$CUPS_SERVER" \
  dbus-run-session -- sh -eu -c '
    bin="$1" page="$2"
    "$bin/bxfaxapi"
    "$bin/bxstart" & starter=$!
    /usr/bin/python3 - <<PY & client=$!
import dbus
bus = dbus.SessionBus()
factory = dbus.Interface(bus.get_object("org.ulv.Bxfaxapi", "/org/ulv/Bxfaxapi"), "org.ulv.Bxfaxapi")
app = dbus.Interface(bus.get_object("org.ulv.Bxfaxapi", factory.CreateApplication()), "org.ulv.Bxfaxapi.Application")
print("SETUP", bool(app.addattachment("wait.print.setup")), flush=True)
print("WAIT", bool(app.addattachment("wait.print.", timeout=130)), flush=True)
print("ATTACHED", str(app.getattachmentpath(0)), flush=True)
print("CLOSE", bool(app.addattachment("wait.print.close")), flush=True)
app.Release()
PY
    sleep 1
    lp -d Brevonix "$page"
    status=0
    wait "$client" || status=$?
    kill "$starter" 2>/dev/null || true
    exit "$status"
  ' printwait "$bin" "$user/page.ps"

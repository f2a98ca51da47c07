#!/bin/sh
# The print wait end to end, as root: a private cupsd with the fax printer,
# then, as `nobody` under a private session bus, the automation service, the
# job starter and a Python client that waits while `nobody` prints with lp.
# Prints "WAIT <result>" and "ATTACHED <path>" for the test to read, and
# "STEP <name>" before each step: a failure ends with "FAILED at: <step>".
#   printwait.sh PROGRAM_FOLDER SANDBOX
set -eu
bin="$1" box="$2"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/privatecupsd.sh"
step="start"
step() { step="$1"; echo "STEP $1"; }
trap 'rc=$?; cupsd_stop; [ "$rc" -eq 0 ] || echo "FAILED at: $step (exit $rc)"; exit "$rc"' EXIT

export ULV_ROOT="$box/root"
uid="$(id -u nobody)" gid="$(id -g nobody)"
chmod 755 "$box"
step "private cupsd"
cupsd_start "$box/cups"
step "fax queue"
"$bin/bxprnsetup" rundll_install_ex -w2k -nostdmsg
step "client program"
"$bin/ulvreg" add 'HKLM\Software\ULV FAX & VOICE\Brevonix\Configuration Mappings\bxprog.ini\General' \
  /v ClientName /d "$bin/bxform" /f >/dev/null

step "nobody's folders"
user="$box/nobody"
runtime="$ULV_ROOT/run/user/$uid"
mkdir -p "$user/.config" "$user/.local/share" "$runtime"
chown -R "$uid:$gid" "$user" "$runtime"
chmod 700 "$runtime"
printf '%%!PS\n/Helvetica findfont 24 scalefont setfont 72 700 moveto (A printed page) show showpage\n' > "$user/page.ps"
chmod 644 "$user/page.ps"

# The client's answers go to a file that the printing waits on: the page is
# printed once the wait is set up, so that it goes to the waiting object and
# not to the client program the set-up replaced.
step "nobody's session"
setpriv --reuid="$uid" --regid="$gid" --clear-groups \
  env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
  HOME="$user" XDG_CONFIG_HOME="$user/.config" XDG_DATA_HOME="$user/.local/share" XDG_RUNTIME_DIR="$runtime" \
  ULV_ROOT="$ULV_ROOT" CUPS_SERVER="$CUPS_SERVER" \
  dbus-run-session -- sh -eu -c '
    bin="$1" page="$2" answers="$3"
    step="session"
    step() { step="$1"; echo "STEP $1"; }
    starter="" client=""
    trap '\''rc=$?; [ -z "$starter" ] || kill "$starter" 2>/dev/null || true
      [ -z "$client" ] || kill "$client" 2>/dev/null || true
      [ ! -f "$answers" ] || cat "$answers"
      [ "$rc" -eq 0 ] || echo "FAILED at: $step (exit $rc)"; exit "$rc"'\'' EXIT
    step "service registered"
    "$bin/bxfaxapi"
    step "job starter"
    "$bin/bxstart" & starter=$!
    step "client set up"
    /usr/bin/python3 - > "$answers" 2>&1 <<PY & client=$!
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
    i=0
    until grep -q "^SETUP " "$answers" 2>/dev/null; do
      i=$((i + 1))
      [ "$i" -le 1800 ] && kill -0 "$client" 2>/dev/null || { echo "the client gave no SETUP answer"; exit 1; }
      sleep 0.1
    done
    grep -q "^SETUP True$" "$answers"
    step "printed"
    lp -d Brevonix "$page"
    step "client answered"
    wait "$client"
    client=""
  ' printwait "$bin" "$user/page.ps" "$user/answers.txt"
step "done"

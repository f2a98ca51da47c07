#!/bin/sh
# Tests the Debian package: its control data and contents, lintian, and on
# a throw-away machine (CI, as root: --on-this-machine) the whole road:
# dpkg -i with its dependencies, the printer in a CUPS started by hand,
# programs, desktop entries and the user unit, then dpkg -r and dpkg -P,
# with CUPS up, down or restarted at each of the three steps.
# Elsewhere the installing steps are skipped, loudly: they change the
# machine.
#   scripts/package-test.sh [--on-this-machine] [BUILD_DIR]
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
machine=no
if [ "${1:-}" = --on-this-machine ]; then
    machine=yes
    shift
fi
build=${1:-"$here/build-package"}
fail=0
check() {  # check DESCRIPTION COMMAND...
    what=$1
    shift
    if "$@" > /dev/null 2>&1; then echo "ok    $what"; else echo "FAIL  $what"; fail=1; fi
}

deb=$("$here/scripts/package.sh" "$build" | tail -n 1)
info=$(dpkg-deb -I "$deb")
list=$(dpkg-deb -c "$deb")
prog=$(printf '%s\n' "$list" | grep '^-' | sed -n 's|.* \./\(.*\)/bxsetuphost$|/\1|p' | head -n 1)

check "control: package ulvfax" sh -c "printf '%s' \"\$1\" | grep -q '^ Package: ulvfax'" x "$info"
check "control: depends on cups" sh -c "printf '%s' \"\$1\" | grep -q '^ Depends:.*cups'" x "$info"
check "control: maintainer scripts" sh -c "printf '%s' \"\$1\" | grep -q 'postinst' && printf '%s' \"\$1\" | grep -q 'prerm' && printf '%s' \"\$1\" | grep -q 'postrm'" x "$info"
for f in bxsetuphost bxsetuphlp.so libulvmsi.so ulvreg bxprnsetup rastertobxk bxfax brevonix.ppd bxform bxstart \
         bxbook bxfaxapi viewer viewerdde viewerres.res blank.fax; do
    check "contents: program folder has $f" sh -c "printf '%s' \"\$1\" | grep -q '/ulv/$f\$'" x "$list"
done
for f in usr/bin/bxform usr/lib/tmpfiles.d/ulv.conf usr/lib/tmpfiles.d/ulvfax.conf \
         usr/share/applications/ulvfax-bxform.desktop usr/share/applications/ulvfax-bxform-sms.desktop \
         usr/share/applications/ulvfax-bxbook.desktop usr/share/dbus-1/services/org.ulv.Bxfaxapi.service \
         etc/xdg/autostart/bxstart.desktop usr/lib/systemd/user/bxstart.service usr/share/doc/ulvfax/copyright; do
    check "contents: $f" sh -c "printf '%s' \"\$1\" | grep -q '\./$f'" x "$list"
done
# The suite's documentation and the administrator's manual pages.
for f in usr/share/doc/ulvfax/README.md usr/share/doc/ulvfax/docs/SETUP.md usr/share/doc/ulvfax/docs/images/print-demo.png \
         usr/share/man/man8/bxsetuphost.8.gz usr/share/man/man8/bxprnsetup.8.gz usr/share/man/man1/ulvreg.1.gz; do
    check "contents: $f" sh -c "printf '%s' \"\$1\" | grep -q '\./$f\$'" x "$list"
done

# No test target in the package: the files that a tree configured with
# tests declares and the package's tree does not (their lists:
# cmake/TargetFiles.cmake) are test programs and plug-ins. None may be in
# the package, nor in the install rules of a tree with tests.
withtests=$(mktemp -d)
tree=$withtests/tree
if cmake -S "$here" -B "$tree" -G Ninja -DULV_BUILD_TESTS=ON \
        -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_SYSCONFDIR=/etc > "$build/tests-configure.log" 2>&1; then
    LC_ALL=C sort -u "$tree/target-files.txt" > "$withtests/all"
    LC_ALL=C sort -u "$build/target-files.txt" > "$withtests/package"
    LC_ALL=C comm -23 "$withtests/all" "$withtests/package" > "$withtests/testonly"
    printf '%s\n' "$list" | awk '{ print $6 }' | sed 's|.*/||' | LC_ALL=C sort -u > "$withtests/contents"
    check "test targets: the tree with tests has some the package's tree lacks" test -s "$withtests/testonly"
    found=$(LC_ALL=C comm -12 "$withtests/testonly" "$withtests/contents" | tr '\n' ' ')
    if [ -z "$found" ]; then echo "ok    contents: no test target"; else echo "FAIL  contents: test targets $found"; fail=1; fi
    found=$(while read -r f; do
                grep -rqF "/$f\"" "$tree" --include=cmake_install.cmake && printf '%s ' "$f"
            done < "$withtests/testonly" || true)
    if [ -z "$found" ]; then
        echo "ok    install rules of a tree with tests: no test target"
    else
        echo "FAIL  install rules of a tree with tests install $found"
        fail=1
    fi
else
    echo "FAIL  configuring a tree with tests (see $build/tests-configure.log)"
    fail=1
fi
rm -rf "$withtests"

if command -v lintian > /dev/null; then
    # Every error left must have an override with its reason.
    if lintian --fail-on error "$deb" > "$build/lintian.txt" 2>&1; then
        echo "ok    lintian: no errors"
    else
        echo "FAIL  lintian (see $build/lintian.txt)"
        grep '^E:' "$build/lintian.txt" || true
        fail=1
    fi
else
    echo "SKIP  lintian is not installed"
fi

if [ "$machine" != yes ]; then
    echo "SKIP  dpkg -i / -r / -P: they change this machine; run with --on-this-machine on a throw-away one (CI)"
    exit "$fail"
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "FAIL  --on-this-machine needs root"
    exit 1
fi

# The road: install, remove and purge, each with CUPS up (running), down
# (stopped) or restarted (stopped and started again) before it. CUPS is
# started by hand and stopped by its pid; policy-rc.d keeps services down
# while packages install (a machine's own policy-rc.d is left as it is).
export DEBIAN_FRONTEND=noninteractive
unset CUPS_SERVER
if lpstat -r 2> /dev/null | grep -q 'scheduler is running'; then
    echo "FAIL  a CUPS scheduler that this script did not start is running: the road stops and starts its own"
    exit 1
fi
work=$(mktemp -d)
policy=/usr/sbin/policy-rc.d
ownpolicy=no
if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' > "$policy"
    chmod 0755 "$policy"
    ownpolicy=yes
fi
cupspid=
cups_up() {
    [ -z "$cupspid" ] || return 0
    cupsd -f &
    cupspid=$!
    i=0
    until lpstat -r 2> /dev/null | grep -q 'scheduler is running'; do
        i=$((i + 1))
        [ "$i" -lt 100 ] || { echo "FAIL  cupsd did not start"; exit 1; }
        sleep 0.1
    done
}
cups_down() {
    [ -n "$cupspid" ] || return 0
    kill "$cupspid" 2> /dev/null || true
    i=0
    while st=$(ps -o stat= -p "$cupspid" 2> /dev/null) && [ "${st#Z}" = "$st" ]; do
        i=$((i + 1))
        [ "$i" -lt 100 ] || { kill -KILL "$cupspid" 2> /dev/null || true; }
        [ "$i" -lt 150 ] || break
        sleep 0.1
    done
    wait "$cupspid" 2> /dev/null || true
    cupspid=
}
cups_state() {
    case "$1" in
    up) cups_up ;;
    down) cups_down ;;
    restarted) cups_down; cups_up ;;
    esac
}
state=/var/lib/ulvfax
cupsfiles=/etc/cups/cups-files.conf
# On one road cups-files.conf names CUPS' temporary folder with a directive
# in lower case, as cupsd takes it too; the machine's own file comes back.
lowertemp=/var/spool/cups/tmp-lower
lower_cups_files() {
    cp -p "$cupsfiles" "$work/cups-files.conf.saved"
    echo "tempdir $lowertemp" >> "$cupsfiles"
    mkdir -p "$lowertemp"
    chown root:lp "$lowertemp"
    chmod 1770 "$lowertemp"
}
restore_cups_files() {
    [ -e "$work/cups-files.conf.saved" ] || return 0
    cp -p "$work/cups-files.conf.saved" "$cupsfiles"
    rm -f "$work/cups-files.conf.saved"
    rm -rf "$lowertemp"
}
setuplog=/var/log/ulvfax-setup.log
prnlog=/var/log/ulvfax-printer_install.ulv_log.txt
hlplog=/var/log/ulvfax-bxsetuphlp.ulv_log.txt
drvlog=/var/log/ulvfax-bxp_drv.txt
rootlogs=/root/.local/share/ulv/log
# What a road leaves when it fails goes before the next one and at the end.
leftovers() {
    if dpkg -s ulvfax > /dev/null 2>&1; then dpkg -P ulvfax > /dev/null 2>&1 || true; fi
    if [ -n "$cupspid" ] && lpstat -v Brevonix 2> /dev/null | grep -q ': bxfax:'; then
        lpadmin -x Brevonix 2> /dev/null || true
    fi
    rm -rf "$prog" "$state" "$setuplog" "$prnlog" "${prnlog%.txt}.bak" "$hlplog" "${hlplog%.txt}.bak" \
        "$drvlog" "${drvlog%.txt}.bak"
}
cleanup() {
    leftovers
    restore_cups_files
    cups_down
    [ "$ownpolicy" = no ] || rm -f "$policy"
    rm -rf "$work"
}
trap cleanup EXIT
apt-get install -y -q cups cups-client > /dev/null

# postinst's set-up steps run once each: a stand-in systemd-tmpfiles (its
# first step) counts its calls.
mkdir "$work/bin"
realtmpfiles=$(command -v systemd-tmpfiles || echo false)
printf '#!/bin/sh\necho "$*" >> %s/tmpfiles-calls\nexec %s "$@"\n' "$work" "$realtmpfiles" > "$work/bin/systemd-tmpfiles"
chmod 0755 "$work/bin/systemd-tmpfiles"

install_step() {  # install_step CUPS
    cups_state "$1"
    hadrootlogs=no
    [ ! -e "$rootlogs" ] || hadrootlogs=yes
    : > "$work/tmpfiles-calls"
    check "$road: dpkg -i with dependencies" sh -c "PATH='$work/bin':\$PATH; export PATH
        { dpkg -i '$deb' || apt-get install -y -q -f; } > '$work/out' 2>&1"
    check "$road: installed: dpkg says so" sh -c "dpkg -s ulvfax | grep -q 'Status: install ok installed'"
    check "$road: installed: postinst ran its steps once" test "$(wc -l < "$work/tmpfiles-calls")" -eq 1
    check "$road: installed: bxform on PATH" sh -c "command -v bxform"
    check "$road: installed: bxsetuphost runs" "$prog/bxsetuphost" checkadminprivs
    check "$road: installed: user unit enabled" sh -c "systemctl --global is-enabled bxstart.service | grep -q enabled"
    check "$road: installed: ClientName" sh -c "'$prog/ulvreg' query 'HKLM\\SOFTWARE\\Ulv FAX & VOICE\\Brevonix\\Configuration Mappings\\bxprog.ini\\General' /v ClientName"
    check "$road: installed: language" sh -c "'$prog/ulvreg' query 'HKLM\\SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client\\Config' /v language | grep -q english"
    check "$road: installed: spool folder" sh -c "test -d /var/spool/ulv/print && test \"\$(stat -c %U:%a /var/spool/ulv/print)\" = root:755"
    check "$road: installed: lock folders of lp and nobody" sh -c "test \"\$(stat -c %U:%a /run/ulv/locks.7 /run/ulv/locks.65534 | tr '\n' ' ')\" = 'lp:700 nobody:700 '"
    if [ "$1" = down ]; then
        check "$road: installed: the notice names dpkg-reconfigure" grep -q "run 'dpkg-reconfigure ulvfax'" "$work/out"
        check "$road: installed: no printer counted" test ! -e "$state/printer-counted"
    else
        check "$road: installed: printer Brevonix in CUPS" sh -c "lpstat -v Brevonix | grep -q ': bxfax:'"
        check "$road: installed: printer counted" test -e "$state/printer-counted"
    fi
}

remove_step() {  # remove_step CUPS PRINTER-INSTALLED
    cups_state "$1"
    check "$road: dpkg -r" sh -c "dpkg -r ulvfax > '$work/out' 2>&1"
    check "$road: removed: no filter or backend left in CUPS" sh -c "! ls /usr/lib/cups/filter/rastertobxk /usr/lib/cups/backend/bxfax"
    check "$road: removed: program folder gone" test ! -e "$prog"
    check "$road: removed: configuration kept" test -d /etc/ulv
    if [ "$1" = down ] && [ "$2" = yes ]; then
        check "$road: removed: says the printer could not be removed" grep -q "printer Brevonix could not be removed" "$work/out"
        check "$road: removed: remembers the printer left in CUPS" test -e "$state/printer-left"
    else
        [ "$1" = down ] || check "$road: removed: printer gone" sh -c "! lpstat -v Brevonix"
        check "$road: removed: nothing of the printer to remember" test ! -e "$state/printer-left" -a ! -e "$state/printer-counted"
    fi
}

purge_step() {  # purge_step CUPS PRINTER-LEFT HOLD-RUNTIME LOWER-CASE-TEMPDIR
    ct=/var/spool/cups/tmp
    if [ "$4" = yes ]; then
        lower_cups_files
        ct=$lowertemp
    fi
    cups_state "$1"
    # What the printer's filter leaves in CUPS' temporary folder (its log
    # and its runtime folder, made as lp), and on one road a process that
    # still works in /run/ulv.
    mkdir -p "$ct/.local/share/ulv/log" "$ct/.cache/ulv/run-$(hostname)" "$ct/ulv-$(id -u lp)" /run/ulv
    : > "$ct/.local/share/ulv/log/bxp_drv.ulv_log.txt"
    chown -R lp "$ct/.local" "$ct/.cache" "$ct/ulv-$(id -u lp)"
    holder=
    if [ "$3" = yes ]; then
        (cd /run/ulv && exec sleep 60) &
        holder=$!
    fi
    check "$road: dpkg -P" sh -c "dpkg -P ulvfax > '$work/out' 2>&1"
    # The purge runs once, under debconf's frontend as well: each of its
    # words once.
    check "$road: purged: each word said once" sh -c "! grep '^ulvfax:' '$work/out' | sort | uniq -d | grep -q ."
    check "$road: purged: /etc/ulv gone" test ! -e /etc/ulv
    check "$road: purged: spool gone" test ! -e /var/spool/ulv
    check "$road: purged: the filter's folders in CUPS' temporary folder gone" \
        test ! -e "$ct/.local" -a ! -e "$ct/.cache" -a ! -e "$ct/ulv-$(id -u lp)"
    check "$road: purged: /run/ulv-mailslots gone" test ! -e /run/ulv-mailslots
    if [ -n "$holder" ]; then
        check "$road: purged: /run/ulv kept while a process works in it" test -d /run/ulv
        check "$road: purged: says what it kept" grep -q "kept, in use by a running process: /run/ulv" "$work/out"
        kill "$holder" 2> /dev/null || true
        wait "$holder" 2> /dev/null || true
        rm -rf /run/ulv
    else
        check "$road: purged: /run/ulv gone" test ! -e /run/ulv
    fi
    if [ "$1" = down ] && [ "$2" = yes ]; then
        check "$road: purged: tells the one command" grep -q "delete it with 'lpadmin -x Brevonix'" "$work/out"
        check "$road: purged: keeps the marker and the logs" test -e "$state/printer-left" -a -e "$setuplog" -a -e "$prnlog"
        cups_up
        check "$road: CUPS back: the printer left is listed" lpstat -v Brevonix
        check "$road: CUPS back: the told command deletes it" lpadmin -x Brevonix
        check "$road: CUPS back: printer gone" sh -c "! lpstat -v Brevonix"
        # what the administrator deletes then
        rm -rf "$state" "$setuplog" "$prnlog" "${prnlog%.txt}.bak" "$hlplog" "${hlplog%.txt}.bak" \
            "$drvlog" "${drvlog%.txt}.bak"
    else
        [ "$1" = down ] || check "$road: purged: printer gone" sh -c "! lpstat -v Brevonix"
        check "$road: purged: set-up state and logs gone" \
            test ! -e "$state" -a ! -e "$setuplog" -a ! -e "$prnlog" -a ! -e "$hlplog" -a ! -e "$drvlog"
    fi
    # The helpers log beside the package's other logs, never under root's home.
    [ "$hadrootlogs" = yes ] || check "$road: purged: no log folder left under root's home" test ! -e "$rootlogs"
    [ "$4" = no ] || restore_cups_files
}

# install remove purge
for road in up/up/up up/down/down up/down/restarted down/restarted/restarted up/restarted/up; do
    inst=${road%%/*}
    rest=${road#*/}
    rem=${rest%/*}
    pur=${rest#*/}
    printer=yes
    [ "$inst" != down ] || printer=no
    left=no
    [ "$printer" = no ] || [ "$rem" != down ] || left=yes
    install_step "$inst"
    remove_step "$rem" "$printer"
    hold=no
    [ "$road" != up/restarted/up ] || hold=yes
    lower=no
    [ "$road" != up/down/restarted ] || lower=yes
    purge_step "$pur" "$left" "$hold" "$lower"
    leftovers
done
exit "$fail"

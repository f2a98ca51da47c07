#!/bin/sh
# Tests the Debian package: its control data and contents, lintian, and on
# a throw-away machine (CI, as root: --on-this-machine) the whole road:
# dpkg -i with its dependencies, the printer in a CUPS started by hand,
# programs, desktop entries and the user unit, then dpkg -r and dpkg -P.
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
         bxbook bxfaxapi; do
    check "contents: program folder has $f" sh -c "printf '%s' \"\$1\" | grep -q '/ulv/$f\$'" x "$list"
done
for f in usr/bin/bxform usr/lib/tmpfiles.d/ulv.conf usr/lib/tmpfiles.d/ulvfax.conf \
         usr/share/applications/ulvfax-bxform.desktop usr/share/applications/ulvfax-bxform-sms.desktop \
         usr/share/applications/ulvfax-bxbook.desktop usr/share/dbus-1/services/org.ulv.Bxfaxapi.service \
         etc/xdg/autostart/bxstart.desktop usr/lib/systemd/user/bxstart.service usr/share/doc/ulvfax/copyright; do
    check "contents: $f" sh -c "printf '%s' \"\$1\" | grep -q '\./$f'" x "$list"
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

# CUPS, started by hand (policy-rc.d keeps services down while packages
# install; cupsd is stopped again by its pid).
export DEBIAN_FRONTEND=noninteractive
printf '#!/bin/sh\nexit 101\n' > /usr/sbin/policy-rc.d
chmod 0755 /usr/sbin/policy-rc.d
trap 'rm -f /usr/sbin/policy-rc.d; [ -n "${cupspid:-}" ] && kill "$cupspid" 2>/dev/null || true' EXIT
apt-get install -y -q cups cups-client > /dev/null
cupsd -f &
cupspid=$!
i=0
until lpstat -r 2> /dev/null | grep -q 'scheduler is running'; do
    i=$((i + 1))
    [ "$i" -lt 100 ] || { echo "FAIL  cupsd did not start"; exit 1; }
    sleep 0.1
done

check "dpkg -i with dependencies" sh -c "dpkg -i '$deb' || apt-get install -y -q -f"
check "installed: dpkg says so" sh -c "dpkg -s ulvfax | grep -q 'Status: install ok installed'"
check "installed: printer Brevonix in CUPS" sh -c "lpstat -v Brevonix"
check "installed: bxform on PATH" sh -c "command -v bxform"
check "installed: bxsetuphost runs" "$prog/bxsetuphost" checkadminprivs
check "installed: user unit enabled" sh -c "systemctl --global is-enabled bxstart.service | grep -q enabled"
check "installed: ClientName" sh -c "'$prog/ulvreg' query 'HKLM\\SOFTWARE\\Ulv FAX & VOICE\\Brevonix\\Configuration Mappings\\bxprog.ini\\General' /v ClientName"
check "installed: language" sh -c "'$prog/ulvreg' query 'HKLM\\SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client\\Config' /v language | grep -q english"
check "installed: spool folder" sh -c "test -d /var/spool/ulv/print && test \"\$(stat -c %U:%a /var/spool/ulv/print)\" = root:755"
check "dpkg -r" dpkg -r ulvfax
check "removed: printer gone" sh -c "! lpstat -v Brevonix"
check "removed: no filter or backend left in CUPS" sh -c "! ls /usr/lib/cups/filter/rastertobxk /usr/lib/cups/backend/bxfax"
check "removed: configuration kept" test -d /etc/ulv
check "dpkg -P" dpkg -P ulvfax
check "purged: /etc/ulv gone" test ! -e /etc/ulv
check "purged: spool gone" test ! -e /var/spool/ulv
exit "$fail"

#!/bin/sh
# Installs every Debian package that the build and the tests need. Idempotent:
# packages already present are left alone. Run as root or through sudo.
set -eu

PACKAGES="
  build-essential
  cmake
  ninja-build
  lld
  pkg-config
  git
  clang
  libclang-rt-14-dev
  googletest
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libsqlite3-dev
  sqlite3
  libssl-dev
  openssl
  python3
  libsystemd-dev
  qt6-base-dev
  libfontconfig-dev
  libfreetype-dev
  fonts-liberation2
  fonts-dejavu-core
  libcurl4-openssl-dev
  python3-aiosmtpd
  libxml2-utils
  libgmime-3.0-dev
  libtiff-dev
  libjpeg-dev
  libtiff-tools
  sfftobmp
  ghostscript
  poppler-utils
  netpbm
  imagemagick
  libpango1.0-dev
  libcairo2-dev
  gsoap
  libgsoap-dev
  libldap-dev
  slapd
  nlohmann-json3-dev
  python3-vobject
  python3-pil
  cups
  libcups2-dev
  libcupsimage2-dev
  xvfb
  xauth
  xdotool
  x11-utils
  openbox
  libxcb1-dev
  bc
  dbus
  python3-dbus
  python3-gi
  libglib2.0-bin
  libacl1-dev
  acl
  samba-common-bin
  lintian
  debconf
"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  # While another apt or dpkg run holds a package lock, wait for it (up to
  # 10 minutes) rather than fail: apt waits for dpkg's lock by itself; the
  # package lists' lock of an update is tried again every 10 s.
  lock="-o DPkg::Lock::Timeout=600"
  tries=0
  # shellcheck disable=SC2086
  until out="$($SUDO apt-get $lock update -q 2>&1)"; do
    tries=$((tries + 1))
    if [ "$tries" -ge 60 ] || ! printf '%s' "$out" | grep -q "Could not get lock"; then
      printf '%s\n' "$out" >&2
      exit 1
    fi
    echo "waiting for another package run to end"
    sleep 10
  done
  printf '%s\n' "$out"
  # shellcheck disable=SC2086
  $SUDO apt-get $lock install -y -q --no-install-recommends $missing
fi
echo "dependencies: all installed"

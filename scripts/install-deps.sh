#!/bin/sh
# Installs every Debian package that the build and the tests need. Idempotent:
# packages already present are left alone. Run as root or through sudo.
set -eu

PACKAGES="
  build-essential
  cmake
  ninja-build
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
  fonts-liberation2
  fonts-dejavu-core
  libboost-regex-dev
  libcurl4-openssl-dev
  python3-aiosmtpd
  libxml2-utils
  libgmime-3.0-dev
  libtiff-dev
  libjpeg-dev
  libtiff-tools
  sfftobmp
  ghostscript
  netpbm
  imagemagick
  libpango1.0-dev
  libcairo2-dev
  gsoap
  libgsoap-dev
  libldap-dev
  nlohmann-json3-dev
  python3-vobject
  cups
  libcups2-dev
  libcupsimage2-dev
  xvfb
  bc
  dbus
  python3-dbus
  python3-gi
  libglib2.0-bin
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
  $SUDO apt-get update -q
  # shellcheck disable=SC2086
  $SUDO apt-get install -y -q --no-install-recommends $missing
fi
echo "dependencies: all installed"

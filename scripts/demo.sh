#!/bin/sh
# Builds the programs it runs and shows what exists, in a throw-away sandbox:
# nothing on the real machine is touched. Set ULV_DEMO_KEEP=1 to keep the
# sandbox. scripts/test.sh builds the rest of the suite.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# The registry tool, the version reporter, and the sender with the SMTP
# gateway, the form's texts and the contact source the gateway binds.
./scripts/build.sh ulvreg ulv_ver bxformsend bxsmtpgw bxformres_res bxaddrbk >/dev/null
bin="$(pwd)/build/bin"

box="$(mktemp -d "${TMPDIR:-/tmp}/ulvdemo-XXXXXX")"
[ "${ULV_DEMO_KEEP:-0}" = 1 ] || trap 'rm -rf "$box"' EXIT
mkdir -p "$box/root" "$box/home" "$box/run"
chmod 700 "$box/run"
export ULV_ROOT="$box/root" HOME="$box/home" XDG_CONFIG_HOME="$box/home/.config" \
       XDG_DATA_HOME="$box/home/.local/share" XDG_RUNTIME_DIR="$box/run"

printf "%s\n" "== sandbox: $box"
printf "%s\n" "== programs and modules in the program folder ($bin):"
ls "$bin"
echo
key='HKEY_LOCAL_MACHINE\SOFTWARE\Ulv FAX & VOICE\Brevonix Client\Config'
printf "%s\n" "== ulvreg add \"$key\" /v language /d 1033"
"$bin/ulvreg" add "$key" /v language /d 1033 /f
printf "%s\n" '== ulvreg query (other case) "hklm\software\ulv fax & voice\brevonix client\config"'
"$bin/ulvreg" query 'hklm\software\ulv fax & voice\brevonix client\config'
printf "%s\n" "== ulvreg export"
"$bin/ulvreg" export 'HKLM\SOFTWARE\Ulv FAX & VOICE' "$box/export.reg" /y
iconv -f UTF-16LE -t UTF-8 "$box/export.reg" | sed 's/^\xEF\xBB\xBF//'
echo
printf "%s\n" '== ulv_ver (version reporter; printed report without a display)'
"$bin/ulvreg" add 'HKLM\SOFTWARE\Ulv FAX & VOICE\Brevonix Client' /v ProductName /d "Brevonix Client" /f >/dev/null
for v in MajorVer:16 MinorVer:0 ServicePack:0 Build:120; do
  "$bin/ulvreg" add 'HKLM\SOFTWARE\Ulv FAX & VOICE\Brevonix Client' /v "${v%%:*}" /t REG_DWORD /d "${v#*:}" /f >/dev/null
done
env -u DISPLAY -u WAYLAND_DISPLAY "$bin/ulv_ver"
echo
printf "%s\n" '== a fax sent end to end: form core -> bxsmtpgw -> SMTP server on loopback'
./scripts/demo-send.sh

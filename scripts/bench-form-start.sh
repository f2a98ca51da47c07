#!/bin/sh
# Start-up time of the message form, run by hand on a built tree: from the
# moment the process is started to the end of the window's first paint,
# under the offscreen platform, with the SMTP gateway bound in a throw-away
# sandbox. Runs the fax form and the SMS form RUNS times each (default 20),
# in turn with an empty Qt main window measured the same way (the floor of
# any Qt program), and prints the median, the fastest and the slowest and
# the ratio of the medians. Target: 300 ms, within 1.25 x the empty window.
#   scripts/bench-form-start.sh [<program folder>]   (default build/bin)
set -eu
. "$(dirname "$0")/bench-firstpaint.sh"
bench_setup bxform_firstpaint "build the tree with its tests first (bxform_firstpaint)" "$@"
cfg='HKLM\SOFTWARE\Ulv FAX & VOICE\Brevonix Client\Config'; net='HKCU\SOFTWARE\Ulv FAX & VOICE\Intranet'
"$bin/ulvreg" add "$cfg" /v language /d english /f >/dev/null
"$bin/ulvreg" add "$cfg" /v InstallMode /t REG_DWORD /d 2 /f >/dev/null
"$bin/ulvreg" add "$net" /v smtp /d 127.0.0.1 /f >/dev/null
"$bin/ulvreg" add "$net" /v sender /d bench@office.example /f >/dev/null
"$bin/ulvreg" add 'HKCU\SOFTWARE\Ulv FAX & VOICE\bxform Options\CPHistory' /v CPEnabled /t REG_DWORD /d 0 /f >/dev/null
printf '[Options]\r\nClientGateway=%s\r\n' "$bin/bxsmtpgw.cgw" > "$ULV_ROOT/etc/ulv/bxclient.ini"

bench_firstpaint "$bin/bxform_firstpaint" "$runs" "fax form" "" "SMS form" -sms

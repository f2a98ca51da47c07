#!/bin/sh
# Screenshots of the fax viewer under Xvfb for docs/images: the main frame on
# a blank page, a received fax, and the same fax with annotations.
#   scripts/viewer-screenshots.sh [PROGRAM_FOLDER]
# PROGRAM_FOLDER is the build's program folder (default build/bin); the
# annotated copy is written by viewer_annotatefax from the tests folder
# beside it. Writes docs/images/viewer-main.png, viewer-fax.png and
# viewer-annotation.png. Each shot is its own viewer start, so the shots do
# not depend on the window's menus, bars or shortcuts.
set -eu
cd "$(dirname "$0")/.."
src="$(pwd)"
bin="$(cd "${1:-build/bin}" && pwd)"
# Everything below runs inside a private X server.
if [ -z "${ULV_SHOTS_INNER:-}" ]; then
  ULV_SHOTS_INNER=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$bin"
fi
annotate="$bin/../tests/viewer_annotatefax"
for f in "$bin/viewer" "$bin/ulvreg" "$bin/viewerres.res" "$annotate"; do
  [ -e "$f" ] || { echo "missing $f: build the viewer, ulvreg and the tests first" >&2; exit 1; }
done
command -v convert >/dev/null && command -v import >/dev/null || { echo "needs ImageMagick" >&2; exit 1; }

box="$(mktemp -d "${TMPDIR:-/tmp}/ulvshots-XXXXXX")"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$box"
}
trap cleanup EXIT
mkdir -p "$box/root/etc/ulv" "$box/home" "$box/run" "$box/files"; chmod 700 "$box/run"
export ULV_ROOT="$box/root" HOME="$box/home" XDG_CONFIG_HOME="$box/home/.config" \
       XDG_DATA_HOME="$box/home/.local/share" XDG_RUNTIME_DIR="$box/run"
unset ULV_VIEWER_PRINTER QT_QPA_PLATFORM || true
reg() { "$bin/ulvreg" add "$@" /f >/dev/null; }
reg 'HKLM\SOFTWARE\Ulv FAX & VOICE\Brevonix Client\Config' /v language /d english
# The whole screen, not maximised (Xvfb has no window manager to maximise it).
pos='HKCU\Software\Ulv\Brevonix Viewer\MAINWNDPOS'
for v in bMax:0 lNorm:0 tNorm:0 rNorm:1024 bNorm:768; do
  reg "$pos" /v "${v%%:*}" /t REG_DWORD /d "${v#*:}"
done

# The documents: a blank fine page and a one-page fax with text, both
# Group 4 at 204 x 196 dpi, and the fax's annotation file.
convert -size 1728x2200 xc:white -monochrome -compress Group4 -density 204x196 -units PixelsPerInch \
  "$box/files/Untitled.tif"
convert -size 1728x2200 xc:white -font DejaVu-Sans -fill black \
  -pointsize 64 -draw "text 150,250 'ACME Ltd.'" \
  -pointsize 40 -draw "text 150,340 'Fax message'" \
  -pointsize 34 -draw "text 150,480 'To: Board office'" -draw "text 900,480 'From: Ann Lee'" \
  -draw "text 150,550 'Pages: 1'" -draw "text 900,550 'Date: 16 December 2026'" \
  -draw "line 150,600 1578,600" \
  -pointsize 32 -draw "text 150,760 'Please find below the quarterly figures for the board.'" \
  -draw "text 150,830 'Revenue rose by 4 % against the same quarter last year.'" \
  -draw "text 150,900 'The detailed tables follow by mail.'" \
  -draw "text 150,1040 'Kind regards,'" -draw "text 150,1110 'Ann Lee'" \
  -monochrome -compress Group4 -density 204x196 -units PixelsPerInch "$box/files/Quarterly figures.tif"
"$annotate" "$box/files/Quarterly figures.tif" "$box/files/Quarterly figures.ano"

# Waits for the viewer's window endpoint (at most 20 s).
waitwindow() {
  i=0
  until ls "$XDG_RUNTIME_DIR/ulv/windows" 2>/dev/null | grep -qi '^BREVONIXVIEWER\.'; do
    i=$((i+1)); [ $i -le 200 ] || { echo "the viewer's window did not come" >&2; exit 1; }
    kill -0 "$pid" 2>/dev/null || { echo "the viewer ended early" >&2; exit 1; }
    sleep 0.1
  done
}

shot() { # document output
  "$bin/viewer" "$1" &
  pid=$!
  waitwindow
  # Let it paint: an empty screen (one colour) is taken again, up to 20 s.
  i=0
  while :; do
    sleep 1
    import -window root "$2"
    [ "$(convert "$2" -format %k info:)" -gt 1 ] && break
    i=$((i+1)); [ $i -lt 20 ] || { echo "the viewer painted nothing" >&2; exit 1; }
  done
  sleep 1
  import -window root "$2"
  kill "$pid"; wait "$pid" 2>/dev/null || true
  pid=""
  rm -rf "$XDG_RUNTIME_DIR/ulv/windows"
}

out="$src/docs/images"
mkdir -p "$out"
shot "$box/files/Untitled.tif" "$out/viewer-main.png"
shot "$box/files/Quarterly figures.tif" "$out/viewer-fax.png"
shot "$box/files/Quarterly figures.ano" "$out/viewer-annotation.png"
echo "written: docs/images/viewer-main.png docs/images/viewer-fax.png docs/images/viewer-annotation.png"

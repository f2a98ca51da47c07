#!/bin/sh
# Screenshots of bxannotview under Xvfb for docs/images: a fax page with a few
# annotations (rectangle, highlight, circle, arrow, note), and the page with
# a stamp and a template field placed on it. Run by hand with the program
# folder of a built tree (default build/bin); writes
# docs/images/annotview-annotations.png and docs/images/annotview-stamp.png.
set -eu
cd "$(dirname "$0")/.."
# Everything below runs inside a private X server.
if [ -z "${ULV_SHOTS_INNER:-}" ]; then
  ULV_SHOTS_INNER=1 exec xvfb-run -a -s "-screen 0 800x600x24" "$0" "$@"
fi
src="$(pwd)"
bin="$(cd "${1:-build/bin}" && pwd)"
[ -x "$bin/bxannotview" ] && [ -x "$bin/bxannotate" ] || { echo "no bxannotview and bxannotate in $bin"; exit 1; }
box="$(mktemp -d "${TMPDIR:-/tmp}/ulvshots-XXXXXX")"
trap 'rm -rf "$box"' EXIT
mkdir -p "$box/home" "$box/run"; chmod 700 "$box/run"
export HOME="$box/home" XDG_CONFIG_HOME="$box/home/.config" XDG_DATA_HOME="$box/home/.local/share" \
       XDG_RUNTIME_DIR="$box/run" QT_QPA_PLATFORM=xcb

# A fine fax page with a letter head and a few lines of text.
font=DejaVu-Sans
convert -size 1728x2200 xc:white -fill black -font "$font" \
  -pointsize 64 -annotate +140+220 'Acme Ltd.' \
  -pointsize 36 -annotate +140+300 '12 Harbour Road, Bristol' \
  -pointsize 40 -annotate +140+480 'To: Board office' \
  -annotate +140+550 'Re: Quarterly figures' \
  -pointsize 36 -annotate +140+700 'Please find the figures for the third quarter below.' \
  -annotate +140+770 'Sales rose by 12 %% against the same quarter last year,' \
  -annotate +140+840 'costs by 4 %%. The full report follows by post.' \
  -annotate +140+1000 'Kind regards,' -annotate +140+1070 'Ann Lee' \
  -monochrome -density 204x196 -units PixelsPerInch -compress Fax "$box/letter.tif"
# The stamp's picture.
convert -size 420x140 xc:white -fill none -stroke '#c00000' -strokewidth 8 -draw 'rectangle 6,6 413,133' \
  -stroke none -fill '#c00000' -font "$font" -pointsize 72 -gravity center -annotate +0+0 'APPROVED' \
  "$box/approved.png"

# Waits for the program's window endpoint.
waitwindow() {
  i=0
  while ! ls "$XDG_RUNTIME_DIR/ulv/windows" 2>/dev/null | grep -qi '^bxannotview\.'; do
    i=$((i+1)); [ $i -le 100 ] || { echo "no window" >&2; exit 1; }; sleep 0.1
  done
}

shot() { # objects-file output
  cp "$box/letter.tif" "$box/page.tif"
  "$bin/bxannotate" save "$box/page.tif" "$box/page.ANO" --objects "$1" >/dev/null
  "$bin/bxannotview" "$box/page.tif" &
  pid=$!
  waitwindow
  sleep 1
  import -window root -crop 760x560+0+0 +repage "$2"
  kill "$pid"; wait "$pid" 2>/dev/null || true
  rm -f "$box/page.ANO" "$XDG_RUNTIME_DIR"/ulv/windows/*
}

cat > "$box/annotations.txt" <<EOF
rect 120 150 900 330 colour=#0000ff width=4 filled=0
highlight 130 520 760 570 colour=#ffff00 fill=#ffff00
circle 960 730 1240 800 colour=#ff0000 width=4
arrow 1500 520 1250 755 colour=#ff0000 width=4
note 1080 160 1600 400 text="Check the\ncost figures"
EOF
shot "$box/annotations.txt" "$src/docs/images/annotview-annotations.png"

cat > "$box/stamp.txt" <<EOF
stamp 1060 960 1480 1100 ref=$box/approved.png
field 700 440 1300 490 text="Fax: 0123 456 789" number=2 kind=3
EOF
shot "$box/stamp.txt" "$src/docs/images/annotview-stamp.png"
echo "written: docs/images/annotview-annotations.png docs/images/annotview-stamp.png"

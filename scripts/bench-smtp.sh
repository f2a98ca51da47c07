#!/bin/sh
# Load figures of the SMTP gateway, run by hand on a built tree:
#  1. one fax with three 10 MB attachments: peak memory of the sending
#     process (/usr/bin/time -v, "Maximum resident set size");
#  2. 50 faxes in a row from one process: temporary files and open
#     descriptors left behind;
#  3. a one-page and a 10-page fax (Group 4 TIFF) sent by bxformsend, each
#     beside the same mail sent by Python's email + smtplib, both as whole
#     processes against the same loopback server: median wall time of
#     ULV_BENCH_RUNS runs each (default 15) and the ratio; then the mean
#     time of such a send within one process (smtp_load, 20 in a row),
#     beside the same Python code run 20 times in one interpreter.
set -eu
cd "$(dirname "$0")/.."
src="$(pwd)"; bin="$src/build/bin"
box="$(mktemp -d "${TMPDIR:-/tmp}/ulvbench-XXXXXX")"
peer=""
trap '[ -n "$peer" ] && kill "$peer" 2>/dev/null; rm -rf "$box"' EXIT
mkdir -p "$box/root/etc/ulv" "$box/home" "$box/run" "$box/server"; chmod 700 "$box/run"
export ULV_ROOT="$box/root" HOME="$box/home" XDG_CONFIG_HOME="$box/home/.config" \
       XDG_DATA_HOME="$box/home/.local/share" XDG_RUNTIME_DIR="$box/run"
/usr/bin/python3 "$src/gateways/smtp/tests/smtppeer.py" --dir "$box/server" --portfile "$box/port" --lifetime 600 &
peer=$!
i=0; while [ ! -f "$box/port" ]; do i=$((i+1)); [ $i -le 100 ] || exit 1; sleep 0.1; done
cfg='HKLM\SOFTWARE\Ulv FAX & VOICE\Brevonix Client\Config'; net='HKCU\SOFTWARE\Ulv FAX & VOICE\Intranet'
"$bin/ulvreg" add "$cfg" /v InstallMode /t REG_DWORD /d 2 /f >/dev/null
"$bin/ulvreg" add "$cfg" /v DomainFax /d fax.example /f >/dev/null
"$bin/ulvreg" add "$net" /v smtp /d 127.0.0.1 /f >/dev/null
"$bin/ulvreg" add "$net" /v smtpport /t REG_DWORD /d "$(cat "$box/port")" /f >/dev/null
"$bin/ulvreg" add "$net" /v sender /d bench@office.example /f >/dev/null
printf '[Options]\r\nClientGateway=%s\r\n' "$bin/bxsmtpgw.cgw" > "$ULV_ROOT/etc/ulv/bxclient.ini"
for n in 1 2 3; do head -c 10485760 /dev/urandom > "$box/a$n.bin"; done

echo "== one fax, three 10 MB attachments"
/usr/bin/time -v "$bin/bxformsend" -to 0123 -subject big -body text \
  -attach "$box/a1.bin" -attach "$box/a2.bin" -attach "$box/a3.bin" 2> "$box/time.txt"
grep -E "Maximum resident set size|Elapsed" "$box/time.txt"
ls -l "$box/server/1.eml" | awk '{print "mail received:", $5, "bytes"}'

echo "== 50 faxes in a row from one process"
"$src/build/tests/smtp_load" "$bin/bxsmtpgw.cgw" 50 "$box/a1.bin"
echo "temporary folder after the run: $(ls -A "$XDG_RUNTIME_DIR/ulv/tmp" | wc -l) entries"
echo "mails received: $(ls "$box/server" | grep -c '\.eml$')"

echo "== one-page and 10-page fax: bxformsend beside Python's email + smtplib"
/usr/bin/python3 - "$box" <<'PY'
import random, sys
from PIL import Image, ImageDraw
box = sys.argv[1]
random.seed(7)
def page():
    # A fine-mode page of text lines: runs of dark "words" on white.
    im = Image.new("1", (1728, 2292), 1)
    d = ImageDraw.Draw(im)
    for y in range(160, 2100, 44):
        x = 140
        while x < 1560:
            w = random.randint(20, 140)
            d.rectangle([x, y, min(x + w, 1590), y + 26], fill=0)
            x += w + random.randint(14, 30)
    return im
for n in (1, 10):
    pages = [page() for _ in range(n)]
    pages[0].save(f"{box}/fax{n}.tif", compression="group4", save_all=True, append_images=pages[1:],
                  dpi=(204, 196))
PY
cat > "$box/pysend.py" <<'PY'
import smtplib, sys
from email.message import EmailMessage
port, path = int(sys.argv[1]), sys.argv[2]
m = EmailMessage()
m["From"] = "bench@office.example"
m["To"] = "0123@fax.example"
m["Subject"] = "fax"
m.set_content("text")
with open(path, "rb") as f:
    m.add_attachment(f.read(), maintype="image", subtype="tiff", filename=path.rsplit("/", 1)[-1])
with smtplib.SMTP("127.0.0.1", port, timeout=60) as s:
    s.send_message(m)
PY
/usr/bin/python3 - "$box" "$bin" "$(cat "$box/port")" "${ULV_BENCH_RUNS:-15}" <<'PY'
import os, statistics, subprocess, sys, time
box, bin, port, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
def median_ms(cmd):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)
for n in (1, 10):
    tif = f"{box}/fax{n}.tif"
    gw = median_ms([f"{bin}/bxformsend", "-to", "0123", "-subject", "fax", "-body", "text", "-attach", tif])
    py = median_ms(["/usr/bin/python3", f"{box}/pysend.py", port, tif])
    print(f"{n:2d} page(s), {os.path.getsize(tif)} bytes: bxformsend {gw:.1f} ms, "
          f"Python email+smtplib {py:.1f} ms, ratio {gw / py:.2f} (median of {runs})")
PY
for n in 1 10; do
  printf "%2d page(s), in one process: gateway " "$n"
  "$src/build/tests/smtp_load" "$bin/bxsmtpgw.cgw" 20 "$box/fax$n.tif" | sed 's/.*mean time of a send after the first: //' | tr -d '\n'
  /usr/bin/python3 - "$box/pysend.py" "$(cat "$box/port")" "$box/fax$n.tif" <<'PY'
import runpy, sys, time
script, port, tif = sys.argv[1:]
sys.argv = [script, port, tif]
runpy.run_path(script)  # the first send loads what stays
start = time.perf_counter()
for _ in range(19):
    runpy.run_path(script)
print(f", Python email+smtplib {(time.perf_counter() - start) * 1000 / 19:.1f} ms (means of 19 after the first)")
PY
done
echo "mails received: $(ls "$box/server" | grep -c '\.eml$')"

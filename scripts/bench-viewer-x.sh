#!/bin/sh
# The viewer's speed on an X server as the user sees it, run by hand on a
# built tree (benchmarks on): under a private Xvfb (1024 x 768), the time
# from starting a program to the first page on the screen, and the page
# turns (PgDown) over a 30-page fine fax fitted to the width, both read from the X
# server's own frame (MIT-SHM grabs of the root window every few ms; the
# keys go in through XTEST), never from inside the program.
#   scripts/bench-viewer-x.sh [<program folder>]   (default build/bin)
# Side by side in each round (RUNS rounds, default 3), first on two cores
# (the programs run under taskset -c 0,1: a small machine; the X server and
# this watch are not held to them) and then on all: an empty Qt main window
# over the screen in a plain Qt program (qt_plainwindow --empty, linked to
# nothing of the suite: the floor of any Qt program), the same window inside
# the viewer's helper (viewer_firstpaint --empty, the viewer's libraries
# loaded) and the viewer with the fax and its page turns to page 30. A start ends
# with the screen's last change before it stays still for 1.5 s, a page turn
# with the last change before 0.5 s of stillness. Targets, on two cores and
# on all: the viewer's first page within 1.5 x the plain program's, the
# median page turn 25 ms or less (the p90 is shown beside it).
set -eu
if [ -z "${ULV_BENCH_X_INNER:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "needs xvfb-run (xvfb)" >&2; exit 1; }
  ULV_BENCH_X_INNER=1 exec xvfb-run -a -s "-screen 0 1024x768x24 +extension MIT-SHM" "$0" "$@"
fi
RUNS="${RUNS:-3}"
. "$(dirname "$0")/bench-firstpaint.sh"
bench_setup viewer_firstpaint "build viewer_firstpaint first (-DULV_BUILD_BENCHMARKS=ON)" "$@"
[ -x "$bin/qt_plainwindow" ] || { echo "build qt_plainwindow first (-DULV_BUILD_BENCHMARKS=ON)" >&2; exit 1; }
unset QT_QPA_PLATFORM ULV_VIEWER_PRINTER
[ -x "$bin/viewer" ] && [ -x "$bin/ulvreg" ] || { echo "build the viewer and ulvreg first" >&2; exit 1; }
command -v gs >/dev/null || { echo "needs ghostscript" >&2; exit 1; }
command -v taskset >/dev/null || { echo "needs taskset (util-linux)" >&2; exit 1; }
taskset -c 0,1 true 2>/dev/null || { echo "needs cores 0 and 1 (taskset -c 0,1)" >&2; exit 1; }
reg() { "$bin/ulvreg" add "$@" /f >/dev/null; }
reg 'HKLM\SOFTWARE\Ulv FAX & VOICE\Brevonix Client\Config' /v language /d english
reg 'HKCU\Software\Ulv\Brevonix Viewer\Startup' /v "Scale Factor" /t REG_DWORD /d 4294967293  # the page fitted to the width (the default)

# The fax: 30 fine pages (1728 x 2200, 204 x 196 dpi, Group 4), each with
# its number and 57 lines of text placed a little differently.
cat > "$box/pages.ps" <<'PS'
%!PS
1 1 30 {
  /n exch def
  /dx n 7 mod 40 mul def
  /dy n 5 mod 60 mul def
  /Helvetica-Bold findfont 96 scalefont setfont
  200 dx add 600 dy add moveto n 10 string cvs show
  /Helvetica findfont 11 scalefont setfont
  4 1 60 { 12 mul dy sub 40 dx add exch moveto (The quick brown fox jumps over the lazy dog, page ) show n 10 string cvs show } for
  showpage
} for
PS
gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=tiffg4 -r204x196 -g1728x2200 -sOutputFile="$box/fine30.tif" "$box/pages.ps"

/usr/bin/python3 - "$bin" "$box/fine30.tif" "$RUNS" <<'PY'
import ctypes, os, shutil, statistics, subprocess, sys, time

bin, fax, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
c_int, c_uint, c_ulong, c_void_p, c_char_p = ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_void_p, ctypes.c_char_p


class XImage(ctypes.Structure):
    _fields_ = [("width", c_int), ("height", c_int), ("xoffset", c_int), ("format", c_int), ("data", c_void_p),
                ("byte_order", c_int), ("bitmap_unit", c_int), ("bitmap_bit_order", c_int), ("bitmap_pad", c_int),
                ("depth", c_int), ("bytes_per_line", c_int), ("bits_per_pixel", c_int)]


class ShmInfo(ctypes.Structure):
    _fields_ = [("shmseg", c_ulong), ("shmid", c_int), ("shmaddr", c_void_p), ("readOnly", c_int)]


def bind(lib, name, result, *args):
    f = getattr(lib, name)
    f.restype, f.argtypes = result, list(args)
    return f


x11, xext, xtst = (ctypes.CDLL(n) for n in ("libX11.so.6", "libXext.so.6", "libXtst.so.6"))
libc = ctypes.CDLL(None)
P = ctypes.POINTER
XOpenDisplay = bind(x11, "XOpenDisplay", c_void_p, c_char_p)
XDefaultScreen = bind(x11, "XDefaultScreen", c_int, c_void_p)
XRootWindow = bind(x11, "XRootWindow", c_ulong, c_void_p, c_int)
XDefaultVisual = bind(x11, "XDefaultVisual", c_void_p, c_void_p, c_int)
XDefaultDepth = bind(x11, "XDefaultDepth", c_int, c_void_p, c_int)
XDisplayWidth = bind(x11, "XDisplayWidth", c_int, c_void_p, c_int)
XDisplayHeight = bind(x11, "XDisplayHeight", c_int, c_void_p, c_int)
XSync = bind(x11, "XSync", c_int, c_void_p, c_int)
XStringToKeysym = bind(x11, "XStringToKeysym", c_ulong, c_char_p)
XKeysymToKeycode = bind(x11, "XKeysymToKeycode", ctypes.c_ubyte, c_void_p, c_ulong)
XQueryPointer = bind(x11, "XQueryPointer", c_int, c_void_p, c_ulong, P(c_ulong), P(c_ulong), P(c_int), P(c_int),
                     P(c_int), P(c_int), P(c_uint))
XSetInputFocus = bind(x11, "XSetInputFocus", c_int, c_void_p, c_ulong, c_int, c_ulong)
XShmQueryExtension = bind(xext, "XShmQueryExtension", c_int, c_void_p)
XShmCreateImage = bind(xext, "XShmCreateImage", P(XImage), c_void_p, c_void_p, c_uint, c_int, c_void_p, P(ShmInfo),
                       c_uint, c_uint)
XShmAttach = bind(xext, "XShmAttach", c_int, c_void_p, P(ShmInfo))
XShmGetImage = bind(xext, "XShmGetImage", c_int, c_void_p, c_ulong, P(XImage), c_int, c_int, c_ulong)
XTestFakeKeyEvent = bind(xtst, "XTestFakeKeyEvent", c_int, c_void_p, c_uint, c_int, c_ulong)
XTestFakeMotionEvent = bind(xtst, "XTestFakeMotionEvent", c_int, c_void_p, c_int, c_int, c_int, c_ulong)
shmget = bind(libc, "shmget", c_int, c_int, ctypes.c_size_t, c_int)
shmat = bind(libc, "shmat", c_void_p, c_int, c_void_p, c_int)
shmctl = bind(libc, "shmctl", c_int, c_int, c_int, c_void_p)


class Screen:
    """The X server's frame of the whole screen, and the user's keys."""

    def __init__(self):
        self.d = XOpenDisplay(None)
        if not self.d or not XShmQueryExtension(self.d):
            sys.exit("no X display with MIT-SHM")
        s = XDefaultScreen(self.d)
        self.root, self.w, self.h = XRootWindow(self.d, s), XDisplayWidth(self.d, s), XDisplayHeight(self.d, s)
        self.info = ShmInfo()
        self.image = XShmCreateImage(self.d, XDefaultVisual(self.d, s), XDefaultDepth(self.d, s), 2, None,
                                     ctypes.byref(self.info), self.w, self.h)
        self.size = self.image.contents.bytes_per_line * self.image.contents.height
        self.info.shmid = shmget(0, self.size, 0o1000 | 0o600)  # IPC_PRIVATE, IPC_CREAT
        self.info.shmaddr = shmat(self.info.shmid, None, 0)
        if self.info.shmid < 0 or self.info.shmaddr in (None, ctypes.c_void_p(-1).value):
            sys.exit("no shared memory for the frame")
        self.image.contents.data = self.info.shmaddr
        XShmAttach(self.d, ctypes.byref(self.info))
        XSync(self.d, 0)
        shmctl(self.info.shmid, 0, None)  # IPC_RMID: goes when both sides have let go

    def frame(self):
        XShmGetImage(self.d, self.root, self.image, 0, 0, 0xFFFFFFFF)
        return ctypes.string_at(self.info.shmaddr, self.size)

    def focus(self):
        """The pointer to the screen's middle and the keyboard to the window there (Xvfb has no window manager)."""
        XTestFakeMotionEvent(self.d, -1, self.w // 4, self.h // 2, 0)
        XSync(self.d, 0)
        root, child = c_ulong(), c_ulong()
        n = [c_int() for _ in range(4)]
        mask = c_uint()
        XQueryPointer(self.d, self.root, ctypes.byref(root), ctypes.byref(child), *map(ctypes.byref, n),
                      ctypes.byref(mask))
        if child.value:
            XSetInputFocus(self.d, child.value, 2, 0)  # RevertToParent, CurrentTime
        XSync(self.d, 0)

    def key(self, name):
        code = XKeysymToKeycode(self.d, XStringToKeysym(name.encode()))
        XTestFakeKeyEvent(self.d, code, 1, 0)
        XTestFakeKeyEvent(self.d, code, 0, 0)
        XSync(self.d, 0)


def settle(screen, since, before, still, limit=60.0):
    """Grabs the frame until it differs from `before` and then stays the same
    for `still` seconds: the seconds from `since` to its last change."""
    prev, last = before, None
    while True:
        now = time.monotonic()
        f = screen.frame()
        if f != prev:
            prev, last = f, now
        elif last is not None and now - last >= still:
            return last - since, prev
        if now - since > limit:
            return None, prev
        time.sleep(0.003)


screen = Screen()
env = dict(os.environ)


def run(label, argv, key=None, turns=0):
    """Starts argv on an empty screen; its start and its page turns, in ms."""
    blank = screen.frame()
    start = time.monotonic()
    p = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        shown, frame = settle(screen, start, blank, 1.5)
        if shown is None or p.poll() is not None:
            sys.exit(f"{label}: nothing shown ({p.stderr.read().decode(errors='replace')[-400:] if p.poll() is not None else 'no change'})")
        times = []
        if turns:
            screen.focus()
            time.sleep(0.3)
            frame = screen.frame()
            for n in range(turns):
                pressed = time.monotonic()
                screen.key(key)
                t, frame = settle(screen, pressed, frame, 0.5, 10.0)
                if t is None:
                    sys.exit(f"{label}: turn {n + 1} showed nothing")
                times.append(t * 1000)
        return shown * 1000, times
    finally:
        p.terminate()
        try:
            p.wait(10)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
        shutil.rmtree(os.path.join(env["XDG_RUNTIME_DIR"], "ulv"), ignore_errors=True)
        time.sleep(0.3)


# The cores each case runs on: two of them, and all the process may use.
cores = [("two cores", ["taskset", "-c", "0,1"]), ("all %d cores" % len(os.sched_getaffinity(0)), [])]
programs = [
    ("plain Qt program", [f"{bin}/qt_plainwindow", "--empty"], None, 0),
    ("empty window in the viewer's helper", [f"{bin}/viewer_firstpaint", "--empty"], None, 0),
    ("viewer, 30 pages", [f"{bin}/viewer", fax], "Next", 29),
]
cases = [(f"{label} on {where}", pin + argv, key, n) for where, pin in cores for label, argv, key, n in programs]
starts = {c[0]: [] for c in cases}
turns = {c[0]: [] for c in cases}
print("load average %.1f %.1f %.1f on %d cores" % (os.getloadavg() + (os.cpu_count(),)), flush=True)
# Round by round, so that a change in the machine's load meets every case alike.
for r in range(runs):
    for label, argv, key, n in cases:
        shown, times = run(label, argv, key, n)
        starts[label].append(shown)
        turns[label] += times
        print(f"round {r + 1}: {label}: first page {shown:.0f} ms"
              + (f", median page turn {statistics.median(times):.0f} ms" if times else ""), flush=True)
print("load average %.1f %.1f %.1f at the end" % os.getloadavg())
print()
fmt = lambda xs: ", ".join(f"{x:.0f}" for x in xs)
p90 = lambda xs: sorted(xs)[min(len(xs) - 1, int(0.9 * len(xs)))]
for label, *_ in cases:
    line = f"{label}: start to first page {fmt(starts[label])} ms"
    if turns[label]:
        t = turns[label]
        line += f"; page turns median {statistics.median(t):.0f} ms, p90 {p90(t):.0f} ms ({len(t)} turns)"
    print(line)
for where, _ in cores:
    viewer = statistics.median(starts[f"viewer, 30 pages on {where}"])
    plain = statistics.median(starts[f"plain Qt program on {where}"])
    inner = statistics.median(starts[f"empty window in the viewer's helper on {where}"])
    t = turns[f"viewer, 30 pages on {where}"]
    print(f"on {where}: viewer's first page {viewer:.0f} ms: {viewer / plain:.2f} x the plain Qt program's {plain:.0f} ms "
          f"(target 1.5; the helper's empty window {inner:.0f} ms, {inner / plain:.2f} x); "
          f"page turn median {statistics.median(t):.0f} ms (target 25), p90 {p90(t):.0f} ms")
PY

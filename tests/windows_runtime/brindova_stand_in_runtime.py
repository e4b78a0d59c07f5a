#!/usr/bin/env python3
"""brindova.exe under Wine beside the project's stand-in WebView2Loader.dll
(CTest runs it under xvfb-run -a):

- a runtime that takes the request and never answers: the grid is drawn, no
  slot reports a failure, and a close request ends the program with status 0
  and config.json written;
- a runtime that answers: each slot's page is navigated and loads, a
  shortcut the page posts changes nothing while Ctrl+2 that the controller
  reports as an accelerator key is kept from the page and maximises slot 2,
  the top document may read the clipboard while its iframe, or another
  origin, may not; a download the page starts is cancelled before it
  starts, and named on stderr; an ended page process brings a reload, an
  ended browser process a new browser, the other slots untouched;
- a runtime that refuses: each slot says so at most twice over 60 pointer
  moves, and the idle program uses next to no CPU.

    brindova_stand_in_runtime.py --exe brindova.exe --loader WebView2Loader.dll --prefix <WINEPREFIX>
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "windows_smoke"))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from brindova_e2e import Display, Failure, wait_for  # noqa: E402
from brindova_wine_smoke import (SLOT_URL, WINDOW_LIMIT, check_grid, failure_lines,  # noqa: E402
                                 roaming_app_data, write_config)

SLOTS = ["slot-1", "slot-2", "slot-3", "slot-4"]
SLOT_ORIGIN = "http://127.0.0.1:9"


class Run:
    """One start of the program in a folder of its own, beside the stand-in."""

    def __init__(self, args, root, display, creation):
        self.display = display
        self.folder = os.path.join(root, creation.replace(":", "-"))
        self.control = os.path.join(self.folder, "control")
        os.makedirs(self.control)
        self.exe = os.path.join(self.folder, "brindova.exe")
        shutil.copy(args.exe, self.exe)
        shutil.copy(args.loader, os.path.join(self.folder, "WebView2Loader.dll"))
        self.log_path = os.path.join(self.control, "runtime.log")
        self.commands_path = os.path.join(self.control, "commands.txt")
        self.stderr_path = os.path.join(self.folder, "stderr.txt")
        self.environment = dict(os.environ, WINEPREFIX=args.prefix, WINEDEBUG="-all",
                                WINEDLLOVERRIDES="mscoree,mshtml=", BRINDOVA_STAND_IN_CREATION=creation,
                                BRINDOVA_STAND_IN_DIR="Z:" + self.control.replace("/", "\\"))
        roaming = roaming_app_data(args.prefix)
        program_folder = os.path.join(roaming, "brindova")
        for folder in (program_folder, os.path.join(os.path.dirname(roaming), "Local", "brindova")):
            shutil.rmtree(folder, ignore_errors=True)
        self.config_path = os.path.join(program_folder, "Brindova", "config", "config.json")
        write_config(self.config_path)
        self.written_before = os.stat(self.config_path).st_mtime_ns
        with open(self.stderr_path, "wb") as stderr:
            self.program = subprocess.Popen(["wine", self.exe], env=self.environment, cwd=self.folder,
                                            stdout=subprocess.DEVNULL, stderr=stderr)
        self.window = wait_for("the main window", display.window, WINDOW_LIMIT, 0.5)

    def log(self):
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path, encoding="utf-8", errors="replace") as text:
            return text.read().splitlines()

    def wait_for_log(self, what, lines, timeout=60):
        wait_for(what, lambda: all(line in self.log() for line in lines), timeout, 0.25)

    def command(self, line):
        with open(self.commands_path, "a", encoding="utf-8") as out:
            out.write(line + "\n")

    def stderr_text(self):
        with open(self.stderr_path, errors="replace") as text:
            return text.read()

    def failures(self):
        return failure_lines(self.stderr_path)

    def close(self):
        self.display.send_close_request(self.window)
        try:
            status = self.program.wait(60)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end after the close request")
        if status != 0:
            raise Failure(f"the program ended with status {status}")
        if os.stat(self.config_path).st_mtime_ns == self.written_before:
            raise Failure("closing did not write config.json")

    def stop(self):
        if self.program.poll() is None:
            self.program.kill()
            self.program.wait(30)


def runtime_never_answers(args, root, display):
    run = Run(args, root, display, "silent")
    try:
        run.wait_for_log("each slot's environment request", [f"environment {s} silent" for s in SLOTS])
        # The shell keeps drawing and answering meanwhile. Its first frame
        # can come after the requests on a loaded machine, so the grid is
        # waited for; what was still missing at the end is the failure.
        missing = []

        def grid_drawn():
            try:
                check_grid(display.screenshot("silent-grid"), display.geometry(run.window))
            except Failure as failure:
                missing[:] = [str(failure)]
                return False
            return True
        try:
            wait_for("the grid to be drawn", grid_drawn, 30, 0.5)
        except Failure:
            raise Failure(missing[0] if missing else "the grid was not drawn") from None
        if run.failures():
            raise Failure(f"a slot reported a failure while the runtime was still busy: {run.failures()}")
        run.close()
    finally:
        run.stop()


def runtime_answers(args, root, display):
    run = Run(args, root, display, "complete")
    try:
        run.wait_for_log("each slot's page to load",
                         [f"loaded {s} {SLOT_URL.format(i)}" for i, s in enumerate(SLOTS, 1)])
        # Settings given while the runtime was still making the browser are
        # applied once it exists.
        run.wait_for_log("the slots' mute setting", [f"muted {s} yes" for s in SLOTS])
        if run.failures():
            raise Failure(f"a slot reported a failure: {run.failures()}")

        # The top document may read the clipboard; its iframe may not, even
        # on the same origin, and neither may another origin.
        cases = [("top", SLOT_ORIGIN, "allow"), ("frame", SLOT_ORIGIN, "deny"),
                 ("top", "https://ads.example", "deny"), ("frame", "https://ads.example", "deny"),
                 ("top", "http://127.0.0.1:8", "deny")]
        for where, origin, _ in cases:
            run.command(f"permission slot-1 {where} {origin}")
        run.wait_for_log("the clipboard answers",
                         [f"permission slot-1 {where} {origin} {answer}" for where, origin, answer in cases])

        # A download is cancelled before the runtime saves anything. The
        # address is one the system browser is never given, so no browser of
        # the machine's starts.
        download = "blob:http://127.0.0.1:9/5d1c-0001"
        run.command(f"download slot-3 {download}")
        run.wait_for_log("the download's answer", [f"download slot-3 {download} cancelled handled"])
        wait_for("the download named on stderr",
                 lambda: f"Download cancelado na janela 3: {download}" in run.stderr_text(), 20, 0.25)

        # A shortcut the page posts is no key press: nothing changes. The
        # controller's Ctrl+2 is taken from the page and maximises slot 2,
        # hiding the others; Ctrl+H is left to the page. A taken key's
        # release is taken too, though Control went first: a page that acts
        # on the release would otherwise act on the player's shortcut. Held
        # down, the key's auto-repeats are taken from the page too but change
        # the view no further: slot 2 stays maximised.
        run.command(f"message slot-2 {SLOT_URL.format(2)} shortcut:2")
        run.command("ctrl-key slot-3 H")
        run.wait_for_log("the page's own key", ["ctrl-key slot-3 H passed", "key-up slot-3 H passed"])
        hidden = ["visible slot-1 no", "visible slot-3 no", "visible slot-4 no"]
        time.sleep(1.0)
        if any(line in run.log() for line in hidden):
            raise Failure("a shortcut the page posted changed the view")
        before_key = len(run.log())
        run.command("ctrl-key slot-2 2 3")
        run.wait_for_log("the shortcut key taken from the page",
                         ["ctrl-key slot-2 2 handled", "key-up slot-2 2 handled"])
        repeats = [line for line in run.log()[before_key:] if line.startswith("key-repeat slot-2 2")]
        if repeats != ["key-repeat slot-2 2 handled"] * 3:
            raise Failure(f"the held key's repeats reached the page: {repeats}")
        run.wait_for_log("the other slots to be hidden", hidden, timeout=20)
        time.sleep(1.0)
        after_key = run.log()[before_key:]
        for slot in ("slot-1", "slot-3", "slot-4"):
            changes = [line for line in after_key if line.startswith(f"visible {slot} ")]
            if changes != [f"visible {slot} no"]:
                raise Failure(f"the held Ctrl+2 changed {slot}'s view more than once: {changes}")

        # An ended page process: the page is loaded again. An ended browser
        # process: the browser is made again and loads the slot's page.
        run.command("process-failed slot-3 1 3")
        run.wait_for_log("slot 3's page to be reloaded", ["reload slot-3"])
        wait_for("slot 3's page to load again",
                 lambda: run.log().count(f"loaded slot-3 {SLOT_URL.format(3)}") == 2, 30, 0.25)
        run.command("process-failed slot-4 0 2")
        wait_for("slot 4's browser to be made again",
                 lambda: run.log().count(f"loaded slot-4 {SLOT_URL.format(4)}") == 2, 30, 0.25)
        if "close slot-4" not in run.log() or run.log().count("environment slot-4 complete") != 2:
            raise Failure("slot 4's ended browser was not let go and made anew")
        stderr = run.stderr_text()
        for line in ("O processo da página da janela 3 terminou (the page process crashed); recarregando a página",
                     "O navegador da janela 4 terminou (the browser process was ended); criando de novo"):
            if line not in stderr:
                raise Failure(f"no line {line!r} on stderr")
        untouched = [line for line in run.log() if line.startswith(("reload slot-1", "reload slot-2", "close slot-1",
                                                                    "close slot-2", "close slot-3"))]
        if untouched:
            raise Failure(f"other slots were disturbed: {untouched}")
        run.close()
    finally:
        run.stop()


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def runtime_refuses(args, root, display):
    run = Run(args, root, display, "refuse")
    try:
        wait_for("a failure line from each slot", lambda: {slot for slot, _ in run.failures()} == {"1", "2", "3", "4"},
                 60, 0.25)
        x, y, width, height = display.geometry(run.window)
        for move in range(60):
            display.xdotool("mousemove", str(x + 40 + (move * 37) % max(1, width - 80)),
                            str(y + 60 + (move * 53) % max(1, height - 120)))
            time.sleep(0.05)
        # The retries wait longer each time and print nothing new.
        time.sleep(3)
        per_slot = {}
        for slot, _ in run.failures():
            per_slot[slot] = per_slot.get(slot, 0) + 1
        if any(count > 2 for count in per_slot.values()):
            raise Failure(f"failure lines per slot over 60 pointer moves: {per_slot}")
        # Idle: nothing is retried in a loop.
        before = cpu_seconds(run.program.pid)
        time.sleep(5)
        used = cpu_seconds(run.program.pid) - before
        print(f"refusing runtime: {per_slot} failure lines per slot; idle CPU {used / 5 * 100:.1f} %")
        if used > 0.15:
            raise Failure(f"the idle program used {used:.2f} s of CPU in 5 s")
        run.close()
    finally:
        run.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--loader", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the screenshots and the program's output")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        print("needs an X display: run under xvfb-run -a", file=sys.stderr)
        return 1
    args.exe = os.path.abspath(args.exe)
    args.loader = os.path.abspath(args.loader)
    args.prefix = os.path.abspath(args.prefix)

    root = tempfile.mkdtemp(prefix="brindova-stand-in-")
    display = Display(root)
    ok = True
    for scenario in (runtime_never_answers, runtime_answers, runtime_refuses):
        started = time.monotonic()
        try:
            scenario(args, root, display)
            print(f"ok {scenario.__name__} ({time.monotonic() - started:.1f} s)")
        except Failure as failure:
            ok = False
            print(f"FAILED {scenario.__name__}: {failure}", file=sys.stderr)
    if ok and not args.keep:
        shutil.rmtree(root, ignore_errors=True)
    else:
        for dirpath, _, files in os.walk(root):
            for name in files:
                if name in ("stderr.txt", "runtime.log"):
                    with open(os.path.join(dirpath, name), errors="replace") as text:
                        print(f"--- {os.path.join(dirpath, name)} ---\n{text.read()}", file=sys.stderr)
        print(f"artefacts kept in {root}", file=sys.stderr)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Runs a Windows test program under Wine next to the loopback HTTPS server.

The server (tests/updater/https_test_server.py) is a Linux program that the
Windows test cannot start itself, so this starts it in a fresh folder, waits
for its port, and runs the command with three variables that tell the test
where the server is:
  BRINDOVA_TEST_HTTPS_PORT    the port on 127.0.0.1 (also named localhost)
  BRINDOVA_TEST_HTTPS_FOLDER  the server's folder as a Windows path (Z:)
The server ends with this process.

    with_https_server.py <server script> <command...>
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def main():
    server_script, command = sys.argv[1], sys.argv[2:]
    folder = tempfile.mkdtemp(prefix="brindova-https-")
    # Wine's WinHTTP matches DNS names only, so the certificate names localhost.
    server = subprocess.Popen([sys.executable, server_script, folder, str(os.getpid()), "localhost"])
    try:
        port_file = os.path.join(folder, "port")
        deadline = time.monotonic() + 60
        while not os.path.exists(port_file):
            if server.poll() is not None or time.monotonic() > deadline:
                print("with_https_server: the server did not start", file=sys.stderr)
                return 1
            time.sleep(0.1)
        with open(port_file) as f:
            port = f.read().strip()
        env = dict(os.environ)
        env["BRINDOVA_TEST_HTTPS_PORT"] = port
        env["BRINDOVA_TEST_HTTPS_FOLDER"] = windows_path(folder)
        return subprocess.run(command, env=env).returncode
    finally:
        server.kill()
        server.wait()
        shutil.rmtree(folder, ignore_errors=True)


sys.exit(main())

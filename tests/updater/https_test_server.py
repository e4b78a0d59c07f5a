#!/usr/bin/env python3
"""A local HTTPS server for the updater tests.

Creates a test authority and a certificate for 127.0.0.1 signed by it, plus a
second authority that signed nothing, all in the given folder; serves files of
the folder's "www" subfolder and a few special paths; writes the chosen port to
"port" once it listens; ends when the process that started it is gone.

    https_test_server.py <folder> <parent pid> [<DNS name>]

The optional DNS name goes into the certificate beside 127.0.0.1, for clients
that match names only (Wine's WinHTTP).

Special paths:
  /status/<code>          answers with that status and a short body
  /redirect?to=<url>      302 to the address
  /stall-head             sends nothing and waits
  /stall-body             sends the head and part of the body, then waits
  /user-agent             answers with the User-Agent header it received
  /gzip/<file>            the file gzip-compressed, only when gzip is offered
  /zeros/<n>              n bytes of zeros, streamed
  /endless?prefix=&fill=  the prefix, then the fill repeated until the client
                          goes (no length, the connection closes at the end)
  /gzip-endless?...       the same gzip-compressed, whatever the client offers
  /drip?fill=&ms=         "[" then the fill (default one space) every ms
                          milliseconds (default 50), without end; the file
                          "drip-flowing" appears once 20 fills have gone
  /zip-bomb?name=&mib=    a ZIP archive whose one entry inflates to mib MiB
                          of zeros from about a thousandth of that
Every request's User-Agent is also appended to the file "user-agents".
"""

import gzip
import http.server
import os
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse
import struct
import zlib

folder = sys.argv[1]
parent_pid = int(sys.argv[2])
dns_name = sys.argv[3] if len(sys.argv) > 3 else None


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_authority(name):
    key = os.path.join(folder, name + "-key.pem")
    cert = os.path.join(folder, name + ".pem")
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=Brindova Test " + name,
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    return key, cert


def make_server_certificate(ca_key, ca_cert):
    key = os.path.join(folder, "server-key.pem")
    csr = os.path.join(folder, "server.csr")
    cert = os.path.join(folder, "server.pem")
    ext = os.path.join(folder, "server.ext")
    with open(ext, "w") as f:
        names = "IP:127.0.0.1" + (",DNS:" + dns_name if dns_name else "")
        f.write("subjectAltName=" + names + "\nbasicConstraints=CA:FALSE\n"
                "extendedKeyUsage=serverAuth\n")
    openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", key, "-out", csr, "-subj", "/CN=127.0.0.1")
    openssl("x509", "-req", "-in", csr, "-CA", ca_cert, "-CAkey", ca_key, "-CAcreateserial",
            "-out", cert, "-days", "2", "-extfile", ext)
    return key, cert


MIB = 1 << 20


def deflate_repeated(block):
    """Raw deflate data that inflates to `block`, with an empty history at
    its start and its end, so that copies of it can follow one another."""
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    return compressor.compress(block) + compressor.flush(zlib.Z_FULL_FLUSH)


FINAL_EMPTY_BLOCK = b"\x03\x00"
GZIP_HEADER = b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff"


def zip_bomb(name, mib):
    """One deflated entry of `mib` MiB of zeros, ZIP64 fields throughout."""
    piece = deflate_repeated(bytes(MIB))
    data = piece * mib + FINAL_EMPTY_BLOCK
    crc = 0
    zeros = bytes(MIB)
    for _ in range(mib):
        crc = zlib.crc32(zeros, crc)
    size = mib * MIB
    raw_name = name.encode()
    local_extra = struct.pack("<HHQQ", 1, 16, size, len(data))
    local = struct.pack("<IHHHHHIIIHH", 0x04034b50, 45, 0, 8, 0, 0, crc, 0xFFFFFFFF, 0xFFFFFFFF,
                        len(raw_name), len(local_extra)) + raw_name + local_extra
    central_extra = struct.pack("<HHQQQ", 1, 24, size, len(data), 0)
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, 45, 45, 0, 8, 0, 0, crc, 0xFFFFFFFF,
                          0xFFFFFFFF, len(raw_name), len(central_extra), 0, 0, 0, 0, 0xFFFFFFFF) \
        + raw_name + central_extra
    directory_at = len(local) + len(data)
    end64_at = directory_at + len(central)
    end64 = struct.pack("<IQHHIIQQQQ", 0x06064b50, 44, 45, 45, 0, 0, 1, 1, len(central), directory_at)
    locator = struct.pack("<IIQI", 0x07064b50, 0, end64_at, 1)
    end = struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, 1, 1, len(central), 0xFFFFFFFF, 0)
    return local + data + central + end64 + locator + end


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, status, body, content_type="application/octet-stream", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with open(os.path.join(folder, "user-agents"), "a") as f:
            f.write(self.headers.get("User-Agent", "") + "\n")
        url = urllib.parse.urlsplit(self.path)
        path = url.path
        if path.startswith("/status/"):
            code = int(path[len("/status/"):])
            self.send_body(code, b"<html><body>status</body></html>", "text/html")
        elif path == "/redirect":
            target = urllib.parse.parse_qs(url.query)["to"][0]
            self.send_body(302, b"moved", "text/plain", [("Location", target)])
        elif path == "/stall-head":
            time.sleep(60)
        elif path == "/stall-body":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"[" + b" " * 100)
            self.wfile.flush()
            time.sleep(60)
        elif path in ("/endless", "/gzip-endless"):
            query = urllib.parse.parse_qs(url.query)
            prefix = query.get("prefix", [""])[0].encode()
            fill = query["fill"][0].encode()
            block = fill * (MIB // len(fill))
            compressed = path == "/gzip-endless"
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Connection", "close")
            if compressed:
                self.send_header("Content-Encoding", "gzip")
            self.end_headers()
            self.close_connection = True
            try:
                if compressed:
                    piece = deflate_repeated(block)
                    self.wfile.write(GZIP_HEADER + deflate_repeated(prefix))
                else:
                    piece = block
                    self.wfile.write(prefix)
                while True:
                    self.wfile.write(piece)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
                pass
        elif path == "/drip":
            query = urllib.parse.parse_qs(url.query)
            fill = query.get("fill", [" "])[0].encode()
            pause = int(query.get("ms", ["50"])[0]) / 1000.0
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            sent = 0
            try:
                self.wfile.write(b"[")
                while True:
                    self.wfile.flush()
                    time.sleep(pause)
                    self.wfile.write(fill)
                    sent += 1
                    if sent == 20:
                        open(os.path.join(folder, "drip-flowing"), "w").close()
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
                pass
        elif path == "/zip-bomb":
            query = urllib.parse.parse_qs(url.query)
            self.send_body(200, zip_bomb(query["name"][0], int(query["mib"][0])))
        elif path == "/user-agent":
            self.send_body(200, self.headers.get("User-Agent", "").encode(), "text/plain")
        elif path.startswith("/gzip/"):
            if "gzip" not in self.headers.get("Accept-Encoding", ""):
                self.send_body(406, b"gzip not offered", "text/plain")
                return
            data = self.read_file(path[len("/gzip/"):])
            if data is not None:
                self.send_body(200, gzip.compress(data), "application/json",
                               [("Content-Encoding", "gzip")])
        elif path.startswith("/zeros/"):
            remaining = int(path[len("/zeros/"):])
            self.send_response(200)
            self.send_header("Content-Length", str(remaining))
            self.end_headers()
            chunk = b"\0" * (1 << 20)
            try:
                while remaining > 0:
                    n = min(remaining, len(chunk))
                    self.wfile.write(chunk[:n])
                    remaining -= n
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass
        else:
            data = self.read_file(path.lstrip("/"))
            if data is not None:
                self.send_body(200, data)

    def read_file(self, name):
        full = os.path.realpath(os.path.join(folder, "www", name))
        if not full.startswith(os.path.realpath(os.path.join(folder, "www")) + os.sep) \
                or not os.path.isfile(full):
            self.send_body(404, b"not found", "text/plain")
            return None
        with open(full, "rb") as f:
            return f.read()


def watch_parent():
    while True:
        try:
            os.kill(parent_pid, 0)
        except OSError:
            os._exit(0)
        time.sleep(0.2)


def main():
    os.makedirs(os.path.join(folder, "www"), exist_ok=True)
    ca_key, ca_cert = make_authority("ca")
    make_authority("other-ca")
    key, cert = make_server_certificate(ca_key, ca_cert)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=watch_parent, daemon=True).start()
    port_file = os.path.join(folder, "port")
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".tmp", port_file)
    server.serve_forever()


main()

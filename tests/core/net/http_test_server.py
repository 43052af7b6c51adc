#!/usr/bin/env python3
"""A loopback HTTP server for the HTTP client tests.

Prints the port it listens on (one line), then serves until stdin closes or it
is killed. Each path gives one kind of answer; a request for an absolute URL
is answered as a proxy would. With "--tls CERT KEY" it speaks HTTPS.
"""
import json
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def _png(width, height):
    import struct
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    rows = b"".join(b"\0" + b"\xff\x00\x00" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


PNG_2X3 = _png(2, 3)


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, code, body=b"", ctype="text/plain; charset=utf-8", headers=()):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in headers:
            self.send_header(k, v)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def handle_any(self):
        path = self.path
        if path.startswith("http://"):
            # Asked as a proxy: tell what arrived.
            auth = self.headers.get("Proxy-Authorization", "")
            self.reply(200, ("proxied %s %s" % (path, auth)).encode("utf-8"))
        elif path == "/ua":
            self.reply(200, self.headers.get("User-Agent", "").encode("utf-8"))
        elif path == "/text":
            self.reply(200, "Grüße, 世界".encode("utf-8"))
        elif path == "/latin1":
            self.reply(200, "Grüße".encode("latin-1"), "text/plain; charset=ISO-8859-1")
        elif path == "/missing":
            self.reply(404, b"no such page")
        elif path == "/moved":
            self.reply(301, b"moved", headers=[("Location", "/text")])
        elif path == "/loop":
            self.reply(302, b"again", headers=[("Location", "/loop")])
        elif path == "/to-file":
            self.reply(302, b"", headers=[("Location", "file:///etc/passwd")])
        elif path == "/slow":
            time.sleep(5)
            self.reply(200, b"late")
        elif path == "/set-cookie":
            self.reply(200, b"", headers=[("Set-Cookie", "session=abc; Path=/")])
        elif path == "/cookie":
            self.reply(200, self.headers.get("Cookie", "").encode("utf-8"))
        elif path == "/echo":
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length) if length else b""
            info = {
                "method": self.command,
                "body": body.hex(),
                "content_type": self.headers.get("Content-Type"),
                "expect": self.headers.get("Expect"),
                "x_test": self.headers.get("X-Test"),
            }
            self.reply(200, json.dumps(info).encode("utf-8"), "application/json")
        elif path == "/binary":
            # The body back as it came, behind a marker byte.
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length) if length else b""
            self.reply(200, b"\xff" + body, "application/timestamp-reply")
        elif path == "/png":
            # A 2 x 3 PNG picture.
            self.reply(200, PNG_2X3, "image/png")
        elif path == "/big":
            # Announced: more than the picture bound of the tests (64 KB).
            self.reply(200, b"\0" * 100000, "image/png")
        elif path == "/big-unannounced":
            # The same size without a length: the bound must stop the body.
            self.send_response(200)
            self.send_header("Content-Type", "image/png")
            self.end_headers()
            for _ in range(100):
                self.wfile.write(b"\0" * 1000)
            self.close_connection = True
        elif path == "/drip":
            # A byte every 100 ms for 5 s: never idle, but slow.
            self.send_response(200)
            self.send_header("Content-Type", "image/png")
            self.send_header("Content-Length", "50")
            self.end_headers()
            try:
                for _ in range(50):
                    self.wfile.write(b"\0")
                    self.wfile.flush()
                    time.sleep(0.1)
            except OSError:
                pass
        else:
            self.reply(500, b"unknown path")

    do_GET = do_POST = do_PUT = do_PATCH = do_HEAD = handle_any


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if len(sys.argv) == 4 and sys.argv[1] == "--tls":
        # HTTPS with the given (self-signed) certificate and key.
        import ssl
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.read()  # ends when the test closes our input
    server.shutdown()


if __name__ == "__main__":
    main()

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

#!/usr/bin/env python3
"""Serves the news-feed fixtures of a folder on 127.0.0.1, on a free port.

python3 feed_server.py FOLDER ACCESS_LOG

The first line on stdout is the port. Every request is appended to ACCESS_LOG
(one line, the request path) before it is answered. Paths under /slow/ are
answered after 1.5 seconds; /huge streams 3 MiB without announcing a length.
It is http.server's threading server with its file handler."""
import http.server
import os
import sys
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=sys.argv[1], **kwargs)

    def log_message(self, fmt, *args):
        pass

    def do_GET(self):
        with open(sys.argv[2], "a", encoding="utf-8") as log:
            log.write(self.path + "\n")
        if self.path.startswith("/slow/"):
            time.sleep(1.5)
            self.path = self.path[len("/slow"):]
        if self.path == "/huge":
            self.send_response(200)
            self.send_header("Content-Type", "application/rss+xml")
            self.end_headers()
            chunk = b"<!-- " + b"x" * 65536 + b" -->"
            try:
                self.wfile.write(b"<rss><channel>")
                for _ in range(48):
                    self.wfile.write(chunk)
            except (BrokenPipeError, ConnectionResetError):
                pass
            return
        super().do_GET()


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()

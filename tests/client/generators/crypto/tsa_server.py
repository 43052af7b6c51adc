"""A timestamp server on 127.0.0.1 for the signing tests: each POST of a
timestamp query is answered by `openssl ts -reply` with the test's TSA.

Usage: python3 tsa_server.py CONFIG_FILE LOG_FILE
Prints the port on its first line. The path of the request chooses the
answer: /good (a proper reply), /nonce (a reply to the query with its nonce
changed), /imprint (a reply for another message imprint), /refused (status
"rejection"). Each query received is appended to LOG_FILE as a hex line.
Stops when standard input closes.
"""
import os
import subprocess
import sys
import tempfile
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def tlv(data, offset):
    """(tag, start of value, length) of the DER element at offset."""
    tag = data[offset]
    length = data[offset + 1]
    start = offset + 2
    if length & 0x80:
        count = length & 0x7F
        length = int.from_bytes(data[start:start + count], "big")
        start += count
    return tag, start, length


def children(data, start, length):
    out = []
    at = start
    while at < start + length:
        tag, value, size = tlv(data, at)
        out.append((tag, value, size))
        at = value + size
    return out


def altered(query, what):
    """The query with the last byte of its imprint or of its nonce flipped."""
    data = bytearray(query)
    _, start, length = tlv(data, 0)
    items = children(data, start, length)
    if what == "imprint":
        _, value, size = items[1]
        _, hvalue, hsize = children(data, value, size)[1]
        data[hvalue + hsize - 1] ^= 0xFF
    else:
        for tag, value, size in items[2:]:
            if tag == 0x02:
                data[value + size - 1] ^= 0x01
                break
    return bytes(data)


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_POST(self):
        query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with open(LOG, "a") as log:
            log.write(query.hex() + "\n")
        mode = self.path.strip("/")
        if mode == "refused":
            body = bytes.fromhex("30053003020102")  # status 2: rejection
        else:
            if mode in ("nonce", "imprint"):
                query = altered(query, mode)
            with tempfile.TemporaryDirectory() as tmp:
                qfile = os.path.join(tmp, "q.tsq")
                rfile = os.path.join(tmp, "r.tsr")
                with open(qfile, "wb") as f:
                    f.write(query)
                subprocess.run(["openssl", "ts", "-reply", "-config", CONFIG, "-queryfile", qfile, "-out", rfile],
                               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                with open(rfile, "rb") as f:
                    body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


CONFIG = sys.argv[1]
LOG = sys.argv[2]


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()

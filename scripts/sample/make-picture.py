#!/usr/bin/env python3
"""Writes the sample's PNG picture (a 120 x 60 colour band with a frame) with
zlib and struct only, so that no binary file needs to be kept in the sources.

Usage: make-picture.py OUTPUT.png
"""
import struct
import sys
import zlib

WIDTH, HEIGHT = 120, 60


def chunk(kind: bytes, data: bytes) -> bytes:
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def pixel(x: int, y: int) -> bytes:
    if x in (0, WIDTH - 1) or y in (0, HEIGHT - 1):
        return bytes((40, 40, 40))
    # three bands: blue, green, orange
    band = x * 3 // WIDTH
    return bytes(((52, 101, 164), (78, 154, 6), (245, 121, 0))[band])


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    rows = b"".join(b"\x00" + b"".join(pixel(x, y) for x in range(WIDTH)) for y in range(HEIGHT))
    png = (b"\x89PNG\r\n\x1a\n"
           + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(rows, 9))
           + chunk(b"IEND", b""))
    with open(sys.argv[1], "wb") as out:
        out.write(png)
    return 0


if __name__ == "__main__":
    sys.exit(main())

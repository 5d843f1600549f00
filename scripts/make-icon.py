#!/usr/bin/env python3
"""Draws the application icon (a waveform strip with a record line) as a PNG, without extra libraries."""
import math, struct, sys, zlib

def png(path, size):
    bg, wave, line = (0x1C, 0x1D, 0x20), (0xB4, 0xBC, 0xC8), (0xFF, 0xFF, 0xFF)
    rows = []
    radius = size * 0.18
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            # rounded square
            dx = max(radius - x, 0, x - (size - 1 - radius))
            dy = max(radius - y, 0, y - (size - 1 - radius))
            inside = dx * dx + dy * dy <= radius * radius
            if not inside:
                row += bytes((0, 0, 0, 0)); continue
            u = x / size
            amp = 0.32 * (0.55 + 0.45 * math.sin(u * 9.0)) * abs(math.sin(u * 23.0 + 1.3))
            c, a = bg, 255
            if abs(y / size - 0.5) <= amp:
                c = wave
            if abs(u - 0.68) < max(1.5 / size, 0.025):
                c = line
            row += bytes((*c, a))
        rows.append(bytes(row))
    raw = b"".join(rows)
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) \
        + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    open(path, "wb").write(data)

# make-icon.py BIG.png SMALL.png: the two sizes the build embeds (resources/icon-big.png and
# icon-small.png); make-icon.py --size N OUT.png: one more size, drawn at that size (the packages'
# icon themes).
if sys.argv[1] == "--size":
    png(sys.argv[3], int(sys.argv[2]))
else:
    png(sys.argv[1], 256)
    png(sys.argv[2], 32)

#!/usr/bin/env python3
"""Writes the five 128x128 source pictures of the crystal volume (assets/textures/volume/),
smooth tiling noise in warm and cool tints with the density in alpha. Run from the repository
root; the pictures are committed, so this only needs running to change them."""
import math
import random
import struct
import zlib

N = 128


def png(path, rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", N, N, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def lattice(period, rng):
    return [[rng.random() for _ in range(period)] for _ in range(period)]


def sample(grid, u, v):
    p = len(grid)
    x, y = int(math.floor(u)), int(math.floor(v))
    fx, fy = u - x, v - y
    fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    g = lambda a, b: grid[b % p][a % p]
    top = g(x, y) + (g(x + 1, y) - g(x, y)) * fx
    bottom = g(x, y + 1) + (g(x + 1, y + 1) - g(x, y + 1)) * fx
    return top + (bottom - top) * fy


TINTS = [(0.75, 0.9, 1.0), (1.0, 0.8, 0.6), (0.7, 1.0, 0.8), (0.9, 0.75, 1.0), (1.0, 1.0, 0.7)]
for s in range(5):
    rng = random.Random(100 + s)
    octaves = [(4, 0.55, lattice(4, rng)), (8, 0.3, lattice(8, rng)), (16, 0.15, lattice(16, rng))]
    rows = []
    for y in range(N):
        row = []
        for x in range(N):
            v = sum(w * sample(g, x * p / N, y * p / N) for p, w, g in octaves)
            d = max(0.0, min(1.0, (v - 0.35) * 2.2))
            t = TINTS[s]
            row += [int(255 * (0.35 + 0.65 * d) * t[0]), int(255 * (0.35 + 0.65 * d) * t[1]),
                    int(255 * (0.35 + 0.65 * d) * t[2]), int(255 * d)]
        rows.append(row)
    png("assets/textures/volume/slice%d.png" % s, rows)

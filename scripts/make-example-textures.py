#!/usr/bin/env python3
"""Writes the example texture sets under examples/textures/.

brick_wall/: a 64x64 running-bond brick wall as a PBR texture set (albedo,
roughness, normal, metalness, ambient occlusion), 8-bit PNG images. Standard
library only; the output is the same on every run.

usage: scripts/make-example-textures.py [OUTPUT_ROOT]   (default examples/textures)
"""
import math
import os
import struct
import sys
import zlib

SIZE = 64
BRICK_W, BRICK_H, MORTAR = 16, 8, 1


def png_bytes(width, height, channels, rows):
    """An 8-bit grey (1 channel) or RGB (3 channels) PNG."""
    colour_type = {1: 0, 3: 2}[channels]

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    raw = bytearray()
    for row in rows:
        raw.append(0)  # filter: none
        raw.extend(row)
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def noise(x, y, seed):
    """Deterministic value noise in [0, 1) from an integer hash."""
    h = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65536.0


def brick_at(x, y):
    """(brick column, brick row, distance to the nearest mortar line in px)."""
    row = y // BRICK_H
    shifted = x + (BRICK_W // 2 if row % 2 else 0)
    col = shifted // BRICK_W
    u = shifted % BRICK_W
    v = y % BRICK_H
    edge = min(u, BRICK_W - 1 - u, v, BRICK_H - 1 - v)
    return col, row, edge


def height(x, y):
    _, _, edge = brick_at(x % SIZE, y % SIZE)
    if edge < MORTAR:
        return 0.0
    return min(1.0, 0.55 + 0.25 * edge) - 0.08 * noise(x % SIZE, y % SIZE, 7)


def clamp8(v):
    return max(0, min(255, int(round(v))))


def brick_wall():
    albedo, rough, normal, metal, ao = [], [], [], [], []
    for y in range(SIZE):
        a_row, r_row, n_row, m_row, o_row = (bytearray() for _ in range(5))
        for x in range(SIZE):
            col, row, edge = brick_at(x, y)
            grain = noise(x, y, 1)
            if edge < MORTAR:  # mortar: light grey, rough, occluded
                shade = 170 + 30 * grain
                a_row += bytes((clamp8(shade), clamp8(shade - 6), clamp8(shade - 14)))
                r_row.append(clamp8(235 + 15 * grain))
                o_row.append(clamp8(120 + 20 * grain))
            else:  # brick: a red that varies per brick, less rough
                tint = noise(col, row, 3)
                a_row += bytes((clamp8(150 + 50 * tint + 20 * grain), clamp8(55 + 20 * tint + 12 * grain),
                                clamp8(40 + 12 * tint + 10 * grain)))
                r_row.append(clamp8(150 + 50 * grain))
                o_row.append(clamp8(200 + 40 * min(1.0, edge / 3.0) + 10 * grain))
            m_row.append(0)
            # Tangent-space normal from the height's central differences.
            dx = (height(x + 1, y) - height(x - 1, y)) * 2.0
            dy = (height(x, y + 1) - height(x, y - 1)) * 2.0
            length = math.sqrt(dx * dx + dy * dy + 1.0)
            nx, ny, nz = -dx / length, dy / length, 1.0 / length
            n_row += bytes((clamp8((nx * 0.5 + 0.5) * 255), clamp8((ny * 0.5 + 0.5) * 255),
                            clamp8((nz * 0.5 + 0.5) * 255)))
        albedo.append(a_row)
        rough.append(r_row)
        normal.append(n_row)
        metal.append(m_row)
        ao.append(o_row)
    return {
        "brick_wall_albedo.png": (3, albedo),
        "brick_wall_roughness.png": (1, rough),
        "brick_wall_normal.png": (3, normal),
        "brick_wall_metalness.png": (1, metal),
        "brick_wall_ao.png": (1, ao),
    }


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "examples", "textures")
    folder = os.path.join(root, "brick_wall")
    os.makedirs(folder, exist_ok=True)
    for name, (channels, rows) in brick_wall().items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(png_bytes(SIZE, SIZE, channels, rows))
        print(os.path.normpath(os.path.join(folder, name)))


if __name__ == "__main__":
    main()

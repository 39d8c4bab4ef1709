#!/usr/bin/env python3
"""Writes the example texture sets under examples/textures/.

brick_wall/: a 64x64 running-bond brick wall as a PBR texture set (albedo,
roughness, normal, metalness, ambient occlusion).
painted_steel/: a 64x64 scratched blue paint on steel (albedo, glossiness and
the matching roughness, normal, metallic): a set whose dialog preselects the
glossiness image, so that --roughness and --set gloss=... change the import.
stone_wall/: a 64x64 grey block wall named as free libraries name their
downloads ("_diff_1k", "_nor_gl_1k", ...), with both normal-map conventions,
a packed occlusion-roughness-metalness map and a displacement map: a set the
keyword rule leaves empty and the dialog's second look reads as words.

8-bit PNG images. Standard library only; the output is the same on every run.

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


def normal_texel(dx, dy):
    """The RGB bytes of a tangent-space normal map texel for a height slope
    of (dx, dy)."""
    length = math.sqrt(dx * dx + dy * dy + 1.0)
    nx, ny, nz = -dx / length, dy / length, 1.0 / length
    return bytes((clamp8((nx * 0.5 + 0.5) * 255), clamp8((ny * 0.5 + 0.5) * 255), clamp8((nz * 0.5 + 0.5) * 255)))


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
            n_row += normal_texel((height(x + 1, y) - height(x - 1, y)) * 2.0,
                                  (height(x, y + 1) - height(x, y - 1)) * 2.0)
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


def scratch_depth(x, y):
    """How deep (0 to 1) a scratch of the paint is at the pixel: three thin
    diagonal scratches whose width varies along their length."""
    x, y = x % SIZE, y % SIZE
    depth = 0.0
    for slope, offset, seed in ((0.45, 9, 11), (-0.3, 50, 12), (0.8, -20, 13)):
        distance = abs(y - (slope * x + offset)) / math.sqrt(1.0 + slope * slope)
        width = 0.6 + 0.8 * noise(x // 4, 0, seed)
        if distance < width:
            depth = max(depth, 1.0 - distance / width)
    return depth


def painted_steel():
    albedo, gloss, rough, normal, metal = [], [], [], [], []
    for y in range(SIZE):
        a_row, g_row, r_row, n_row, m_row = (bytearray() for _ in range(5))
        for x in range(SIZE):
            grain = noise(x, y, 21)
            bare = scratch_depth(x, y) > 0.3  # the steel shows through
            if bare:
                a_row += bytes((clamp8(165 + 20 * grain), clamp8(167 + 20 * grain), clamp8(172 + 20 * grain)))
                glossiness = 0.85 + 0.1 * grain
                m_row.append(255)
            else:
                a_row += bytes((clamp8(38 + 10 * grain), clamp8(70 + 12 * grain), clamp8(140 + 20 * grain)))
                glossiness = 0.55 + 0.15 * grain
                m_row.append(0)
            g_row.append(clamp8(glossiness * 255))
            r_row.append(clamp8((1.0 - glossiness) * 255))
            # Scratches are grooves: the normal from the paint height.
            n_row += normal_texel((scratch_depth(x - 1, y) - scratch_depth(x + 1, y)) * 0.8,
                                  (scratch_depth(x, y - 1) - scratch_depth(x, y + 1)) * 0.8)
        albedo.append(a_row)
        gloss.append(g_row)
        rough.append(r_row)
        normal.append(n_row)
        metal.append(m_row)
    return {
        "painted_steel_albedo.png": (3, albedo),
        "painted_steel_glossiness.png": (1, gloss),
        "painted_steel_roughness.png": (1, rough),
        "painted_steel_normal.png": (3, normal),
        "painted_steel_metallic.png": (1, metal),
    }


def stone_wall():
    diff, nor_gl, nor_dx, rough, arm, ao, disp = [], [], [], [], [], [], []
    for y in range(SIZE):
        rows = [bytearray() for _ in range(7)]
        for x in range(SIZE):
            col, row, edge = brick_at(x, y)
            grain = noise(x, y, 31)
            mortar = edge < MORTAR
            shade = (95 + 25 * grain) if mortar else (125 + 45 * noise(col, row, 33) + 25 * grain)
            rows[0] += bytes((clamp8(shade), clamp8(shade), clamp8(shade + 6)))
            dx = (height(x + 1, y) - height(x - 1, y)) * 2.0
            dy = (height(x, y + 1) - height(x, y - 1)) * 2.0
            rows[1] += normal_texel(dx, dy)
            rows[2] += normal_texel(dx, -dy)  # green the other way round
            r = clamp8((230 if mortar else 170) + 20 * grain)
            o = clamp8((130 if mortar else 215) + 15 * grain)
            rows[3].append(r)
            rows[4] += bytes((o, r, 0))  # occlusion, roughness, metalness
            rows[5].append(o)
            rows[6].append(clamp8(height(x, y) * 255))
        for image, r in zip((diff, nor_gl, nor_dx, rough, arm, ao, disp), rows):
            image.append(r)
    return {
        "stone_wall_diff_1k.png": (3, diff),
        "stone_wall_nor_gl_1k.png": (3, nor_gl),
        "stone_wall_nor_dx_1k.png": (3, nor_dx),
        "stone_wall_rough_1k.png": (1, rough),
        "stone_wall_arm_1k.png": (3, arm),
        "stone_wall_ao_1k.png": (1, ao),
        "stone_wall_disp_1k.png": (1, disp),
    }


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "examples", "textures")
    for set_name, images in (("brick_wall", brick_wall()), ("painted_steel", painted_steel()),
                             ("stone_wall", stone_wall())):
        folder = os.path.join(root, set_name)
        os.makedirs(folder, exist_ok=True)
        for name, (channels, rows) in images.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(png_bytes(SIZE, SIZE, channels, rows))
            print(os.path.normpath(os.path.join(folder, name)))


if __name__ == "__main__":
    main()

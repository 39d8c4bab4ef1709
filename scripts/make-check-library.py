#!/usr/bin/env python3
"""A generated content library for the check benchmark.

    make-check-library.py DIR [--files N] [--min-kb K] [--max-kb K] [--seed S]

Writes N scene files (default 2,000) below DIR/scenes/, in folders of 50, with
sizes spread evenly on a log scale from --min-kb (10) to --max-kb (5,000): a
few materials with image references (half of the images exist under
DIR/content/Runtime/Textures/) beside mesh arrays that make up the size. One
file in 25 is damaged: cut short (a syntax error), an array at the top level,
or material data of the wrong shape. The same seed gives the same library.
"""
import argparse
import json
import math
import os
import random


def material(rng, index, found):
    mid = "Mat_%d" % index
    channels = []
    for name, value in (("diffuse", [0.8, 0.6, 0.5]), ("Normal Map", 1), ("Glossy Roughness", 0.4),
                        ("Metallic Weight", 0.2), ("Cutout Opacity", 1), ("Bump Strength", 0.3)):
        channel = {"id": name, "current_value": value}
        if rng.random() < 0.5:
            texture = "t_%d.png" % rng.randrange(400)
            channel["image"] = "/Runtime/Textures/" + texture
            found.add(texture)
        channels.append({"channel": channel})
    return {"id": mid, "extra": [{"type": "studio/material/uber_iray", "channels": channels}]}


def mesh_text(rng, size):
    """A JSON array of vertices of about `size` bytes."""
    row = ",".join("[%d.%05d,%d.%04d,-%d.%03d]" % (rng.randrange(97), rng.randrange(100000), rng.randrange(13),
                                                      rng.randrange(10000), rng.randrange(7), rng.randrange(1000))
                   for _ in range(200))
    count = max(1, size // (len(row) + 1))
    return "[" + ",".join([row] * count) + "]"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dir")
    parser.add_argument("--files", type=int, default=2000)
    parser.add_argument("--min-kb", type=float, default=10)
    parser.add_argument("--max-kb", type=float, default=5000)
    parser.add_argument("--seed", type=int, default=22)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    found = set()
    total = 0
    for i in range(args.files):
        fraction = i / max(1, args.files - 1)
        size = int(1000 * args.min_kb * math.exp(fraction * math.log(args.max_kb / args.min_kb)))
        materials = [material(rng, m, found) for m in range(rng.randint(1, 12))]
        head = json.dumps({"asset_info": {"id": "/Scenes/s%05d.qmx" % i, "type": "scene"},
                           "material_library": materials})
        mesh = mesh_text(rng, max(0, size - len(head) - 200))
        text = head[:-1] + ', "geometry_library": [{"id": "mesh", "vertices": ' + mesh + '}], ' + \
            '"scene": {"materials": [{"id": "Mat_0-1", "groups": ["Mat_0"], ' + \
            '"diffuse": {"channel": {"id": "diffuse", "current_value": [0.7, 0.7, 0.7]}}}]}}'
        damage = i % 25
        if damage == 7:
            text = text[: len(text) // 2]
        elif damage == 14:
            text = "[" + text + "]"
        elif damage == 21:
            text = text.replace('"scene": {"materials": [', '"scene": {"materials": 5, "x": [', 1)
        # Sizes spread over the folders, not sorted by folder.
        order = (i * 7919) % args.files
        folder = os.path.join(args.dir, "scenes", "set%03d" % (order // 50))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "s%05d.qmx" % order), "w") as out:
            out.write(text)
        total += len(text)
    textures = os.path.join(args.dir, "content", "Runtime", "Textures")
    os.makedirs(textures, exist_ok=True)
    for name in sorted(found)[::2]:
        with open(os.path.join(textures, name), "wb") as out:
            out.write(b"\n")
    print("%d files, %.0f MB" % (args.files, total / 1e6))


if __name__ == "__main__":
    main()

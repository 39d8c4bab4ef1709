#!/usr/bin/env python3
"""Writes a library of scene files for the export checks: FILES scene files
of MATERIALS materials each, drawn with a fixed seed over both channel
mappings (uber materials in their three glossy forms, two lobes, top
coats, subsurface, refraction, metalness; legacy materials with specular,
bump, reflection, lighting models, transparency and emission), with
colours, numbers and the example textures of examples/content (and a few
textures that are missing on purpose).

usage: make_library.py OUT_DIR [FILES [MATERIALS]]   (default 40 x 10)
"""
import json
import os
import random
import sys

TEXTURES = ["brick_albedo.png", "brick_roughness.png", "brick_normal.png", "steel_albedo.png",
            "steel_metallic.png", "Cloth%20Bump.png", "wood_albedo.png", "cloth_albedo.png"]
COLOURS = ["brick_albedo.png", "steel_albedo.png", "wood_albedo.png", "cloth_albedo.png"]
UBER = "studio/material/uber_iray"


def channel(ident, value=None, image=None):
    c = {"id": ident}
    if value is not None:
        c["current_value"] = value
    if image is not None:
        c["image"] = "/Runtime/Textures/" + image
    return {"channel": c}


def colour(r):
    return [round(r.uniform(0.02, 1.0), 3) for _ in range(3)]


def maybe_image(r, choices, chance=0.35):
    if r.random() < 0.04:
        return "missing_%d.png" % r.randrange(5)
    return r.choice(choices) if r.random() < chance else None


def uber(r, ident):
    ch = [channel("diffuse", colour(r), maybe_image(r, COLOURS, 0.5))]
    if r.random() < 0.3:
        ch.append(channel("Normal Map", round(r.uniform(0.3, 1.5), 2), "brick_normal.png"))
    elif r.random() < 0.3:
        ch.append(channel("Bump Strength", r.choice([10, 25, 50]), "Cloth%20Bump.png"))
    form = r.choice(["two-lobes", "metal-rough", "spec-gloss", "other"])
    if form == "two-lobes":
        ch += [channel("Specular Lobe 2 Roughness", round(r.uniform(0.05, 0.9), 2)),
               channel("Specular Lobe 1 Roughness", round(r.uniform(0.05, 0.9), 2),
                       maybe_image(r, ["brick_roughness.png"], 0.3)),
               channel("Dual Lobe Specular Weight", round(r.uniform(0.2, 1), 2)),
               channel("Dual Lobe Specular Reflectivity", round(r.uniform(0.1, 0.9), 2)),
               channel("Dual Lobe Specular Ratio", round(r.uniform(0, 1), 2)),
               channel("Roughness Squared", r.random() < 0.5)]
    else:
        ch.append(channel("Glossy Layered Weight", round(r.uniform(0.2, 1), 2)))
        if form == "metal-rough":
            ch += [channel("Base Mixing", 0),
                   channel("Glossy Roughness", round(r.uniform(0.05, 0.95), 2),
                           maybe_image(r, ["brick_roughness.png"], 0.3)),
                   channel("Glossy Reflectivity", round(r.uniform(0.1, 0.9), 2)),
                   channel("Metallic Weight", round(r.choice([0, r.uniform(0.2, 1), 1]), 2),
                           maybe_image(r, ["steel_metallic.png"], 0.3))]
        elif form == "spec-gloss":
            ch += [channel("Base Mixing", 1),
                   channel("Glossiness", round(r.uniform(0.05, 0.95), 2)),
                   channel("Glossiness Squared", r.random() < 0.5),
                   channel("Glossy Specular", colour(r))]
        else:
            ch += [channel("Base Mixing", 2), channel("Glossy Roughness", round(r.uniform(0.05, 0.95), 2))]
    if r.random() < 0.25:
        ch += [channel("Top Coat Weight", round(r.uniform(0.1, 1), 2)),
               channel("Top Coat Glossiness", round(r.uniform(0.3, 1), 2)),
               channel("Top Coat Roughness", round(r.uniform(0.0, 0.5), 2)),
               channel("Top Coat Color", colour(r))]
    if r.random() < 0.2:
        ch += [channel("SSS Amount", round(r.uniform(0.5, 10), 1)), channel("SSS Color", colour(r))]
    if r.random() < 0.12:
        ch += [channel("Refraction Weight", round(r.uniform(0.2, 1), 2)),
               channel("Refraction Index", round(r.uniform(1.1, 2.0), 2)),
               channel("Refraction Color", colour(r))]
    if r.random() < 0.15:
        ch.append(channel("Cutout Opacity", round(r.uniform(0.2, 0.95), 2)))
    return {"id": ident, "extra": [{"type": UBER, "channels": ch}]}


def legacy(r, ident):
    m = {"id": ident, "diffuse": channel("diffuse", colour(r), maybe_image(r, COLOURS, 0.5))}
    if r.random() < 0.6:
        m["specular"] = channel("Specular Color", colour(r))
        m["specular_strength"] = channel("Specular Strength", round(r.uniform(0.05, 1), 2))
    if r.random() < 0.5:
        m["glossiness"] = channel("Glossiness", round(r.uniform(0.05, 0.95), 2))
    else:
        m["roughness"] = channel("Roughness", round(r.uniform(0.05, 0.95), 2))
    if r.random() < 0.25:
        m["bump"] = channel("Bump Strength", r.choice([30, 60, 0.8]), "Cloth%20Bump.png")
    if r.random() < 0.2:
        m["reflection_strength"] = channel("Reflection Strength", round(r.uniform(0.1, 1), 2),
                                           maybe_image(r, ["steel_metallic.png"], 0.3))
    if r.random() < 0.15:
        m["lighting_model"] = channel("Lighting Model", r.choice([0, 1, 2]))
    if r.random() < 0.15:
        m["transparency"] = channel("Transparency", round(r.uniform(0.2, 0.95), 2))
    if r.random() < 0.15:
        m["emission"] = channel("Emission Color", [round(r.uniform(0, 2.5), 2) for _ in range(3)])
    return m


def main():
    out = sys.argv[1]
    files = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    per_file = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    os.makedirs(out, exist_ok=True)
    r = random.Random(20270105)
    for f in range(files):
        library = []
        for k in range(per_file):
            ident = "Gen_%03d_%02d" % (f, k)
            library.append(uber(r, ident) if r.random() < 0.6 else legacy(r, ident))
        scene = {"asset_info": {"id": "/Scenes/gen-%03d.qmx" % f, "type": "scene", "revision": "1.0"},
                 "material_library": library}
        with open(os.path.join(out, "gen-%03d.qmx" % f), "w", encoding="utf-8") as fh:
            json.dump(scene, fh, indent=1)


if __name__ == "__main__":
    main()

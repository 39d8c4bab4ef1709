#!/usr/bin/env python3
"""Writes the generated seeds of the fuzz targets (committed; rerun after a
change here):

  corpus/scene_import/gen-*.qmx     scene files that walk the importer's
                                    branches: both channel mappings, the
                                    material keys, animations, image
                                    references, damaged and odd texts
  corpus/folder_import/*.list       folder listings and dialog choices in
                                    the target's input format
  corpus/shade_cases/raw-*          raw cases (a 0 byte, then floats of any
                                    bits: NaN, infinities, huge, denormal)
  corpus/drop_import/*.drop         domain names, a drop sequence and a
                                    scene file in the drop target's format

The example scenes and the tests' fixtures are seeds too, read where they
stand (fuzz/CMakeLists.txt names their folders). Regression inputs found by
fuzzing are added by hand beside the generated seeds (regress-*), never
written here.
"""

import json
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SCENES = os.path.join(HERE, "corpus", "scene_import")
FOLDERS = os.path.join(HERE, "corpus", "folder_import")
DROPS = os.path.join(HERE, "corpus", "drop_import")
SHADES = os.path.join(HERE, "corpus", "shade_cases")

UBER = "studio/material/uber_iray"
HAIR = "BrindlecapHairShader"

# Images of the target's content library ("/Runtime/Textures/...") and ones
# it lacks.
FOUND = "/Runtime/Textures/brick_albedo.png"
FOUND_LOWER = "/runtime/Textures/steel_metallic.png"
FOUND_SPACE = "/Runtime/Textures/Cloth%20Bump.png"
FOUND_OTHER_FOLDER = "/Runtime/top.tif"
FOUND_ESCAPED = "/Runtime/Textures/skin%5B1%5D%2B.png"
MISSING = "/Runtime/Textures/missing.png"


def channel(ident, value=None, image=None, image_key="image_file"):
    c = {"id": ident}
    if value is not None:
        c["current_value"] = value
    if image is not None:
        c[image_key] = image
    return {"channel": c}


def uber(ident, channels, kind=UBER, **extra_members):
    material = {"id": ident, "extra": [{"type": kind, "channels": channels}]}
    material.update(extra_members)
    return material


def legacy(ident, **channels):
    """A material whose channels are members of their own ({"channel": ...})."""
    material = {"id": ident}
    for member, c in channels.items():
        material[member] = c
    return material


def scene_file(library=None, materials=None, animations=None, **top):
    doc = dict(top)
    if library is not None:
        doc["material_library"] = library
    scene = {}
    if materials is not None:
        scene["materials"] = materials
    if animations is not None:
        scene["animations"] = animations
    if scene:
        doc["scene"] = scene
    return json.dumps(doc, indent=1, ensure_ascii=False).encode("utf-8")


def anim(material, channel_name, prop, value, via_channel_list=True):
    path = ("extra/studio_material_channels/channels/" + channel_name) if via_channel_list else channel_name
    return {"url": "name://@selection#materials/%s:?%s/%s" % (material, path, prop), "keys": [[0, value]]}


def scene_seeds():
    seeds = {}

    seeds["gen-uber-dual-lobe"] = scene_file(library=[
        uber("Dual", [
            channel("Diffuse Color", [0.8, 0.7, 0.6], FOUND),
            channel("Normal Map", 1, FOUND_SPACE, "image"),
            channel("Specular Lobe 2 Roughness", 0.3),
            channel("Specular Lobe 1 Roughness", 0.6, FOUND_LOWER),
            channel("Dual Lobe Specular Weight", 0.8, MISSING),
            channel("Dual Lobe Specular Reflectivity", 0.5, FOUND),
            channel("Dual Lobe Specular Ratio", 0.15),
            channel("Roughness Squared", False),
        ]),
        uber("Dual_Squared", [
            channel("Specular Lobe 2 Roughness", 0.5),
            channel("Specular Lobe 1 Roughness", 0.2),
            channel("Roughness Squared", True),
            channel("Dual Lobe Specular Weight", 1),
        ]),
    ])

    seeds["gen-uber-base-mixing"] = scene_file(materials=[
        uber("Metal_Full", [
            channel("diffuse", [1, 1, 1], FOUND),
            channel("Base Mixing", 0),
            channel("Glossy Layered Weight", 1, FOUND_OTHER_FOLDER),
            channel("Glossy Roughness", 0.25),
            channel("Glossy Reflectivity", 0.5, MISSING),
            channel("Metallic Weight", 1, FOUND_LOWER),
            channel("Top Coat Weight", 0.4),
            channel("Top Coat Roughness", 0.1, FOUND),
            channel("Top Coat Color", [1, 0.9, 0.8], MISSING),
        ]),
        uber("Metal_Half_Missing", [
            channel("Base Mixing", 0),
            channel("Glossy Layered Weight", 0.5),
            channel("Metallic Weight", 0.5, MISSING),
        ]),
        uber("Specular_Glossy", [
            channel("Base Mixing", 1),
            channel("Glossy Layered Weight", 0.7, MISSING),
            channel("Glossiness", 0.8, FOUND),
            channel("Glossiness Squared", False),
            channel("Glossy Specular", [0.9, 0.9, 0.9], FOUND),
            channel("Glossy Color", [1, 1, 1], FOUND_SPACE),
            channel("Top Coat Weight", 0.5, FOUND),
            channel("Top Coat Glossiness", 0.95),
            channel("Top Coat Color", [1, 0.95, 0.85]),
        ]),
        uber("Specular_Map_Only", [
            channel("Base Mixing", 1),
            channel("Glossy Layered Weight", 1),
            channel("Glossy Specular", None, FOUND),
        ]),
        uber("Weighted", [
            channel("Base Mixing", 2),
            channel("Glossy Layered Weight", 0.3),
            channel("Glossy Roughness", "0.4"),
            channel("Glossy Reflectivity", [0.2, 0.4, 0.6]),
        ]),
    ])

    seeds["gen-uber-refraction"] = scene_file(library=[
        uber("Glass", [
            channel("diffuse", [0.95, 0.97, 1], FOUND),
            channel("Refraction Strength", 0.9),
            channel("Refraction Color", [0.9, 1, 0.95]),
            channel("IOR", 1.52),
            channel("Cutout Opacity", 0.5, FOUND_OTHER_FOLDER),
        ]),
        uber("Glass_Textured", [
            channel("Refraction Weight", None, FOUND),
            channel("Refraction Color", None, MISSING),
            channel("Refraction Index", 1.33),
            channel("Metallic Weight", 0.5),
            channel("Base Mixing", 0),
            channel("Glossy Layered Weight", 1),
        ]),
        uber("Glass_Opacity", [
            channel("Refraction Weight", 1),
            channel("opacity", 0.25, FOUND),
        ]),
        uber("No_Refraction", [channel("Refraction Weight", 0), channel("IOR", "1.5")]),
    ])

    seeds["gen-uber-hair-sss-bump"] = scene_file(materials=[
        {"id": "Hair", "extra": [{"type": "studio/material/shader_brick",
                                  "brick_settings": {"BrickSetup": {"value": {"BrickUserName": HAIR}}},
                                  "channels": [channel("diffuse", [0.35, 0.22, 0.12]),
                                               channel("Glossy Layered Weight", 0.7),
                                               channel("Glossy Roughness", 0.35),
                                               channel("SSS Amount", 3, FOUND),
                                               channel("SSS Color", [0.6, 0.3, 0.2], MISSING),
                                               channel("Transmitted Color", None, FOUND_SPACE)]}]},
        uber("Skin_Bump", [
            channel("diffuse", None, FOUND_ESCAPED),
            channel("Bump Strength", 25, FOUND_SPACE),
            channel("SSS Amount", 10),
            channel("SSS Color", [1, 0.5, 0.5]),
            channel("Transmitted Color", [0.9, 0.9, 0.9]),
        ]),
        uber("Bump_Missing", [channel("Bump Strength", 80, MISSING), channel("Normal Map", None, "null")]),
        uber("Normal_Weak", [channel("Normal Map", 0.4, FOUND, "image")]),
    ])

    seeds["gen-legacy-models"] = scene_file(materials=[
        legacy("Wax", diffuse=channel("diffuse", [0.8, 0.6, 0.5]),
               specular=channel("Specular Color", [1, 0.9, 0.85]),
               strength=channel("Specular Strength", 0.5),
               rough=channel("Roughness", 0.6, FOUND),
               lm=channel("Lighting Model", 2)),
        legacy("Plastic", diffuse=channel("diffuse", [0.9, 0.1, 0.1], MISSING),
               strength=channel("Specular Strength", [0.4, 0.4, 0.4]),
               specular=channel("Specular Color", [1, 1, 1], FOUND),
               gloss=channel("Glossiness", 0.7),
               refl=channel("Reflection Strength", 0.2, FOUND_LOWER),
               transparency=channel("Transparency", 0.8, FOUND),
               emission=channel("Emission Color", [0.1, 0.02, 0.02]),
               lm=channel("Lighting Model", 0)),
        legacy("Cloth", diffuse=channel("diffuse", [1, 1, 1], "/Runtime/Textures/cloth_albedo.png"),
               bump_active=channel("Bump Active", True),
               bump=channel("Bump Strength", 60, FOUND_SPACE),
               specular_active=channel("Specular Active", False),
               gloss=channel("Glossiness", 0.3)),
        legacy("Bump_Off", bump_active=channel("Bump Active", False), bump=channel("Bump", 0.5, FOUND),
               bumpmax=channel("Bump Maximum", 2)),
        legacy("Bump_Text", bump=channel("Bump Strength", "strong", FOUND)),
    ])

    seeds["gen-legacy-switches"] = scene_file(library=[
        legacy("Switches",
               refl_active=channel("Reflection Active", False),
               refl=channel("Reflection Strength", 0.9, MISSING),
               sss_active=channel("Subsurface Active", True),
               sss=channel("Subsurface Strength", None),
               sss_color=channel("Subsurface Color", [0.9, 0.3, 0.2], FOUND),
               opacity=channel("Opacity", None, FOUND),
               refraction=channel("Refraction", [1, 1, 1]),
               refraction_weight=channel("Refraction Weight", 0.5),
               emission=channel("Emission", None, FOUND_OTHER_FOLDER)),
        legacy("Numbers",
               emission=channel("Emission Color", 0.5),
               transparency=channel("Transparency", 1),
               refl_active=channel("Reflection Active", True),
               lm=channel("Lighting Model", 1),
               gloss=channel("Glossiness", 0.5),
               both=channel("Roughness", 0.2)),
        legacy("Strings", strength=channel("Specular Strength", "high"), gloss=channel("Glossiness", [0.5]),
               sss=channel("Subsurface Strength", 0.5, MISSING)),
    ])

    seeds["gen-keys-and-animations"] = scene_file(
        library=[
            {"id": "Lib-1", "url": "#Lib%3A1", "extra": [{"type": UBER, "channels": [channel("diffuse", [1, 0, 0])]}]},
            {"id": "Two_Groups", "groups": ["A", "B"], "url": "null"},
            {"groups": ["Group_Only"]},
            {"url": "#Url_Only"},
            {"id": None},
            {"name": "no key"},
            "not an object",
        ],
        materials=[
            {"id": "Scene-1", "url": "#Torso", "groups": ["Torso"],
             "diffuse": channel("diffuse", [1, 1, 1], "skin.jpg"),
             "extra": [{"type": UBER, "channels": [channel("Normal Map", 1, "skin_n.jpg", "image")]},
                       {"type": "studio/material/other"}]},
            {"id": "Lib-1", "extra": []},
        ],
        animations=[
            anim("Torso", "Normal Map", "value", 0.5),
            anim("Torso", "Diffuse Color", "image_file", FOUND),
            anim("Lib:1", "Glossy Layered Weight", "current_value", 0.75),
            anim("Torso", "diffuse", "value", [0.85, 0.65, 0.55], via_channel_list=False),
            anim("Torso", "Bump", "imagefile", FOUND_SPACE),
            {"url": "name://@selection#materials/Torso:?extra/studio_material_channels/channels/IOR/value",
             "keys": []},
            {"url": "no prefix at all", "keys": [[0, 1]]},
            {"url": "name://@selection#materials/", "keys": [[]]},
            {"keys": [[0, 1]]},
        ])

    seeds["gen-asset-paths"] = scene_file(materials=[
        uber("Paths_%d" % i, [channel("diffuse", None, ref)]) for i, ref in enumerate([
            "/RUNTIME/Textures/brick_albedo.png",
            "/images/direct.png",
            "/Runtime/Textures/n%20map.png",
            "/Runtime/Textures/skin[1]+.png",
            "C:\\Library\\Runtime\\Textures\\a.png",
            "/library/a/Runtime/Textures",
            "Textures/a.png",
            "",
            "null",
            "/Runtime/",
            "/Runtime/../../images/direct.png",
            "/runtime//Textures/./a.png",
            "%2b%2B%5b%5D%20%20",
        ])
    ])

    names = [u"Ziegel_Grün", u"煉瓦", "A" * 300, "with space", "sla/sh", "back\\slash", "quote\"d", "tab\tname"]
    seeds["gen-names"] = scene_file(materials=[{"id": n} for n in names] + [{"id": 7}, {"id": [1, 2]},
                                                                              {"id": {"o": 1}}, {"id": True}])
    # Bytes that are not UTF-8 inside strings, and a NUL escape.
    seeds["gen-names-bytes"] = (b'{"scene": {"materials": [{"id": "caf\xe9"}, {"id": "\xff\xfe"}, '
                                b'{"id": "\xc3"}, {"id": "nul\\u0000inside"}, {"id": "\\ud83d\\ude00"}, '
                                b'{"id": "\\ud800"}]}}')

    seeds["gen-nesting-99"] = (b'{"scene": {"materials": [{"id": "A"}]}, "deep": ' + b"[" * 98 + b"{}" +
                               b"]" * 98 + b"}")
    seeds["gen-nesting-101"] = (b'{"scene": {"materials": [{"id": "A"}]}, "deep": ' + b"[" * 99 + b"[{}]" +
                                b"]" * 99 + b"}")
    seeds["gen-numbers"] = scene_file(materials=[
        uber("Numbers", [
            channel("Top Coat Weight", 1e-46),
            channel("Top Coat Glossiness", -0.0),
            channel("Glossy Layered Weight", 1e308),
            channel("Bump Strength", 5e-324),
            channel("SSS Amount", -10),
            channel("Metallic Weight", 1),
            channel("Base Mixing", 0),
        ]),
    ])
    seeds["gen-out-of-range"] = b'{"scene": {"materials": [{"id": "A"}, {"id": "B", "x": 1e400}]}}'
    seeds["gen-shapes"] = scene_file(materials=[{"id": "Shape", "extra": {"type": UBER}}],
                                     animations={"url": "x"})
    seeds["gen-scene-array"] = b'{"material_library": [{"id": "Kept"}], "scene": [1, 2]}'
    seeds["gen-materials-object"] = b'{"scene": {"materials": {"id": "A"}}}'
    seeds["gen-empty"] = b""
    seeds["gen-empty-object"] = b"{}"
    seeds["gen-top-array"] = b'[{"scene": {"materials": [{"id": "A"}]}}]'
    seeds["gen-nul-ends"] = b'{"scene": {"materials": [{"id": "A"}]}}\x00{"scene": 1}'
    seeds["gen-truncated"] = b'{"scene": {"materials": [{"id": "A"}, {"id": "B", "extra": [{"type": "studio/mat'
    seeds["gen-duplicate-members"] = (b'{"scene": {"materials": [{"id": "A"}]}, "scene": {"materials": '
                                      b'[{"id": "B", "id": "C"}]}}')
    return seeds


# ---------------------------------------------------------------- folder listings


def fdp_string(raw):
    """A string as FuzzedDataProvider.ConsumeRandomLengthString reads it."""
    return raw.replace(b"\\", b"\\\\") + b"\\\n"


def listing(folder, names, cancel=False, redo=False, box=0, popups=(0, 0, 0, 0, 0, 0)):
    """The folder target's input: folder and names from the front; switches,
    then one 16-bit choice per pop-up from the end."""
    switches = (1 if cancel else 0) | (2 if redo else 0) | (box << 2)
    consumed = [switches]
    for p in popups:
        consumed += [(p >> 8) & 0xFF, p & 0xFF]
    head = fdp_string(folder) + b"".join(fdp_string(n) for n in names)
    return head + bytes(reversed(consumed))


def folder_seeds():
    example = sorted(os.listdir(os.path.join(ROOT, "examples", "textures", "brick_wall")))
    b = lambda names: [n.encode("utf-8") if isinstance(n, str) else n for n in names]
    seeds = {
        "example-brick-wall": listing(b"brick_wall", b(example)),
        "example-brick-wall-changed": listing(b"brick_wall", b(example), box=1, redo=True, popups=(2, 6, 1, 1, 4, 3)),
        "case-letter-case-and-extension": listing(b"wall", b(["Wall_ALBEDO.png", "wall_normal.tif",
                                                               "normal_wall.tif", "WALL_AO.TGA"])),
        "short-keywords": listing(b"props", b(["helmet.png", "cacao.jpg", "ref.bmp", "col.hdr"])),
        "near-misses": listing(b"wood", b(["wood_color.png", "wood_basecolor.png", "wood_gloss.png",
                                           "wood_nrm.exr"])),
        "keyword-order": listing(b"metal", b(["x_metal.png", "y_metalness.png", "z_metallic.png",
                                              "brick_diffuse.png", "brick_albedo.png"])),
        "gloss-beats-rough": listing(b"wall", b(["wall_glossiness.png", "wall_roughness.png"])),
        "roughness-box": listing(b"rock", b(["rock_roughness.jpg", "rock_rgh.jpeg"]), box=2),
        "same-stem": listing(b"stone", b(["stone_albedo.png", "stone_albedo.tga", "stone_albedo.exr",
                                          "stone_albedo.tiff"])),
        "not-images": listing(b"mixed", b(["notes.txt", "scene.qmx", "README", ".hidden.png", "noext",
                                           "x.albedo.png", "ALBEDO", "image.PNG.txt"])),
        "empty-folder": listing(b"empty", []),
        "cancelled": listing(b"brick_wall", b(example), cancel=True),
        "folder-names": listing(b"Brick Wall (4K)/", b(["a_albedo.png"]), popups=(0, 0, 0, 0, 0, 2)),
        "folder-dots": listing(b"..", b(["up_albedo.png"])),
        "folder-empty-name": listing(b"", b(["root_normal.png"])),
        "odd-bytes": listing(b"Ziegel", [u"Ziegel_Grün_albedo.png".encode("utf-8"), b"\xff\xfe_normal.png",
                                         b"a\x00b_ao.png", b"back\\slash_metal.png", b"sub/inner_albedo.png",
                                         b"..", b".", b"", b"x" * 300 + b"_glossiness.png", b"\n\r\t_rou.png",
                                         b"_ao", b".ao.png", b"%20_albedo.png"]),
        "second-look-snake": listing(b"rock_wall_02", b(["rock_wall_02_diff_1k.png", "rock_wall_02_nor_gl_1k.png",
                                                          "rock_wall_02_nor_dx_1k.png", "rock_wall_02_rough_1k.png",
                                                          "rock_wall_02_arm_1k.png", "rock_wall_02_ao_1k.png",
                                                          "rock_wall_02_disp_1k.png"])),
        "second-look-title-case": listing(b"Bricks076C", b(["Bricks076C.png", "Bricks076C_1K-PNG_Color.png",
                                                           "Bricks076C_1K-PNG_NormalDX.png",
                                                           "Bricks076C_1K-PNG_AmbientOcclusion.png",
                                                           "Bricks076C_1K-PNG_Displacement.png"]), box=1),
        "second-look-packed-and-letters": listing(b"T_Rock", b(["T_Rock_D.png", "T_Rock_N.png", "T_Rock_ORM.png",
                                                                "material_metallicRoughness.png",
                                                                "Robot_MaskMap.png", "T_Rock_R.png"])),
        "second-look-candidates": listing(b"Planks", b(["Planks_Albedo_2K.jpg", "Planks_Albedo_4K.jpg",
                                                        "Planks_Albedo_4K.png", "Planks_Normal_4K.png",
                                                        "Planks_Preview.jpg", "Wall01Albedo2K_v2.png"]),
                                          popups=(3, 0, 0, 0, 0, 0)),
        "many-files": listing(b"many", [("tex_%03d_%s.png" % (i, ["albedo", "rgh", "nor", "met", "ao", "x"][i % 6]))
                                        .encode() for i in range(120)], popups=(7, 300, 0, 65535, 1, 0)),
    }
    return seeds


# ---------------------------------------------------------------- drops

DROP, DROP_AGAIN, DROP_OTHER, REDO = range(4)


def drop(names, steps, scene):
    """The drop target's input: domain names and the scene from the front;
    the domain count, step count and steps from the end."""
    consumed = [len(names), len(steps) - 1] + list(steps)
    head = b"".join(fdp_string(n) for n in names)
    return head + scene + bytes(reversed(consumed))


def drop_seeds():
    with open(os.path.join(ROOT, "examples", "scenes", "sample.qmx"), "rb") as f:
        sample = f.read()
    two = scene_file(materials=[uber("Wax_Skin", [channel("Diffuse Color", image=FOUND)]),
                                legacy("Old_Cloth", diffuse={"value": [0.5, 0.4, 0.3]})])
    return {
        "sample-two-domains": drop([b"Wax_Skin", b"Old_Cloth"], [DROP], sample),
        "sample-again-and-redo": drop([b"Wax_Skin", b"wax_skin", b"Nothing"], [DROP, DROP_AGAIN, REDO], sample),
        "other-then-scene": drop([b"Old_Cloth"], [DROP_OTHER, DROP, DROP_OTHER, DROP], two),
        "equal-names": drop([b"Wax_Skin", b"Wax_Skin", b""], [DROP, REDO], two),
        "no-domains": drop([], [DROP], two),
        "damaged": drop([b"A"], [DROP, DROP], b'{"scene": {"materials": [{"id": "A"}, {"id": "B", "extra": ['),
    }


# ---------------------------------------------------------------- raw shade cases


def raw_shade_seeds():
    inf, nan = float("inf"), float("nan")
    floats = lambda values: b"".join(struct.pack("<f", v) for v in values)
    return {
        "raw-nan-surface": b"\0" + floats([nan, inf, -inf, 3.4e38, 1e-45, 0.0, -0.0, 1.0, 0.5] * 10),
        "raw-zero-vectors": b"\0" + floats([0.0] * 90),
        "raw-huge": b"\0" + floats([3.4e38, -3.4e38, 1e30] * 30),
    }


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    for stale in os.listdir(SCENES) if os.path.isdir(SCENES) else []:
        if stale.startswith(("gen-", "example-")):
            os.remove(os.path.join(SCENES, stale))
    if os.path.isdir(FOLDERS):
        for stale in os.listdir(FOLDERS):
            if stale.endswith(".list") and not stale.startswith("regress-"):
                os.remove(os.path.join(FOLDERS, stale))
    for name, data in scene_seeds().items():
        write(SCENES, name + ".qmx", data)
    for name, data in folder_seeds().items():
        write(FOLDERS, name + ".list", data)
    if os.path.isdir(DROPS):
        for stale in os.listdir(DROPS):
            if stale.endswith(".drop") and not stale.startswith("regress-"):
                os.remove(os.path.join(DROPS, stale))
    for name, data in drop_seeds().items():
        write(DROPS, name + ".drop", data)
    for name, data in raw_shade_seeds().items():
        write(SHADES, name, data)
    return 0


if __name__ == "__main__":
    sys.exit(main())

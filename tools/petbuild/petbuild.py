#!/usr/bin/env python3
# petbuild: three procedural low-poly pets (a cat, a rabbit and an owl, whose wings hang on the front legs) in the game's binary model files
# ("vt3d"): each skinned body with its skeleton, a two-layer coat texture tinted by the "fur" palette, and the
# nine baked actions the animals play under anims/. The files are written as vt3dtool descriptions and turned
# into bytes by that tool.
# Run from the repository root: python3 tools/petbuild/petbuild.py [<vt3dtool> [<assets folder>]]
import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "charbuild"))
import charbuild  # noqa: E402

# Bone name, parent, world position in metres for a body of unit length and height; each pet stands on the
# origin facing +z.
BONES = [
    ("body", None, (0, 0.25, 0)),
    ("chest", "body", (0, 0.27, 0.12)),
    ("head", "chest", (0, 0.34, 0.2)),
    ("tail", "body", (0, 0.3, -0.15)),
    ("fl_leg", "chest", (0.05, 0.22, 0.12)),
    ("fl_paw", "fl_leg", (0.05, 0.03, 0.13)),
    ("fr_leg", "chest", (-0.05, 0.22, 0.12)),
    ("fr_paw", "fr_leg", (-0.05, 0.03, 0.13)),
    ("bl_leg", "body", (0.05, 0.22, -0.1)),
    ("bl_paw", "bl_leg", (0.05, 0.03, -0.1)),
    ("br_leg", "body", (-0.05, 0.22, -0.1)),
    ("br_paw", "br_leg", (-0.05, 0.03, -0.1)),
]

LEGS = [
    ((0.05, 0.13, 0.12), (0.035, 0.18, 0.035), "fl_leg"), ((0.05, 0.015, 0.14), (0.04, 0.03, 0.05), "fl_paw"),
    ((-0.05, 0.13, 0.12), (0.035, 0.18, 0.035), "fr_leg"), ((-0.05, 0.015, 0.14), (0.04, 0.03, 0.05), "fr_paw"),
    ((0.05, 0.13, -0.1), (0.035, 0.18, 0.035), "bl_leg"), ((0.05, 0.015, -0.09), (0.04, 0.03, 0.05), "bl_paw"),
    ((-0.05, 0.13, -0.1), (0.035, 0.18, 0.035), "br_leg"), ((-0.05, 0.015, -0.09), (0.04, 0.03, 0.05), "br_paw"),
]

# Each pet: its skin, the scale of its skeleton along (x, y, z), and its boxes (centre, size, bone) before that
# scale.
SPECIES = {
    # The cat: a slim body, a round head with pointed ears and no muzzle to speak of, and its tail held high.
    "cat": ("tabby", (1.0, 0.9, 1.0), [
        ((0, 0.26, -0.02), (0.11, 0.1, 0.26), "body"), ((0, 0.28, 0.12), (0.11, 0.11, 0.1), "chest"),
        ((0, 0.36, 0.22), (0.13, 0.11, 0.09), "head"), ((0.04, 0.435, 0.21), (0.035, 0.05, 0.02), "head"),
        ((-0.04, 0.435, 0.21), (0.035, 0.05, 0.02), "head"), ((0, 0.345, 0.27), (0.025, 0.02, 0.02), "head"),
        ((0, 0.31, -0.2), (0.025, 0.025, 0.1), "tail"), ((0, 0.41, -0.24), (0.025, 0.2, 0.025), "tail")] + LEGS),
    # The rabbit: low on its legs, a round body and a big head with long upright ears and a puff of a tail.
    "rabbit": ("brown", (1.0, 0.55, 0.8), [
        ((0, 0.29, -0.03), (0.16, 0.23, 0.22), "body"), ((0, 0.31, 0.1), (0.14, 0.19, 0.1), "chest"),
        ((0, 0.46, 0.19), (0.13, 0.16, 0.12), "head"), ((0.03, 0.68, 0.17), (0.035, 0.3, 0.025), "head"),
        ((-0.03, 0.68, 0.17), (0.035, 0.3, 0.025), "head"), ((0, 0.44, 0.26), (0.03, 0.035, 0.02), "head"),
        ((0, 0.31, -0.16), (0.08, 0.1, 0.06), "tail")] + LEGS),
    "owl": ("barn", (0.9, 1.0, 0.7), [
        ((0, 0.3, 0), (0.16, 0.2, 0.16), "body"), ((0, 0.36, 0.05), (0.14, 0.12, 0.1), "chest"),
        ((0, 0.46, 0.08), (0.13, 0.11, 0.11), "head"), ((0.045, 0.53, 0.08), (0.025, 0.05, 0.02), "head"),
        ((-0.045, 0.53, 0.08), (0.025, 0.05, 0.02), "head"), ((0, 0.44, 0.15), (0.03, 0.03, 0.03), "head"),
        ((0, 0.24, -0.12), (0.08, 0.03, 0.1), "tail"),
        ((0.1, 0.3, 0.02), (0.03, 0.16, 0.12), "fl_leg"), ((-0.1, 0.3, 0.02), (0.03, 0.16, 0.12), "fr_leg"),
        ((0.04, 0.13, -0.02), (0.025, 0.14, 0.025), "bl_leg"), ((0.04, 0.015, 0.0), (0.04, 0.03, 0.05), "bl_paw"),
        ((-0.04, 0.13, -0.02), (0.025, 0.14, 0.025), "br_leg"), ((-0.04, 0.015, 0.0), (0.04, 0.03, 0.05), "br_paw")]),
}


def world(scale=(1.0, 1.0, 1.0)):
    return {name: tuple(c * k for c, k in zip(p, scale)) for name, _, p in BONES}


def local(scale=(1.0, 1.0, 1.0)):
    w = world(scale)
    return {name: tuple(a - b for a, b in zip(w[name], w[parent] if parent else (0, 0, 0)))
            for name, parent, _ in BONES}


def matrix_to_quat(m):
    """The game's conversion of a row-major rotation block into (x, y, z, w)."""
    def e(r, c):
        return m[4 * r + c]
    t = e(0, 0) + e(1, 1) + e(2, 2)
    if t > 0:
        w = math.sqrt(t + 1) / 2
        f = 1 / (4 * w)
        return ((e(1, 2) - e(2, 1)) * f, (e(2, 0) - e(0, 2)) * f, (e(0, 1) - e(1, 0)) * f, w)
    if e(0, 0) > e(1, 1) and e(0, 0) > e(2, 2):
        x = math.sqrt(e(0, 0) - e(1, 1) - e(2, 2) + 1) / 2
        f = 1 / (4 * x)
        return (x, (e(1, 0) + e(0, 1)) * f, (e(2, 0) + e(0, 2)) * f, (e(1, 2) - e(2, 1)) * f)
    if e(1, 1) > e(2, 2):
        y = math.sqrt(e(1, 1) - e(0, 0) - e(2, 2) + 1) / 2
        f = 1 / (4 * y)
        return ((e(1, 0) + e(0, 1)) * f, y, (e(2, 1) + e(1, 2)) * f, (e(2, 0) - e(0, 2)) * f)
    z = math.sqrt(e(2, 2) - e(0, 0) - e(1, 1) + 1) / 2
    f = 1 / (4 * z)
    return ((e(2, 0) + e(0, 2)) * f, (e(2, 1) + e(1, 2)) * f, z, (e(0, 1) - e(1, 0)) * f)


def f32(values):
    return "  f32 " + charbuild.nums(values) + "\n"


def model_description(species):
    skin, scale, parts = SPECIES[species]
    shape = charbuild.Shape()
    for centre, size, bone in parts:
        shape.box(lambda p: p, tuple(c * k for c, k in zip(centre, scale)),
                  tuple(c * k for c, k in zip(size, scale)), bone)
    names = [name for name, _, _ in BONES]
    w = world(scale)
    text = "# The %s: its skeleton, then its skinned body.\nchunk skel\n  i32 %d\n" % (species, len(BONES))
    for name, parent, _ in BONES:
        text += "  str %s\n  str %s\n" % (name, parent or '""')
        text += f32(charbuild.translation_matrix(w[name])) + f32(local(scale)[name]) + f32((0, 0, 0, 1))
    text += "end\n"
    # One vertex per (position, texture coordinate) pair.
    vertices, index_of, indices = [], {}, []
    for triangle in shape.triangles:
        for corner in triangle:
            if corner not in index_of:
                index_of[corner] = len(vertices)
                vertices.append(corner)
            indices.append(index_of[corner])
    positions = [shape.positions[p] for p, _ in vertices]
    low = [min(p[i] for p in positions) for i in range(3)]
    high = [max(p[i] for p in positions) for i in range(3)]
    stem = "pet_%s_%s" % (species, skin)
    text += "chunk mesh\n  str %s\n  str 3d/%s/textures/%s_coat_0_fur.png\n" % (stem, species, stem)
    text += f32(low + high) + "  i32 %d\n  i16 %s\n" % (len(indices), " ".join(map(str, indices)))
    text += "  i32 %d\n" % len(vertices)
    for p, t in vertices:
        u, v = shape.uvs[t]
        text += f32(shape.positions[p] + (u, v))
    text += "  i32 %d\n" % len(vertices)
    for p, _ in vertices:
        text += "  i32 1 %d\n  f32 1\n" % names.index(shape.joints[p])
    text += "  i32 %d\n" % len(names)
    text += "".join("  str %s\n" % name for name in names)
    for name in names:
        text += f32(charbuild.translation_matrix(tuple(-c for c in w[name])))
    return text + "end\n"


FRAMES = 12


def swing(ph, amount, offset=0.0):
    return amount * math.sin(2 * math.pi * ph + offset)


def walk(ph, amount):
    return {"fl_leg": (swing(ph, amount), 0, 0), "br_leg": (swing(ph, amount), 0, 0),
            "fr_leg": (-swing(ph, amount), 0, 0), "bl_leg": (-swing(ph, amount), 0, 0)}


# The nine actions, in the order the game numbers them.
ACTIONS = {
    "idle1": lambda b, ph: {"tail": (swing(ph, 10), swing(ph, 20), 0), "head": (swing(ph, 3), 0, 0)}.get(b),
    "walk": lambda b, ph: dict(walk(ph, 25), tail=(20, swing(ph, 10), 0), head=(swing(2 * ph, 3), 0, 0)).get(b),
    "happy": lambda b, ph: {"tail": (40, swing(2 * ph, 30), 0), "head": (-10, swing(ph, 15), 0),
                            "chest": (-swing(ph, 5) - 5, 0, 0)}.get(b),
    "unhappy": lambda b, ph: {"head": (25, swing(ph, 20), 0), "tail": (-20, 0, 0), "chest": (8, 0, 0)}.get(b),
    "dig": lambda b, ph: {"fl_leg": (-40 + swing(2 * ph, 30), 0, 0), "fr_leg": (-40 - swing(2 * ph, 30), 0, 0),
                          "chest": (15, 0, 0), "head": (20, 0, 0), "tail": (30, 0, 0)}.get(b),
    "climb": lambda b, ph: {"fl_leg": (-70 + swing(ph, 20), 0, 0), "fr_leg": (-70 - swing(ph, 20), 0, 0),
                            "bl_leg": (-20 - swing(ph, 15), 0, 0), "br_leg": (-20 + swing(ph, 15), 0, 0),
                            "chest": (-25, 0, 0), "head": (-10, 0, 0), "tail": (-10, 0, 0)}.get(b),
    "unhappywalk": lambda b, ph: dict(walk(ph, 12), tail=(-25, swing(ph, 5), 0), head=(20, 0, 0)).get(b),
    "unhappyidle": lambda b, ph: {"head": (25 + swing(ph, 3), 0, 0), "tail": (-25, 0, 0),
                                  "chest": (6, 0, 0)}.get(b),
    "call": lambda b, ph: {"head": (-30 + swing(2 * ph, 10), 0, 0), "chest": (-12, 0, 0),
                           "tail": (35, swing(2 * ph, 25), 0)}.get(b),
}


def animation_description(species, action):
    pose = ACTIONS[action]
    loc = local(SPECIES[species][1])
    # The animation is named by its file, as the game asks for it.
    text = "# The %s's %s: one track per bone, %d frames.\nchunk anim\n  str 3d/%s/anims/pet_%s_%s\n  i32 %d\n" % (
        species, action, FRAMES, species, species, action, len(BONES))
    for name, _, _ in BONES:
        rotations, translations = "", ""
        for frame in range(FRAMES):
            angles = pose(name, frame / float(FRAMES)) or (0, 0, 0)
            m = charbuild.pose_matrix(loc[name], *angles)
            rotations += f32(matrix_to_quat(m))
            translations += f32(loc[name])
        text += "  str %s\n  i32 %d\n%s%s" % (name, FRAMES, rotations, translations)
    return text + "end\n"


def main():
    tool = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/tools/vt3dtool/vt3dtool")
    assets = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "assets")
    for species, (skin, _, _) in SPECIES.items():
        folder = os.path.join(assets, "3d", species)
        for sub in ("textures", "anims"):
            os.makedirs(os.path.join(folder, sub), exist_ok=True)

        def write(name, description):
            with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
                f.write(description)
            try:
                subprocess.run([tool, f.name, os.path.join(folder, name)], check=True)
            finally:
                os.unlink(f.name)

        write("pet_%s_%s.p3d" % (species, skin), model_description(species))
        for action in ACTIONS:
            write(os.path.join("anims", "pet_%s_%s.p3d" % (species, action)), animation_description(species, action))

        # Layer 0 is the coat, layer 1 its markings; both are grey so the palette tints them. The tint is an
        # overlay, which leaves white white: the markings are mid-grey so that they take their colour as it is.
        def coat(x, y):
            g = 200 if (x // 3 + y // 5) % 2 else 160
            return (g, g, g, 255)

        def markings(x, y):
            return (128, 128, 128, 255 if (x + 2 * y) % 7 < 2 else 0)

        stem = "pet_%s_%s_coat" % (species, skin)
        charbuild.write_png(os.path.join(folder, "textures", stem + "_0_fur.png"), 16, 16, coat)
        charbuild.write_png(os.path.join(folder, "textures", stem + "_1_fur.png"), 16, 16, markings)


if __name__ == "__main__":
    main()

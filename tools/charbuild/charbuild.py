#!/usr/bin/env python3
# charbuild: a procedural low-poly humanoid in the COLLADA subset the game reads. It writes, for a male and
# a female body, the skinned naked body that carries the skeleton, the eyes, eyebrows, mouth, hair and
# clothing shells (shirt, t-shirt, trousers, coat), the cap, the held watering can and daisies for both,
# their textures, and the baked body actions under anims/.
# Run from the repository root: python3 tools/charbuild/charbuild.py [<assets folder>]
import math
import os
import struct
import sys
import zlib

# ---- numbers and files -------------------------------------------------------------------------------


def num(x):
    """Short decimal text: four decimals at most, no trailing zeros."""
    text = "%.4f" % x
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def nums(values):
    return " ".join(num(v) for v in values)


def write_png(path, width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


# ---- the skeleton ------------------------------------------------------------------------------------

# Joint name, parent, world position in centimetres (rest pose, no rotation), for the male body; the
# character stands on the origin facing +z.
JOINTS = [
    ("hips", None, (0, 95, 0)),
    ("spine", "hips", (0, 107, 0)),
    ("chest", "spine", (0, 125, 0)),
    ("neck", "chest", (0, 145, 0)),
    ("head", "neck", (0, 153, 0)),
    ("l_shoulder", "chest", (18, 140, 0)),
    ("l_elbow", "l_shoulder", (18, 112, 0)),
    ("l_hand", "l_elbow", (18, 88, 0)),
    ("r_shoulder", "chest", (-18, 140, 0)),
    ("r_elbow", "r_shoulder", (-18, 112, 0)),
    ("r_hand", "r_elbow", (-18, 88, 0)),
    ("r_prop", "r_hand", (-18, 80, 4)),
    ("l_thigh", "hips", (9, 92, 0)),
    ("l_knee", "l_thigh", (9, 50, 0)),
    ("l_foot", "l_knee", (9, 8, 0)),
    ("l_toe", "l_foot", (9, 2, 10)),
    ("r_thigh", "hips", (-9, 92, 0)),
    ("r_knee", "r_thigh", (-9, 50, 0)),
    ("r_foot", "r_knee", (-9, 8, 0)),
    ("r_toe", "r_foot", (-9, 2, 10)),
]

# The female body: a little smaller, with narrower shoulders.
BODIES = {
    "m": {"scale": 1.0, "shoulder": 1.0, "hip": 1.0},
    "f": {"scale": 0.94, "shoulder": 0.85, "hip": 1.08},
}


def body_point(gender, p):
    b = BODIES[gender]
    x, y, z = p
    x *= b["shoulder"] if y > 120 else b["hip"] if y < 100 else 1.0
    return (x * b["scale"], y * b["scale"], z * b["scale"])


def joint_world(gender):
    return {name: body_point(gender, p) for name, _, p in JOINTS}


def joint_local(gender):
    world = joint_world(gender)
    local = {}
    for name, parent, _ in JOINTS:
        w = world[name]
        pw = world[parent] if parent else (0, 0, 0)
        local[name] = tuple(a - b for a, b in zip(w, pw))
    return local


def translation_matrix(t):
    return [1, 0, 0, t[0], 0, 1, 0, t[1], 0, 0, 1, t[2], 0, 0, 0, 1]


def rotation_matrix(rx, ry, rz):
    """Column-vector rotation, row by row: about x, then y, then z (degrees)."""
    ax, ay, az = (math.radians(a) for a in (rx, ry, rz))
    cx, sx, cy, sy, cz, sz = math.cos(ax), math.sin(ax), math.cos(ay), math.sin(ay), math.cos(az), math.sin(az)
    x = [[1, 0, 0], [0, cx, -sx], [0, sx, cx]]
    y = [[cy, 0, sy], [0, 1, 0], [-sy, 0, cy]]
    z = [[cz, -sz, 0], [sz, cz, 0], [0, 0, 1]]

    def mul(a, b):
        return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]

    return mul(z, mul(y, x))


def pose_matrix(translation, rx=0.0, ry=0.0, rz=0.0):
    r = rotation_matrix(rx, ry, rz)
    return [r[0][0], r[0][1], r[0][2], translation[0], r[1][0], r[1][1], r[1][2], translation[1],
            r[2][0], r[2][1], r[2][2], translation[2], 0, 0, 0, 1]


def visual_scene(gender, skinned=None):
    """The joint nodes (every document carries them) and, for a skinned geometry, its controller instance."""
    local = joint_local(gender)
    children = {}
    for name, parent, _ in JOINTS:
        children.setdefault(parent, []).append(name)

    def node(name, depth):
        pad = " " * depth
        text = '%s<node id="%s" sid="%s" name="%s" type="JOINT">\n' % (pad, name, name, name)
        text += "%s <matrix>%s</matrix>\n" % (pad, nums(translation_matrix(local[name])))
        for child in children.get(name, []):
            text += node(child, depth + 1)
        return text + "%s</node>\n" % pad

    text = '  <visual_scene id="scene" name="scene">\n   <node id="rig" name="rig" type="NODE">\n'
    text += node("hips", 4)
    text += "   </node>\n"
    if skinned:
        geometry, material = skinned
        text += ('   <node id="%s-node" name="%s" type="NODE">\n'
                 '    <instance_controller url="#%s-skin"><bind_material><technique_common>'
                 '<instance_material symbol="%s-sg" target="#%s-material"/></technique_common></bind_material>'
                 '</instance_controller>\n   </node>\n') % (geometry, geometry, geometry, material, material)
    return "<library_visual_scenes>\n" + text + "  </visual_scene>\n </library_visual_scenes>\n"


# ---- geometry ----------------------------------------------------------------------------------------


class Shape:
    """Positions, texture coordinates and triangles (position, texture index pairs) bound to joints."""

    def __init__(self):
        self.positions = []
        self.joints = []
        self.uvs = [(0, 0), (1, 0), (1, 1), (0, 1)]
        self.triangles = []

    def box(self, point, centre, size, joint):
        cx, cy, cz = centre
        sx, sy, sz = (s / 2.0 for s in size)
        base = len(self.positions)
        for i in range(8):
            p = (cx + (sx if i & 1 else -sx), cy + (sy if i & 2 else -sy), cz + (sz if i & 4 else -sz))
            self.positions.append(point(p))
            self.joints.append(joint)
        faces = [((1, 3, 7, 5), (1, 0, 0)), ((0, 4, 6, 2), (-1, 0, 0)), ((2, 6, 7, 3), (0, 1, 0)),
                 ((0, 1, 5, 4), (0, -1, 0)), ((4, 5, 7, 6), (0, 0, 1)), ((0, 2, 3, 1), (0, 0, -1))]
        for corners, normal in faces:
            a, b, c = (self.positions[base + k] for k in corners[:3])
            u = [b[i] - a[i] for i in range(3)]
            v = [c[i] - a[i] for i in range(3)]
            n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
            order = list(corners)
            # Counter-clockwise seen from outside, as COLLADA faces are.
            if sum(n[i] * normal[i] for i in range(3)) < 0:
                order.reverse()
            quad = [(base + order[k], k) for k in range(4)]
            self.triangles.append((quad[0], quad[1], quad[2]))
            self.triangles.append((quad[0], quad[2], quad[3]))


def geometry_document(gender, geometry, shape, texture):
    """A skinned geometry with its material chain and the whole skeleton."""
    world = joint_world(gender)
    names = [name for name, _, _ in JOINTS]
    image = geometry + "-image"
    material = geometry
    positions = [c for p in shape.positions for c in p]
    uvs = [c for uv in shape.uvs for c in uv]
    p = " ".join("%d %d" % corner for triangle in shape.triangles for corner in triangle)
    binds = []
    for name in names:
        binds += translation_matrix(tuple(-c for c in world[name]))
    vcount = " ".join("1" for _ in shape.joints)
    v = " ".join("%d 0" % names.index(j) for j in shape.joints)
    return ('<?xml version="1.0" encoding="utf-8"?>\n<COLLADA version="1.4.1">\n'
            ' <asset><unit name="centimeter" meter="0.01"/><up_axis>Y_UP</up_axis></asset>\n'
            ' <library_images><image id="%s"><init_from>file:///art/textures/%s</init_from></image>'
            '</library_images>\n'
            ' <library_effects><effect id="%s-effect"><profile_COMMON><newparam sid="%s-surface">'
            '<surface type="2D"><init_from>%s</init_from></surface></newparam></profile_COMMON></effect>'
            '</library_effects>\n'
            ' <library_materials><material id="%s-material"><instance_effect url="#%s-effect"/></material>'
            '</library_materials>\n'
            ' <library_geometries><geometry id="%s" name="%s"><mesh>\n'
            '  <source id="%s-positions" name="position"><float_array count="%d">%s</float_array></source>\n'
            '  <source id="%s-uv" name="map1"><float_array count="%d">%s</float_array></source>\n'
            '  <triangles material="%s-sg" count="%d"><input semantic="VERTEX" offset="0"/>'
            '<input semantic="TEXCOORD" offset="1"/><p>%s</p></triangles>\n'
            ' </mesh></geometry></library_geometries>\n'
            ' <library_controllers><controller id="%s-skin"><skin source="#%s">\n'
            '  <source id="%s-joints"><Name_array count="%d">%s</Name_array></source>\n'
            '  <source id="%s-bind_poses"><float_array count="%d">%s</float_array></source>\n'
            '  <source id="%s-weights"><float_array count="1">1</float_array></source>\n'
            '  <vertex_weights count="%d"><vcount>%s</vcount><v>%s</v></vertex_weights>\n'
            ' </skin></controller></library_controllers>\n %s</COLLADA>\n') % (
                image, texture, image, image, image, material, image, geometry, geometry,
                geometry, len(positions), nums(positions), geometry, len(uvs), nums(uvs),
                material, len(shape.triangles), p, geometry, geometry, geometry, len(names), " ".join(names),
                geometry, 16 * len(names), nums(binds), geometry, len(shape.joints), vcount, v,
                visual_scene(gender, (geometry, material)))


def mirrored(parts):
    """Parts given for the left side ("l_" joints, x > 0) are added for the right side as well."""
    out = []
    for centre, size, joint in parts:
        out.append((centre, size, joint))
        if joint.startswith("l_"):
            out.append(((-centre[0], centre[1], centre[2]), size, "r_" + joint[2:]))
    return out


BODY = mirrored([
    ((0, 97, 0), (30, 16, 18), "hips"), ((0, 114, 0), (28, 16, 16), "spine"), ((0, 133, 0), (34, 22, 18), "chest"),
    ((0, 148, 0), (8, 8, 8), "neck"), ((0, 162, 0), (20, 22, 20), "head"),
    ((18, 126, 0), (8, 26, 8), "l_shoulder"), ((18, 100, 0), (7, 24, 7), "l_elbow"), ((18, 84, 0), (6, 9, 5), "l_hand"),
    ((9, 71, 0), (12, 40, 12), "l_thigh"), ((9, 29, 0), (10, 40, 10), "l_knee"), ((9, 4, 4), (10, 8, 22), "l_foot"),
])

PARTS = {
    # Both eyes and both eyebrows hang on the head, which has no left and right joints to mirror.
    "eyes_generic": [((4, 164, 10.2), (3.5, 3.5, 1), "head"), ((-4, 164, 10.2), (3.5, 3.5, 1), "head")],
    "eyebrows_basic": [((4, 168, 10.4), (5, 1.2, 1), "head"), ((-4, 168, 10.4), (5, 1.2, 1), "head")],
    "mouth_smile": [((0, 156, 10.4), (7, 1.6, 1), "head")],
    "top_shirt": mirrored([((0, 133, 0), (36, 24, 20), "chest"), ((0, 114, 0), (30, 18, 18), "spine"),
                           ((18, 132, 0), (10, 14, 10), "l_shoulder")]),
    "top_tshirt": mirrored([((0, 133, 0), (35, 24, 19), "chest"), ((0, 114, 0), (29, 18, 17), "spine")]),
    "jacket_coat": mirrored([((0, 131, 0), (38, 28, 22), "chest"), ((0, 112, 0), (32, 20, 20), "spine"),
                             ((0, 98, 0), (33, 12, 21), "hips"), ((18, 126, 0), (11, 28, 11), "l_shoulder"),
                             ((18, 104, 0), (9, 16, 9), "l_elbow")]),
    "bot_pants": mirrored([((0, 97, 0), (32, 18, 20), "hips"), ((9, 71, 0), (14, 42, 14), "l_thigh"),
                           ((9, 31, 0), (12, 38, 12), "l_knee")]),
}
HAIR = {
    "m": ("hair_short", [((0, 173, -1), (22, 6, 22), "head"), ((0, 165, -10.5), (22, 14, 3), "head")]),
    # The fringe ends above the eyebrows (y 168), so the whole face shows under it.
    "f": ("hair_long", [((0, 173, -1), (22, 6, 22), "head"), ((0, 154, -10.5), (23, 34, 3), "head"),
                         ((0, 171, 9), (22, 4, 3), "head")]),
}
CAP = [((0, 174, 0), (23, 5, 23), "head"), ((0, 172, 13), (20, 2, 8), "head")]
BOUQUET = [((-18, 78, 8), (4, 10, 4), "r_prop"), ((-18, 86, 8), (9, 6, 9), "r_prop")]
CAN = [((-18, 72, 8), (10, 12, 9), "r_prop"), ((-18, 76, 16), (3, 3, 10), "r_prop")]

# ---- textures ----------------------------------------------------------------------------------------


def grey(level, alpha=255):
    return lambda x, y: (level, level, level, alpha)


def stripes(a, b):
    return lambda x, y: (a, a, a, 255) if (y // 4) % 2 else (b, b, b, 255)


def shading(x, y):
    """A shading layer over the tinted skin: darker towards the edges of every face."""
    edge = min(x, y, 15 - x, 15 - y)
    return (0, 0, 0, max(0, 70 - 25 * edge))


def eye(x, y):
    d = (x - 7.5) ** 2 + (y - 7.5) ** 2
    return (20, 20, 30, 255) if d < 12 else (250, 250, 250, 255)


def eye_of(iris):
    def coloured(x, y):
        d = (x - 7.5) ** 2 + (y - 7.5) ** 2
        return (20, 20, 30, 255) if d < 5 else iris if d < 24 else (250, 250, 250, 255)
    return coloured


# The eyes on offer: the dark default and three iris colours, one texture set each.
EYES = [("def", eye), ("blue", eye_of((50, 110, 210, 255))), ("green", eye_of((50, 150, 70, 255))),
        ("brown", eye_of((120, 75, 35, 255)))]


def daisy(x, y):
    return (250, 240, 120, 255) if abs(x - 7.5) + abs(y - 7.5) < 3 else (245, 245, 245, 255)


def can(x, y):
    return (80, 150, 90, 255) if (x + y) % 8 else (60, 120, 70, 255)


# Texture file names: gender_slot_model_set_layer[_palette]; tinted layers are mid grey (just below one
# half), so the overlay tint gives about the palette colour itself.
def textures(gender):
    hair = HAIR[gender][0]
    return [
        ("%s_skin_naked_generic_0_skin.png" % gender, 16, grey(127)),
        ("%s_skin_naked_generic_1.png" % gender, 16, shading),
    ] + [("%s_eyes_generic_%s_0.png" % (gender, name), 16, pixel) for name, pixel in EYES] + [
        ("%s_eyes_generic_blink_0_skin.png" % gender, 16, grey(120)),
        ("%s_eyebrows_basic_def_0_hair.png" % gender, 8, grey(90)),
        ("%s_mouth_smile_def_0.png" % gender, 8, lambda x, y: (170, 60, 60, 255)),
        ("%s_top_shirt_basic_0_cloth.png" % gender, 16, stripes(127, 100)),
        ("%s_top_tshirt_blue_0_cloth.png" % gender, 16, grey(125)),
        ("%s_bot_pants_basic_0_cloth.png" % gender, 16, grey(110)),
        ("%s_jacket_coat_basic_0_cloth.png" % gender, 16, stripes(120, 100)),
        ("%s_%s_def_0_hair.png" % (gender, hair), 16, stripes(127, 110)),
    ]


# ---- animations --------------------------------------------------------------------------------------

FRAMES = 12


def swing(phase, amount, offset=0.0):
    return amount * math.sin(2 * math.pi * phase + offset)


def idle(j, ph):
    return {"chest": (swing(ph, 1.5), 0, 0), "head": (swing(ph, 2, 1), swing(ph, 3), 0),
            "l_shoulder": (0, 0, 4 + swing(ph, 1)), "r_shoulder": (0, 0, -4 - swing(ph, 1))}.get(j)


def walk(j, ph):
    return {"l_thigh": (swing(ph, 25), 0, 0), "r_thigh": (-swing(ph, 25), 0, 0),
            "l_knee": (max(0, -swing(ph, 35)), 0, 0), "r_knee": (max(0, swing(ph, 35)), 0, 0),
            "l_shoulder": (-swing(ph, 20), 0, 5), "r_shoulder": (swing(ph, 20), 0, -5),
            "l_elbow": (-10, 0, 0), "r_elbow": (-10, 0, 0), "chest": (0, swing(ph, 4), 0)}.get(j)


def harvest(j, ph):
    bend = 30 + swing(ph, 10)
    return {"spine": (bend, 0, 0), "chest": (bend * 0.5, 0, 0), "l_shoulder": (-60 - swing(ph, 15), 0, 0),
            "r_shoulder": (-60 + swing(ph, 15), 0, 0), "l_knee": (20, 0, 0), "r_knee": (20, 0, 0),
            "l_thigh": (-20, 0, 0), "r_thigh": (-20, 0, 0)}.get(j)


def waterplant(j, ph):
    return {"r_shoulder": (-50, 0, -5), "r_elbow": (-20, 0, 0), "r_hand": (swing(ph, 25) - 20, 0, 0),
            "chest": (8, 0, 0), "head": (15, 0, 0)}.get(j)


def craft(j, ph):
    return {"l_shoulder": (-40, 0, 10), "r_shoulder": (-40, 0, -10), "l_elbow": (-50 + swing(ph, 15), 0, 0),
            "r_elbow": (-50 - swing(ph, 15), 0, 0), "head": (20, 0, 0)}.get(j)


def laugh(j, ph):
    return {"chest": (-8 + swing(2 * ph, 5), 0, 0), "head": (-15 + swing(2 * ph, 6), 0, 0),
            "l_shoulder": (0, 0, 10), "r_shoulder": (0, 0, -10)}.get(j)


def wave(j, ph):
    return {"r_shoulder": (0, 0, -150), "r_elbow": (0, 0, swing(ph, 30)), "head": (0, 10, 0)}.get(j)


def cheer(j, ph):
    up = 160 + swing(ph, 10)
    return {"l_shoulder": (0, 0, up), "r_shoulder": (0, 0, -up), "chest": (-5, 0, 0), "head": (-10, 0, 0),
            "l_knee": (max(0, swing(ph, 20)), 0, 0), "r_knee": (max(0, swing(ph, 20)), 0, 0)}.get(j)


def clapping(j, ph):
    clap = 30 + swing(2 * ph, 14)
    return {"l_shoulder": (-45, clap, 0), "r_shoulder": (-45, -clap, 0), "l_elbow": (-40, 0, 0),
            "r_elbow": (-40, 0, 0)}.get(j)


def unhappy(j, ph):
    return {"head": (30, swing(ph, 8), 0), "chest": (12, 0, 0), "l_shoulder": (0, 0, -4),
            "r_shoulder": (0, 0, 4)}.get(j)


# Bounce of the hips per action, in centimetres.
def hips_offset(action, ph):
    if action == "walk":
        return (0, 1.5 * abs(math.sin(2 * math.pi * ph)), 0)
    if action == "cheer":
        return (0, 3 * max(0, math.sin(2 * math.pi * ph)), 0)
    if action == "harvest":
        return (0, -6, 0)
    return (0, 0, 0)


ACTIONS = {"idle1": idle, "walk": walk, "harvest": harvest, "waterplant": waterplant, "craft": craft,
           "laugh": laugh, "wave": wave, "cheer": cheer, "clapping": clapping, "unhappy": unhappy}
# The male body has its own files for the first six actions; the others exist for the female body only.
MALE_ACTIONS = ["idle1", "walk", "harvest", "waterplant", "craft", "laugh"]


def animation_document(gender, action):
    local = joint_local(gender)
    pose = ACTIONS[action]
    text = ""
    for name, _, _ in JOINTS:
        matrices = []
        moved = False
        for frame in range(FRAMES):
            ph = frame / float(FRAMES)
            angles = pose(name, ph) or (0, 0, 0)
            t = local[name]
            if name == "hips":
                off = hips_offset(action, ph)
                t = tuple(a + b for a, b in zip(t, off))
            moved = moved or any(angles) or t != local[name]
            matrices += pose_matrix(t, *angles)
        # Joints that stay in their rest pose are left to the rest-pose tracks.
        if not moved:
            continue
        times = nums(f / 30.0 for f in range(FRAMES))
        text += ('  <animation id="%s.matrix"><sampler id="%s-sampler"><input semantic="INPUT" source="#%s-in"/>'
                 '<input semantic="OUTPUT" source="#%s-out"/><input semantic="INTERPOLATION" source="#%s-interp"/>'
                 '</sampler>\n   <source id="%s-in"><float_array count="%d">%s</float_array></source>\n'
                 '   <source id="%s-out"><float_array count="%d">%s</float_array></source>\n'
                 '   <channel source="#%s-sampler" target="%s/transform"/></animation>\n') % (
                     name, name, name, name, name, name, FRAMES, times, name, 16 * FRAMES, nums(matrices),
                     name, name)
    return ('<?xml version="1.0" encoding="utf-8"?>\n<COLLADA version="1.4.1">\n'
            ' <asset><unit name="centimeter" meter="0.01"/><up_axis>Y_UP</up_axis></asset>\n'
            ' <library_animations>\n%s </library_animations>\n %s</COLLADA>\n') % (text, visual_scene(gender))


# ---- output ------------------------------------------------------------------------------------------


def main():
    assets = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "assets")
    avatar = os.path.join(assets, "3d", "avatar")
    for folder in ("", "textures", "anims"):
        os.makedirs(os.path.join(avatar, folder), exist_ok=True)

    def write(name, text):
        with open(os.path.join(avatar, name), "w", newline="\n") as f:
            f.write(text)

    for gender in ("m", "f"):
        body = Shape()
        for part in BODY:
            body.box(lambda p: body_point(gender, p), *part)
        write("%s_skin_naked.dae" % gender,
              geometry_document(gender, "%s_skin_naked" % gender, body, "%s_skin_naked_generic_0_skin.png" % gender))
        hair, hair_parts = HAIR[gender]
        for model, parts in list(PARTS.items()) + [(hair, hair_parts)]:
            shape = Shape()
            for part in parts:
                shape.box(lambda p: body_point(gender, p), *part)
            geometry = "%s_%s" % (gender, model)
            texture = next(name for name, _, _ in textures(gender) if name.startswith(geometry + "_"))
            write(geometry + ".dae", geometry_document(gender, geometry, shape, texture))
        for name, size, pixel in textures(gender):
            write_png(os.path.join(avatar, "textures", name), size, size, pixel)
        for action in (MALE_ACTIONS if gender == "m" else list(ACTIONS)):
            write(os.path.join("anims", "%s_skin_naked_%s.dae" % (gender, action)),
                  animation_document(gender, action))
    # The watering can fits either hand: one file for both bodies.
    shape = Shape()
    for part in CAN:
        shape.box(lambda p: body_point("m", p), *part)
    write("all_held_wateringcan.dae", geometry_document("m", "all_held_wateringcan", shape,
                                                        "all_held_wateringcan_def_0.png"))
    write_png(os.path.join(avatar, "textures", "all_held_wateringcan_def_0.png"), 16, 16, can)
    # The daisies fit either hand too.
    shape = Shape()
    for part in BOUQUET:
        shape.box(lambda p: body_point("m", p), *part)
    write("all_held_bouquet.dae", geometry_document("m", "all_held_bouquet", shape, "all_held_bouquet_daisy_0.png"))
    write_png(os.path.join(avatar, "textures", "all_held_bouquet_daisy_0.png"), 16, 16, daisy)
    # The cap fits either head as well.
    shape = Shape()
    for part in CAP:
        shape.box(lambda p: body_point("m", p), *part)
    write("all_hat_cap.dae", geometry_document("m", "all_hat_cap", shape, "all_hat_cap_red_0_cloth.png"))
    write_png(os.path.join(avatar, "textures", "all_hat_cap_red_0_cloth.png"), 16, 16, grey(120))


if __name__ == "__main__":
    main()

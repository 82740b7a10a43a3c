#!/usr/bin/env python3
"""Writes the P3D description of the sample sprout: a tapered stem with a round head, skinned over three
bones, drawn toon-shaded and inked, with two animations ("Sway" and "Hop").

Usage: tools/p3dwrite/sprout.py [description file]   (default tools/p3dwrite/content/sprout.txt)
The description becomes assets/models/sprout.p3d through tools/p3dwrite/regenerate.sh.
"""
import math
import sys

RINGS = 9          # rings of the stem, bottom to top, over heights 0..2
SIDES = 10         # vertices per ring
HEAD_RINGS = 6     # latitude rings of the head, between its poles
HEAD_Y = 2.45
HEAD_R = 0.55
BONE_Y = [0.0, 1.0, 2.0]  # bind heights of root, stem and top


def fmt(x):
    s = "%.6f" % x
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def stem_weights(y):
    """Bone weights of a stem vertex at height y: linear between neighbouring bones."""
    if y <= BONE_Y[1]:
        t = y / BONE_Y[1]
        return [(0, 1 - t), (1, t)]
    t = min(1.0, (y - BONE_Y[1]) / (BONE_Y[2] - BONE_Y[1]))
    return [(1, 1 - t), (2, t)]


def build():
    verts = []    # (x, y, z, influences)
    tris = []
    for r in range(RINGS):
        y = 2.0 * r / (RINGS - 1)
        radius = 0.32 - 0.12 * y / 2.0
        for s in range(SIDES):
            a = 2 * math.pi * s / SIDES
            verts.append((radius * math.cos(a), y, radius * math.sin(a), stem_weights(y)))
    for r in range(RINGS - 1):
        for s in range(SIDES):
            a = r * SIDES + s
            b = r * SIDES + (s + 1) % SIDES
            c = a + SIDES
            d = b + SIDES
            tris += [(a, c, b), (b, c, d)]
    # The head: a sphere on the top bone, poles included.
    first = len(verts)
    verts.append((0.0, HEAD_Y - HEAD_R, 0.0, [(2, 1.0)]))
    for r in range(1, HEAD_RINGS + 1):
        phi = math.pi * r / (HEAD_RINGS + 1)
        y = HEAD_Y - HEAD_R * math.cos(phi)
        rr = HEAD_R * math.sin(phi)
        for s in range(SIDES):
            a = 2 * math.pi * s / SIDES
            verts.append((rr * math.cos(a), y, rr * math.sin(a), [(2, 1.0)]))
    top = len(verts)
    verts.append((0.0, HEAD_Y + HEAD_R, 0.0, [(2, 1.0)]))
    for s in range(SIDES):
        tris.append((first, first + 1 + s, first + 1 + (s + 1) % SIDES))
    for r in range(HEAD_RINGS - 1):
        for s in range(SIDES):
            a = first + 1 + r * SIDES + s
            b = first + 1 + r * SIDES + (s + 1) % SIDES
            tris += [(a, a + SIDES, b), (b, a + SIDES, b + SIDES)]
    last = first + 1 + (HEAD_RINGS - 1) * SIDES
    for s in range(SIDES):
        tris.append((last + s, top, last + (s + 1) % SIDES))
    return verts, tris


def quat_z(degrees):
    h = math.radians(degrees) / 2
    return (0.0, 0.0, math.sin(h), math.cos(h))


def channel(out, node, keys):
    out.append('  channel { bone_name "%s"' % node)
    for q, t, s in keys:
        out.append("    rotation %s  translation %s  scale %s" % (
            " ".join(map(fmt, q)), " ".join(map(fmt, t)), " ".join(map(fmt, s))))
    out.append("  }")


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "tools/p3dwrite/content/sprout.txt"
    verts, tris = build()
    out = ["# The sample sprout, written by tools/p3dwrite/sprout.py: a stem and head skinned over three bones,",
           "# toon-shaded over models/ramp.png and inked, with the animations Sway and Hop."]
    out.append("skin {")
    out.append('  name "SproutSkin"')
    out.append("  mesh {")
    out.append('    name "SproutMesh"')
    for x, y, z, _ in verts:
        out.append("    vertex { position %s %s %s }" % (fmt(x), fmt(y), fmt(z)))
    out.append("    indices " + " ".join("%d %d %d" % t for t in tris))
    out.append("  }")
    for _, _, _, inf in verts:
        inf = [(b, w) for b, w in inf if w > 0]
        out.append("  influences { bone_indices %s  weights %s }" % (
            " ".join(str(b) for b, _ in inf), " ".join(fmt(w) for _, w in inf)))
    for name in ("root", "stem", "top"):
        out.append('  bone_name "%s"' % name)
    for y in BONE_Y:
        # The inverse of the bone's bind world matrix, a translation down by its height (column vectors).
        out.append("  inverse_bind_matrix 1 0 0 0  0 1 0 %s  0 0 1 0  0 0 0 1" % fmt(-y))
    out.append("}")
    out.append("model {")
    out.append('  name "Sprout"')
    out.append("  skeleton {")
    out.append('    name "SproutRig"')
    out.append('    bone { joint_name "root" node_id "Root" parent_index -1  rotation 0 0 0 1 }')
    out.append('    bone { joint_name "stem" node_id "Stem"  position 0 1 0  rotation 0 0 0 1 }')
    out.append('    bone { joint_name "top" node_id "Top" parent_index 1  position 0 1 0  rotation 0 0 0 1 }')
    out.append("  }")
    out.append('  mesh { mesh_name "SproutSkin" flag 1')
    out.append("    effect {")
    out.append("      abstract { depth_write 1 depth_test 1 color_write 1 blend_mode 3 cull_mode 2 }")
    out.append('      toon { texture2 "models/ramp.png" material { diffuse 0xFF8FD16A } }')
    out.append("      next {")
    out.append("        abstract { depth_write 0 depth_test 1 color_write 1 blend_mode 3 cull_mode 2 }")
    out.append("        basic { }")
    out.append("        effect3d { }")
    out.append("        inking { ink_color 0xFF1E2A14 line_width 2.5 }")
    out.append("      }")
    out.append("    }")
    out.append("  }")
    out.append("  transform 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1")
    out.append("}")
    one = (1.0, 1.0, 1.0)
    out.append("animation {")
    out.append('  name "Sway"')
    out.append("  length 2")
    channel(out, "Stem", [(quat_z(a), (0, 1, 0), one) for a in (0, 12, 0, -12, 0)])
    channel(out, "Top", [(quat_z(a), (0, 1, 0), one) for a in (0, 18, 0, -18, 0)])
    out.append("}")
    out.append("animation {")
    out.append('  name "Hop"')
    out.append("  length 1")
    channel(out, "Root", [((0, 0, 0, 1), (0, y, 0), one) for y in (0, 0.35, 0.5, 0.35, 0)])
    channel(out, "Stem", [((0, 0, 0, 1), (0, 1, 0), s) for s in
                          ((1.15, 0.85, 1.15), (0.95, 1.08, 0.95), (1, 1, 1), (0.95, 1.08, 0.95), (1.15, 0.85, 1.15))])
    out.append("}")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()

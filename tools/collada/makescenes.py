# Builds three small scenes and writes them with the modelling tool's COLLADA exporter: a skinned arm of
# three bones bending over 20 frames, a vertex-coloured box, and a textured, lit plane with its texture.
# Also writes the sample arm drawn on the 3D demo page: upright along +Y, with a coloured material.
# Run: blender -b --python tools/collada/makescenes.py -- [<test data folder> [<sample folder>]]
import os
import struct
import sys
import zlib

import bpy

argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
out = os.path.abspath(argv[0] if argv else "tests/vtlib/core/model/collada/data")
samples = os.path.abspath(argv[1] if len(argv) > 1 else "assets/models")
os.makedirs(os.path.join(out, "textures"), exist_ok=True)


def reset():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    bpy.context.scene.render.fps = 20


def export(name, folder=None):
    bpy.ops.wm.collada_export(
        filepath=os.path.join(folder or out, name),
        triangulate=True,
        include_armatures=True,
        include_animations=True,
        export_animation_type_selection="sample",
        sampling_rate=1,
        export_object_transformation_type_selection="matrix",
        export_animation_transformation_type_selection="matrix",
        use_blender_profile=False,
        limit_precision=True,
        sort_by_name=True,
    )


def write_png(path, width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows)))
        f.write(chunk(b"IEND", b""))


def arm(filename="arm.dae", folder=None, upright=False):
    reset()

    # Along +Z for the tests, along +Y (the demo page's up) for the sample.
    def at(x, y, along):
        return (x, along, y) if upright else (x, y, along)

    # Three bones, each one unit long.
    bpy.ops.object.armature_add(enter_editmode=True, location=(0, 0, 0))
    rig = bpy.context.object
    rig.name = "Rig"
    bones = rig.data.edit_bones
    first = bones[0]
    first.name = "Shoulder"
    first.head, first.tail = at(0, 0, 0), at(0, 0, 1)
    parent = first
    for name, z in (("Elbow", 1), ("Wrist", 2)):
        bone = bones.new(name)
        bone.head, bone.tail = at(0, 0, z), at(0, 0, z + 1)
        bone.parent = parent
        bone.use_connect = True
        parent = bone
    bpy.ops.object.mode_set(mode="OBJECT")

    # A square column of four rings, skinned by ring to the bones.
    verts, faces = [], []
    for ring in range(4):
        for x, y in ((-0.2, -0.2), (0.2, -0.2), (0.2, 0.2), (-0.2, 0.2)):
            verts.append(at(x, y, float(ring)))
    for ring in range(3):
        for side in range(4):
            a, b = ring * 4 + side, ring * 4 + (side + 1) % 4
            # Swapping Y and Z mirrors the column, so the upright faces wind the other way to face outwards.
            faces.append((a + 4, b + 4, b, a) if upright else (a, b, b + 4, a + 4))
    mesh = bpy.data.meshes.new("ArmMesh")
    mesh.from_pydata(verts, [], faces)
    body = bpy.data.objects.new("Arm", mesh)
    bpy.context.collection.objects.link(body)
    groups = {name: body.vertex_groups.new(name=name) for name in ("Shoulder", "Elbow", "Wrist")}
    for ring in range(4):
        ids = [ring * 4 + i for i in range(4)]
        if ring == 0:
            groups["Shoulder"].add(ids, 1.0, "REPLACE")
        elif ring == 1:
            groups["Shoulder"].add(ids, 0.5, "REPLACE")
            groups["Elbow"].add(ids, 0.5, "REPLACE")
        elif ring == 2:
            groups["Elbow"].add(ids, 0.6, "REPLACE")
            groups["Wrist"].add(ids, 0.4, "REPLACE")
        else:
            groups["Wrist"].add(ids, 1.0, "REPLACE")
    body.parent = rig
    modifier = body.modifiers.new("Skin", "ARMATURE")
    modifier.object = rig
    if upright:
        material = bpy.data.materials.new("Clay")
        material.use_nodes = True
        material.node_tree.nodes["Principled BSDF"].inputs["Base Color"].default_value = (0.85, 0.45, 0.2, 1.0)
        material.diffuse_color = (0.85, 0.45, 0.2, 1.0)
        mesh.materials.append(material)

    # The elbow and wrist bend a quarter turn and back.
    bpy.context.scene.frame_start, bpy.context.scene.frame_end = 0, 20
    bpy.context.view_layer.objects.active = rig
    bpy.ops.object.mode_set(mode="POSE")
    for frame, angle in ((0, 0.0), (10, 0.785), (20, 0.0)):
        for name in ("Elbow", "Wrist"):
            pose = rig.pose.bones[name]
            pose.rotation_mode = "XYZ"
            pose.rotation_euler = (angle, 0, 0)
            pose.keyframe_insert("rotation_euler", frame=frame)
    bpy.ops.object.mode_set(mode="OBJECT")
    bpy.ops.object.select_all(action="SELECT")
    export(filename, folder)


def coloured():
    reset()
    bpy.ops.mesh.primitive_cube_add(size=1.0)
    cube = bpy.context.object
    cube.name = "Box"
    colours = cube.data.color_attributes.new("Col", "BYTE_COLOR", "CORNER")
    for i, loop in enumerate(cube.data.loops):
        v = cube.data.vertices[loop.vertex_index].co
        colours.data[i].color = (v.x + 0.5, v.y + 0.5, v.z + 0.5, 1.0)
    export("coloured.dae")


def textured():
    reset()
    png = os.path.join(out, "textures", "checker.png")
    write_png(png, 8, 8, lambda x, y: (230, 200, 60, 255) if (x // 4 + y // 4) % 2 else (40, 110, 60, 255))
    bpy.ops.mesh.primitive_plane_add(size=2.0)
    plane = bpy.context.object
    plane.name = "Tile"
    material = bpy.data.materials.new("Checker")
    material.use_nodes = True
    shader = material.node_tree.nodes["Principled BSDF"]
    image = material.node_tree.nodes.new("ShaderNodeTexImage")
    image.image = bpy.data.images.load(png)
    material.node_tree.links.new(image.outputs["Color"], shader.inputs["Base Color"])
    plane.data.materials.append(material)
    export("textured.dae")
    # The exporter copies the image beside the document; the engine looks in textures/.
    copy = os.path.join(out, "checker.png")
    if os.path.exists(copy):
        os.remove(copy)


arm()
arm("reach.dae", samples, upright=True)
coloured()
textured()

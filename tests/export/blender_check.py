"""Blender's glTF importer on an exported model, checked against the text
model that the converter writes for the same input. Run by Blender:

    PATH=/usr/bin:/bin blender -b --factory-startup --python-exit-code 1 \\
        --python blender_check.py -- MODEL.glb TEXT.e [--render PICTURE.png]

The model must have been exported with the test textures of test_textures.py
found. Checked, after the import:
- the objects: one mesh object for each object of the text model that has a
  drawable triangle, of the same name;
- the triangles of each: those of the text, where Blender keeps one of the
  triangles that repeat the same corners of the same part (it merges them, as
  it does with the sample's two-sided sail), compared as sets of corner
  positions;
- the images: one for each test texture, its pixels those of the BMP, top row
  at the top;
- orientation: on every textured triangle, near each corner, the texel that
  Blender's UV names is the texel of the test picture that the text's (u, v)
  name, v counted from the picture's top row. The sample itself is drawn that
  way: v = 0 is the top of its mast and of its sail.
With --render, a picture of the sample as Blender shows it (its Workbench
engine, textures shown, on the CPU).
Exits 1 (through --python-exit-code) on any mismatch.
"""
import math
import os
import sys
from collections import Counter

import numpy

# Blender 3.4's glTF importer still uses numpy.bool, which numpy 1.24 removed.
numpy.bool = bool

import bpy  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_textures  # noqa: E402
from text_model import float_form, read_text_model, text_value  # noqa: E402

failures = []


def fail(message):
    failures.append(message)
    print("blender_check: " + message)


def gltf_position(co):
    """Blender's Z-up coordinates back to glTF's Y-up ones (exact: swaps and
    a sign), in the converter's float form."""
    return (float_form(co.x), float_form(co.z), float_form(-co.y))


def text_drawable(obj, corners):
    if any(c < 0 or c >= len(obj.points) for c in corners):
        return False
    return all(text_value(t) is not None for c in corners for t in obj.points[c])


def inward(points, corner, share=0.1):
    """A point near a triangle's corner, a tenth of the way to its centre:
    away from the texel edges that the corners of the sample lie on."""
    centre = [sum(p[i] for p in points) / 3 for i in range(2)]
    return [points[corner][i] * (1 - share) + centre[i] * share for i in range(2)]


def texel_index(coordinate, size):
    """The texel that a coordinate falls in; 1 is in the last one, and
    coordinates outside 0 to 1 repeat the picture."""
    if not 0 <= coordinate <= 1:
        coordinate %= 1.0
    return min(int(math.floor(coordinate * size)), size - 1)


def check_objects_and_triangles(model):
    meshes = {o.name: o for o in bpy.data.objects if o.type == "MESH"}
    expected_names = set()
    for obj in model.objects:
        name = obj.name.decode("latin-1")
        distinct = {
            (part, frozenset(obj.points[c] for c in corners))
            for part, corners in obj.faces
            if text_drawable(obj, corners)
        }
        if not distinct:
            continue
        expected_names.add(name)
        blender_object = meshes.get(name)
        if blender_object is None:
            fail("no object named %r" % name)
            continue
        mesh = blender_object.data
        if any(abs(blender_object.matrix_world[r][c] - (r == c)) > 0 for r in range(4) for c in range(4)):
            fail("%s: placed by a transform; the checks compare untransformed vertices" % name)
        expected = Counter(corners for _, corners in distinct)
        found = Counter(frozenset(gltf_position(mesh.vertices[v].co) for v in p.vertices) for p in mesh.polygons)
        drawable = sum(text_drawable(obj, c) for _, c in obj.faces)
        print(
            "object %s: %d triangles in Blender; the text has %d drawable, %d distinct"
            % (name, len(mesh.polygons), drawable, len(distinct))
        )
        if found != expected:
            fail(
                "%s: the triangles differ: %d only in Blender, %d only in the text"
                % (name, sum((found - expected).values()), sum((expected - found).values()))
            )
    extra = set(meshes) - expected_names
    if extra:
        fail("objects that the text model does not have: %s" % sorted(extra))


def image_rows(image):
    """An image's pixels as rows of (r, g, b, a) bytes, top row first."""
    width, height = image.size
    values = numpy.array(image.pixels[:], dtype=numpy.float64).reshape(height, width, 4)
    return numpy.rint(values[::-1] * 255).astype(int)


def check_images():
    """The image of each test texture, by its pixels: name -> rows."""
    images = [i for i in bpy.data.images if i.type == "IMAGE"]
    found = {}
    for name in test_textures.TEXTURES:
        wanted = numpy.array([[(*c, 255) for c in row] for row in test_textures.picture(name)])
        for image in images:
            if tuple(image.size) == wanted.shape[1::-1] and numpy.array_equal(image_rows(image), wanted):
                found[name] = image
        if name in found:
            print("image %s: %r, %dx%d, pixels as the BMP's, top row at the top" % (name, found[name].name, *found[name].size))
        else:
            fail("no image holds the pixels of %s, top row at the top" % name)
    if len(images) != len(test_textures.TEXTURES):
        fail("%d images, expected %d" % (len(images), len(test_textures.TEXTURES)))
    return found


def material_image(material):
    if material is None or not material.use_nodes:
        return None
    for node in material.node_tree.nodes:
        if node.type == "TEX_IMAGE" and node.image is not None:
            return node.image
    return None


def check_orientation(model, images):
    """Every textured triangle of the main object: its image is its part's
    texture, and near each corner Blender's UV and the text's name the same
    texel of the test picture."""
    main = model.objects[0]
    blender_object = bpy.data.objects.get(main.name.decode("latin-1"))
    if blender_object is None:
        return
    mesh = blender_object.data
    uv_layer = mesh.uv_layers.active
    if uv_layer is None:
        fail("the main object has no texture coordinates")
        return
    by_image = {image.name: name for name, image in images.items()}
    pixels = {name: image_rows(image) for name, image in images.items()}
    # The text's faces by their corner positions.
    faces = {}
    for number, (part, corners) in enumerate(main.faces):
        if text_drawable(main, corners) and number in main.mappings:
            key = frozenset(main.points[c] for c in corners)
            faces.setdefault(key, []).append((part, corners, main.mappings[number]))
    checked = 0
    for polygon in mesh.polygons:
        slots = blender_object.material_slots
        image = material_image(slots[polygon.material_index].material) if slots else None
        if image is None:
            continue
        name = by_image.get(image.name)
        positions = [gltf_position(mesh.vertices[v].co) for v in polygon.vertices]
        candidates = faces.get(frozenset(positions), [])
        texture = lambda part: model.textures.get(int(part, 16), b"").decode("latin-1").lower()  # noqa: E731
        candidates = [c for c in candidates if texture(c[0]) == name]
        if not candidates:
            fail("a triangle with %s has no face of that texture in the text at %s" % (image.name, positions))
            continue
        _, corners, mapping = candidates[0]
        text_uv = []
        for position in positions:
            k = [main.points[c] for c in corners].index(position)
            text_uv.append([float(mapping[k][0]), float(mapping[k][1])])
        blender_uv = [list(uv_layer.data[loop].uv) for loop in polygon.loop_indices]
        rows = pixels[name]
        height, width = rows.shape[:2]
        for corner in range(3):
            u, v = inward(blender_uv, corner)
            # Blender's images are stored bottom row first, its v counted up.
            seen = tuple(rows[height - 1 - texel_index(v, height)][texel_index(u, width)][:3])
            tu, tv = inward(text_uv, corner)
            wanted = test_textures.pixel(name, texel_index(tu, width), texel_index(tv, height))
            checked += 1
            if seen != wanted:
                fail(
                    "%s at %s: Blender shows %s at uv %.3f,%.3f; the text's uv %.3f,%.3f names %s"
                    % (name, positions[corner], seen, u, v, tu, tv, wanted)
                )
    print("orientation: %d corners of textured triangles checked" % checked)
    if checked == 0:
        fail("no textured triangle to check")


def render(path):
    """The scene as Blender's Workbench engine draws it, textures shown: the
    look of its viewport in solid mode with textures, on the CPU."""
    scene = bpy.context.scene
    scene.render.engine = "BLENDER_WORKBENCH"
    scene.display.shading.light = "STUDIO"
    scene.display.shading.color_type = "TEXTURE"
    scene.display.render_aa = "16"
    scene.render.resolution_x = 800
    scene.render.resolution_y = 600
    scene.render.resolution_percentage = 100
    scene.render.image_settings.file_format = "PNG"
    scene.render.image_settings.color_mode = "RGB"
    scene.render.image_settings.compression = 100
    # No date, time, host or file name in the PNG's metadata.
    for name in dir(scene.render):
        if name.startswith("use_stamp"):
            setattr(scene.render, name, False)
    target = bpy.data.objects.new("Target", None)
    target.location = (0, -0.3, 2.0)
    scene.collection.objects.link(target)
    camera = bpy.data.objects.new("Camera", bpy.data.cameras.new("Camera"))
    camera.location = (10.5, -11.0, 6.5)
    constraint = camera.constraints.new("TRACK_TO")
    constraint.target = target
    scene.collection.objects.link(camera)
    scene.camera = camera
    scene.render.filepath = path
    bpy.ops.render.render(write_still=True)
    print("rendered %s" % path)


def main():
    args = sys.argv[sys.argv.index("--") + 1 :] if "--" in sys.argv else []
    if len(args) not in (2, 4) or (len(args) == 4 and args[2] != "--render"):
        print("usage: blender -b --python blender_check.py -- MODEL.glb TEXT.e [--render PICTURE.png]")
        sys.exit(2)
    model = read_text_model(args[1])
    bpy.ops.object.select_all(action="SELECT")
    bpy.ops.object.delete()
    result = bpy.ops.import_scene.gltf(filepath=os.path.abspath(args[0]))
    if result != {"FINISHED"}:
        fail("the import ended as %s" % result)
    check_objects_and_triangles(model)
    images = check_images()
    check_orientation(model, images)
    if len(args) == 4:
        render(os.path.abspath(args[3]))
    if failures:
        print("blender_check: %d failures" % len(failures))
        sys.exit(1)
    print("blender_check: passed")


main()

#!/usr/bin/env python3
"""The triangles of a .glb (or .gltf) against those of the text model that the
converter writes for the same input: an independent reading of both files.

    agreement.py TEXT.e MODEL.glb [TEXT.e MODEL.glb]...
    agreement.py -        (on stdin, a line TEXT.e<TAB>MODEL.glb[<TAB>MESSAGES]
                           for each model)

MESSAGES, when given, is what grelvin-export printed for the model: the
triangles that its "left out: N triangles of ..." lines count must be those
that the text model has and the export could not draw.

The text model is read object by object (BEGIN "name", POINTS, PARTS); each
face line names its part and three points. A triangle that names a point
outside its object's points, or a point with a coordinate that is not finite,
cannot be drawn: the export must leave it out. Every other triangle must be in
the glTF file: the object's node holds one primitive per part, and each
primitive lists the triangles of one part in the text's order, each corner in
the text's order. A corner agrees when its float32 coordinates, written in the
converter's six-digit form, are the text's, or, for the collision objects
whose points the converter computes in double precision, when they are within
the rounding of that form and of float32.

Prints one line per pair and the totals; exits 1 on any disagreement.
"""
import base64
import json
import math
import os
import re
import struct
import sys

from text_model import float_form, read_text_model, text_value


def read_gltf(path):
    """The JSON and the bytes of each buffer."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:4] == b"glTF":
        magic, version, length = struct.unpack_from("<4sII", data, 0)
        if version != 2 or length != len(data):
            raise ValueError("GLB header: version %d, length %d of %d bytes" % (version, length, len(data)))
        chunks = []
        offset = 12
        while offset < length:
            chunk_length, chunk_type = struct.unpack_from("<II", data, offset)
            chunks.append((chunk_type, data[offset + 8 : offset + 8 + chunk_length]))
            offset += 8 + chunk_length
        if offset != length or not chunks or chunks[0][0] != 0x4E4F534A:
            raise ValueError("GLB chunks do not fill the file or do not start with JSON")
        document = json.loads(chunks[0][1].decode("utf-8"))
        binary = chunks[1][1] if len(chunks) > 1 and chunks[1][0] == 0x004E4942 else None
    else:
        document = json.loads(data.decode("utf-8"))
        binary = None
    buffers = []
    for buffer in document.get("buffers", []):
        uri = buffer.get("uri")
        if uri is None:
            buffers.append(binary)
        elif uri.startswith("data:"):
            buffers.append(base64.b64decode(uri.split(",", 1)[1]))
        else:
            from urllib.parse import unquote

            with open(os.path.join(os.path.dirname(path), unquote(uri)), "rb") as file:
                buffers.append(file.read())
    return document, buffers


COMPONENTS = {5120: "b", 5121: "B", 5122: "h", 5123: "H", 5125: "I", 5126: "f"}
WIDTHS = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4}


def read_accessor(document, buffers, index):
    accessor = document["accessors"][index]
    width = WIDTHS[accessor["type"]]
    code = COMPONENTS[accessor["componentType"]]
    size = struct.calcsize(code)
    count = accessor["count"]
    view = document["bufferViews"][accessor["bufferView"]]
    data = buffers[view["buffer"]]
    start = view.get("byteOffset", 0) + accessor.get("byteOffset", 0)
    stride = view.get("byteStride", size * width)
    end = view.get("byteOffset", 0) + view["byteLength"]
    values = []
    for i in range(count):
        offset = start + i * stride
        if offset + size * width > end:
            raise ValueError("accessor %d reads past its buffer view" % index)
        item = struct.unpack_from("<%d%s" % (width, code), data, offset)
        values.append(item if width > 1 else item[0])
    return values


def multiply(a, b):
    return [[sum(a[r][k] * b[k][c] for k in range(4)) for c in range(4)] for r in range(4)]


def node_matrix(node):
    """The node's local transform as a row-major 4x4 matrix, or None for none."""
    if "matrix" in node:
        m = node["matrix"]  # column-major
        return [[m[c * 4 + r] for c in range(4)] for r in range(4)]
    if not any(key in node for key in ("translation", "rotation", "scale")):
        return None
    tx, ty, tz = node.get("translation", [0, 0, 0])
    qx, qy, qz, qw = node.get("rotation", [0, 0, 0, 1])
    sx, sy, sz = node.get("scale", [1, 1, 1])
    rotation = [
        [1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy - qz * qw), 2 * (qx * qz + qy * qw)],
        [2 * (qx * qy + qz * qw), 1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz - qx * qw)],
        [2 * (qx * qz - qy * qw), 2 * (qy * qz + qx * qw), 1 - 2 * (qx * qx + qy * qy)],
    ]
    return [
        [rotation[0][0] * sx, rotation[0][1] * sy, rotation[0][2] * sz, tx],
        [rotation[1][0] * sx, rotation[1][1] * sy, rotation[1][2] * sz, ty],
        [rotation[2][0] * sx, rotation[2][1] * sy, rotation[2][2] * sz, tz],
        [0, 0, 0, 1],
    ]


class GltfObject:
    def __init__(self, name, primitives, transformed):
        self.name = name
        self.primitives = primitives  # [(material index or None, [triangle])]
        self.transformed = transformed


def read_gltf_objects(path):
    """The nodes of the default scene in depth-first order, each with the
    triangles of its mesh's primitives, corners in world coordinates."""
    document, buffers = read_gltf(path)
    scene = document["scenes"][document.get("scene", 0)]
    objects = []

    def visit(index, parent):
        node = document["nodes"][index]
        local = node_matrix(node)
        world = parent if local is None else (local if parent is None else multiply(parent, local))
        primitives = []
        if "mesh" in node:
            for primitive in document["meshes"][node["mesh"]]["primitives"]:
                if primitive.get("mode", 4) != 4:
                    raise ValueError("a primitive of %r is not a triangle list" % node.get("name"))
                positions = read_accessor(document, buffers, primitive["attributes"]["POSITION"])
                if world is not None:
                    positions = [
                        tuple(sum(world[r][k] * p[k] for k in range(3)) + world[r][3] for r in range(3))
                        for p in positions
                    ]
                if "indices" in primitive:
                    corners = read_accessor(document, buffers, primitive["indices"])
                else:
                    corners = list(range(len(positions)))
                if len(corners) % 3:
                    raise ValueError("a primitive of %r has %d corners" % (node.get("name"), len(corners)))
                triangles = [tuple(positions[c] for c in corners[i : i + 3]) for i in range(0, len(corners), 3)]
                primitives.append((primitive.get("material"), triangles))
        objects.append(GltfObject(node.get("name", ""), primitives, world is not None))
        for child in node.get("children", []):
            visit(child, world)

    for index in scene.get("nodes", []):
        visit(index, None)
    return document, objects


def drawable(obj, corners):
    """'yes', 'no', or 'maybe' for a point beyond float32's range in the text
    (a computed point that float32 may or may not still hold)."""
    if any(c < 0 or c >= len(obj.points) for c in corners):
        return "no"
    values = [text_value(t) for c in corners for t in obj.points[c]]
    if any(v is None for v in values):
        return "no"
    if any(abs(v) >= 3.40282e38 for v in values):
        return "maybe"
    return "yes"


def coordinate_agrees(text, value, computed):
    """'exact' when value's form is the text, 'rounding' when it is within
    the rounding of the form (computed objects only), else None."""
    if not math.isfinite(value):
        return None
    if float_form(value) == text:
        return "exact"
    if not computed:
        return None
    expected = float(text)
    # Half a unit in the sixth digit of the text, plus float32's own step.
    digit = 10.0 ** (math.floor(math.log10(abs(expected))) - 5) if expected else 1e-45
    step = abs(value) * 2.0**-23 + 1e-45
    return "rounding" if abs(value - expected) <= digit / 2 + step else None


def triangle_agrees(obj, corners, triangle, computed):
    """The number of coordinates agreed by rounding, or None on a mismatch."""
    rounded = 0
    for c, corner in zip(corners, triangle):
        for text, value in zip(obj.points[c], corner):
            agreement = coordinate_agrees(text, value, computed)
            if agreement is None:
                return None
            rounded += agreement == "rounding"
    return rounded


class Counts:
    def __init__(self):
        self.objects = 0
        self.triangles = 0
        self.rounded = 0
        self.left_out = 0
        self.errors = []


def align(obj, faces, triangles, computed, counts):
    """Whether the primitive's triangles are the part's drawable faces in
    order; counts them when they are."""
    rounded = 0
    left_out = 0
    t = 0
    for _, corners in faces:
        state = drawable(obj, corners)
        if state == "no":
            left_out += 1
            continue
        agreed = triangle_agrees(obj, corners, triangles[t], computed) if t < len(triangles) else None
        if agreed is None:
            if state == "maybe":
                left_out += 1
                continue
            return False
        rounded += agreed
        t += 1
    if t != len(triangles):
        return False
    counts.triangles += t
    counts.rounded += rounded
    counts.left_out += left_out
    return True


def names_agree(text_name, gltf_name):
    candidates = {text_name.decode("latin-1")}
    try:
        candidates.add(text_name.decode("cp1252"))
    except UnicodeDecodeError:
        pass
    return gltf_name in candidates


def compare(text_path, gltf_path, counts):
    text_objects = read_text_model(text_path).objects
    _, gltf_objects = read_gltf_objects(gltf_path)
    errors = []
    g = 0
    for index, obj in enumerate(text_objects):
        computed = index > 0  # the collision object and the cubes
        parts = {}
        for face in obj.faces:
            parts.setdefault(face[0], []).append(face)
        any_drawable = any(drawable(obj, corners) != "no" for _, corners in obj.faces)
        # The node of this object: the next one of its name. Nodes passed over
        # must hold no mesh; an object with no drawable triangle may have none.
        found = next((k for k in range(g, len(gltf_objects)) if names_agree(obj.name, gltf_objects[k].name)), None)
        if found is None or any(gltf_objects[k].primitives for k in range(g, found)):
            if any_drawable:
                errors.append("object %r: no node of that name with its triangles" % obj.name)
            else:
                counts.left_out += len(obj.faces)
            continue
        g = found + 1
        node = gltf_objects[found]
        computed = computed or node.transformed
        counts.objects += 1
        unmatched = list(parts.values())
        for material, triangles in node.primitives:
            match = next((p for p in unmatched if align(obj, p, triangles, computed, counts)), None)
            if match is None:
                errors.append(
                    "object %r: a primitive of %d triangles (material %s) is no part's triangles"
                    % (obj.name, len(triangles), material)
                )
                continue
            unmatched.remove(match)
        for faces in unmatched:
            if any(drawable(obj, corners) == "yes" for _, corners in faces):
                errors.append("object %r: part %s has no primitive" % (obj.name, faces[0][0]))
            else:
                counts.left_out += len(faces)
    extra = [o.name for o in gltf_objects[g:] if o.primitives]
    if extra:
        errors.append("nodes with meshes that the text model does not have: %r" % extra)
    counts.errors += ["%s: %s" % (gltf_path, e) for e in errors]
    return not errors


def reported_left_out(path):
    """The triangles that grelvin-export's messages say it left out."""
    total = 0
    with open(path, "rb") as file:
        for line in file.read().split(b"\n"):
            match = re.match(rb"left out: (\d+) triangles? of ", line)
            if match:
                total += int(match.group(1))
    return total


def main(argv):
    if argv == ["-"]:
        jobs = [line.split("\t") for line in sys.stdin.read().split("\n") if line]
    elif len(argv) >= 2 and len(argv) % 2 == 0:
        jobs = [argv[i : i + 2] for i in range(0, len(argv), 2)]
    else:
        jobs = []
    if not jobs or any(len(job) not in (2, 3) for job in jobs):
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    total = Counts()
    models = 0
    for job in jobs:
        text_path, gltf_path = job[:2]
        counts = Counts()
        try:
            ok = compare(text_path, gltf_path, counts)
        except (ValueError, KeyError, IndexError, struct.error, OSError) as error:
            counts.errors.append("%s: cannot be read: %r" % (gltf_path, error))
            ok = False
        if ok and len(job) == 3:
            reported = reported_left_out(job[2])
            if reported != counts.left_out:
                counts.errors.append("%s: the export reports %d triangles left out" % (gltf_path, reported))
                ok = False
        models += 1
        print(
            "%s: %s, %d objects, %d triangles agree (%d coordinates within rounding), %d left out"
            % (gltf_path, "agrees" if ok else "DISAGREES", counts.objects, counts.triangles, counts.rounded, counts.left_out)
        )
        for error in counts.errors:
            print("  " + error)
        total.objects += counts.objects
        total.triangles += counts.triangles
        total.rounded += counts.rounded
        total.left_out += counts.left_out
        total.errors += counts.errors
    print(
        "agreement: %d files, %d disagree; %d objects, %d triangles compared"
        " (%d coordinates within rounding), %d left out"
        % (models, len({e.split(": ")[0] for e in total.errors}), total.objects, total.triangles, total.rounded, total.left_out)
    )
    return 1 if total.errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

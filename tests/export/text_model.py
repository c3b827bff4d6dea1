"""Reading the text model file that the converter writes, for the export's
checks: its objects (BEGIN "name", POINTS, PARTS), the main object's texture
coordinates (PART_MAPPINGS) and materials, and the converter's float form.
"""
import functools
import re
from decimal import ROUND_HALF_UP, Decimal, localcontext


@functools.lru_cache(maxsize=1 << 16)
def float_form(value):
    """The converter's general float form of a finite value: six significant
    digits (the exact value rounded to 17 digits, then to 6, both half up),
    fixed notation for decimal exponents -4 to 5, else d.ddddde+XXX."""
    if value == 0:
        return "0"
    with localcontext() as context:
        context.rounding = ROUND_HALF_UP
        context.prec = 17
        rounded = +Decimal(value)
        context.prec = 6
        rounded = +rounded
    sign, digits, _ = rounded.as_tuple()
    digits = "".join(map(str, digits)).ljust(6, "0")[:6]
    exponent = rounded.adjusted()
    text = "-" if sign else ""
    if -4 <= exponent <= 5:
        if exponent < 0:
            whole, fraction = "0", "0" * (-exponent - 1) + digits
        else:
            whole, fraction = digits[: exponent + 1], digits[exponent + 1 :]
        fraction = fraction.rstrip("0")
        return text + whole + ("." + fraction if fraction else "")
    fraction = digits[1:].rstrip("0")
    mantissa = digits[0] + ("." + fraction if fraction else "")
    return "%s%se%s%03d" % (text, mantissa, "-" if exponent < 0 else "+", abs(exponent))


def text_value(text):
    """A coordinate of the text as a number; None when it is not finite
    (1.#INF, -1.#IND, 1.#QNAN and the like)."""
    return None if "#" in text else float(text)


class TextObject:
    def __init__(self, name):
        self.name = name  # bytes, as the model has them
        self.points = []  # (x, y, z), each as the text writes it
        self.faces = []  # (part field as written, (a, b, c))
        self.mappings = {}  # face number -> ((u, v) as text, three times)


class TextModel:
    def __init__(self):
        self.objects = []
        self.textures = {}  # material number -> texture file name (bytes)


MATERIAL_LINE = re.compile(rb'^(\d+),"(.*)",PHONG,TMAP "(.*)",100,TRANSP 0;$')


def read_text_model(path):
    with open(path, "rb") as file:
        lines = file.read().split(b"\r\n")
    model = TextModel()
    section = None
    name = None  # the lines of an object name that holds line feeds
    for line in lines:
        if name is not None:
            name.append(line)
            if line.endswith(b'"'):
                model.objects.append(TextObject(b"\n".join(name)[7:-1]))
                name = None
            continue
        if line.startswith(b'BEGIN "'):
            # The writer spells a line feed in a name as CR LF, as every line end.
            if len(line) > 7 and line.endswith(b'"'):
                model.objects.append(TextObject(line[7:-1]))
            else:
                name = [line]
            section = None
        elif line in (b"MATERIALS{", b"POINTS{", b"PARTS{", b"PART_MAPPINGS{") and model.objects:
            section = line[:-1]
        elif line == b"}" or line.endswith(b"{"):
            section = None
        elif section == b"MATERIALS":
            match = MATERIAL_LINE.match(line)
            if match:
                model.textures[int(match.group(1))] = match.group(3)
        elif section == b"POINTS":
            x, y, z = line.rstrip(b";").decode("ascii").split(",")
            model.objects[-1].points.append((x, y, z))
        elif section == b"PARTS":
            head, corners = line.rstrip(b";").decode("ascii").split(",(")
            part = head.split(",")[3].strip()
            model.objects[-1].faces.append((part, tuple(int(c) for c in corners.rstrip(")").split(","))))
        elif section == b"PART_MAPPINGS":
            face, corners = line.rstrip(b";").decode("ascii").split(",", 1)
            pairs = tuple(tuple(pair.split(",")) for pair in corners[1:-1].split("),("))
            model.objects[-1].mappings[int(face)] = pairs
    return model

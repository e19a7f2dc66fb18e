# Makes the images windres takes from the project's PNG files:
#   icon SOURCE.png TARGET.ico    a square PNG of at most 256 pixels wrapped into an icon
#                                 file as Windows reads PNG-compressed icons;
#   bitmap SOURCE.png TARGET.bmp  a palette PNG (8 bits, not interlaced) as a 256-colour
#                                 bitmap, transparent colours drawn in the button face's grey.
import struct
import sys
import zlib

BUTTON_FACE = (240, 240, 240)


def chunks(png, source):
    if png[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{source} is not a PNG file")
    at = 8
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at : at + 8])
        yield kind, png[at + 8 : at + 8 + length]
        at += 12 + length


def icon(source, target):
    with open(source, "rb") as file:
        png = file.read()
    kind, header = next(chunks(png, source))
    width, height = struct.unpack(">II", header[:8])
    if kind != b"IHDR" or width != height or width > 256:
        sys.exit(f"{source} is {width}x{height}; an icon needs a square of at most 256 pixels")
    # In a directory entry, 0 stands for 256 pixels.
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(png), 6 + 16)
    with open(target, "wb") as file:
        file.write(struct.pack("<HHH", 0, 1, 1) + entry + png)


def paeth(left, up, up_left):
    estimate = left + up - up_left
    distances = abs(estimate - left), abs(estimate - up), abs(estimate - up_left)
    return (left, up, up_left)[distances.index(min(distances))]


def bitmap(source, target):
    with open(source, "rb") as file:
        png = file.read()
    header, palette, alpha, data = None, b"", b"", b""
    for kind, body in chunks(png, source):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"tRNS":
            alpha = body
        elif kind == b"IDAT":
            data += body
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour != 3 or interlace != 0:
        sys.exit(f"{source}: only 8-bit palette PNGs without interlacing are read here")
    raw = zlib.decompress(data)
    rows, previous = [], bytearray(width)
    for y in range(height):
        start = y * (width + 1)
        kind, row = raw[start], bytearray(raw[start + 1 : start + 1 + width])
        for x in range(width):
            left = row[x - 1] if x > 0 else 0
            up_left = previous[x - 1] if x > 0 else 0
            predicted = (0, left, previous[x], (left + previous[x]) // 2, paeth(left, previous[x], up_left))[kind]
            row[x] = (row[x] + predicted) % 256
        rows.append(bytes(row))
        previous = row
    colours = b""
    for index in range(256):
        red, green, blue = palette[3 * index : 3 * index + 3] or b"\0\0\0"
        if index < len(alpha) and alpha[index] < 255:
            share = alpha[index] / 255
            red, green, blue = (round(c * share + f * (1 - share)) for c, f in zip((red, green, blue), BUTTON_FACE))
        colours += bytes((blue, green, red, 0))
    stride = (width + 3) // 4 * 4
    pixels = b"".join(row + b"\0" * (stride - width) for row in reversed(rows))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixels), 2835, 2835, 256, 0)
    offset = 14 + len(info) + len(colours)
    with open(target, "wb") as file:
        file.write(b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + colours + pixels)


{"icon": icon, "bitmap": bitmap}[sys.argv[1]](sys.argv[2], sys.argv[3])

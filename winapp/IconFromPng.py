# Wraps a square PNG of at most 256 pixels into an .ico file holding that one image, as
# Windows reads PNG-compressed icons; windres takes the icon from there.
import struct
import sys

source, target = sys.argv[1], sys.argv[2]
with open(source, "rb") as file:
    png = file.read()
if png[:8] != b"\x89PNG\r\n\x1a\n" or png[12:16] != b"IHDR":
    sys.exit(f"{source} is not a PNG file")
width, height = struct.unpack(">II", png[16:24])
if width != height or width > 256:
    sys.exit(f"{source} is {width}x{height}; an icon needs a square of at most 256 pixels")
header = struct.pack("<HHH", 0, 1, 1)
# In a directory entry, 0 stands for 256 pixels.
entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(png), 6 + 16)
with open(target, "wb") as file:
    file.write(header + entry + png)

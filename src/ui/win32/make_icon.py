# Wraps a PNG image in an icon file (one image, stored as PNG, as Windows
# Vista and Wine read it), so the tray icon has one source: icons/tray.png.
import struct
import sys

png = open(sys.argv[1], "rb").read()
width, height = struct.unpack(">II", png[16:24])
entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(png), 6 + 16)
open(sys.argv[2], "wb").write(struct.pack("<HHH", 0, 1, 1) + entry + png)

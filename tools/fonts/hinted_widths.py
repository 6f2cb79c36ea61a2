#!/usr/bin/env python3
"""Writes a TrueType face with the hinted advance of every glyph at every
size the game's text can take, as the face's hdmx table.

The native build draws text with FreeType, whose hinting moves many
advances by a pixel from the outline's rounded width; the browser build
draws with stb_truetype, which does not hint but reads an hdmx table where
the face has one for the size. So the faces the site ships carry an hdmx
table made by the same FreeType calls the native build makes (sized with
FT_Set_Char_Size at whole pixels per em, loaded with the default hinting,
the advance rounded to whole pixels), for 6 to 64 pixels per em; every
other table stays as it was.

Usage: hinted_widths.py IN.ttf OUT.ttf
"""

import ctypes
import ctypes.util
import struct
import sys

FIRST_PPEM, LAST_PPEM = 6, 64
FT_LOAD_DEFAULT = 0
FT_LOAD_NO_BITMAP = 0x8


def freetype():
    name = ctypes.util.find_library("freetype") or "libfreetype.so.6"
    ft = ctypes.CDLL(name)
    ft.FT_Init_FreeType.argtypes = [ctypes.POINTER(ctypes.c_void_p)]
    ft.FT_New_Memory_Face.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_long, ctypes.c_long,
                                      ctypes.POINTER(ctypes.c_void_p)]
    ft.FT_Set_Char_Size.argtypes = [ctypes.c_void_p, ctypes.c_long, ctypes.c_long, ctypes.c_uint, ctypes.c_uint]
    ft.FT_Get_Advance.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int32, ctypes.POINTER(ctypes.c_long)]
    return ft


def hinted_advances(data):
    """{ppem: [advance in pixels of each glyph]}."""
    ft = freetype()
    library = ctypes.c_void_p()
    if ft.FT_Init_FreeType(ctypes.byref(library)):
        raise SystemExit("FreeType does not start")
    face = ctypes.c_void_p()
    if ft.FT_New_Memory_Face(library, data, len(data), 0, ctypes.byref(face)):
        raise SystemExit("FreeType cannot read the face")
    # FT_FaceRec begins with num_faces, face_index, face_flags, style_flags
    # and num_glyphs, each an FT_Long.
    glyphs = ctypes.cast(face, ctypes.POINTER(ctypes.c_long))[4]
    widths = {}
    advance = ctypes.c_long()
    for ppem in range(FIRST_PPEM, LAST_PPEM + 1):
        if ft.FT_Set_Char_Size(face, ppem * 64, ppem * 64, 72, 72):
            raise SystemExit("FreeType cannot size the face at %d" % ppem)
        row = []
        for glyph in range(glyphs):
            # A hinted advance comes back in 16.16; the native build rounds
            # its 26.6 value to whole pixels, the same as this.
            if ft.FT_Get_Advance(face, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP, ctypes.byref(advance)):
                raise SystemExit("FreeType cannot load glyph %d" % glyph)
            row.append(max(0, min(255, (advance.value + 0x8000) >> 16)))
        widths[ppem] = row
    return widths


def hdmx_table(widths):
    glyphs = len(next(iter(widths.values())))
    size = (2 + glyphs + 3) & ~3
    out = struct.pack(">HhI", 0, len(widths), size)
    for ppem in sorted(widths):
        record = bytes([ppem, max(widths[ppem])]) + bytes(widths[ppem])
        out += record + b"\0" * (size - len(record))
    return out


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def with_table(font, tag, table):
    """The face rebuilt with the table `tag` added or replaced, its
    directory, checksums and head's checksum adjustment made anew."""
    version, count = struct.unpack(">IH", font[:6])
    tables = {}
    for i in range(count):
        t, _, offset, length = struct.unpack(">4sIII", font[12 + 16 * i:28 + 16 * i])
        tables[t] = font[offset:offset + length]
    tables[tag] = table
    head = bytearray(tables[b"head"])
    head[8:12] = b"\0\0\0\0"
    tables[b"head"] = bytes(head)
    tags = sorted(tables)
    n = len(tags)
    power = 1 << (n.bit_length() - 1)
    header = struct.pack(">IHHHH", version, n, power * 16, power.bit_length() - 1, n * 16 - power * 16)
    offset = 12 + 16 * n
    directory, body = b"", b""
    for t in tags:
        data = tables[t]
        directory += struct.pack(">4sIII", t, checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    out = bytearray(header + directory + body)
    head_at = offset + sum(len(tables[t]) + (-len(tables[t]) % 4) for t in tags[:tags.index(b"head")])
    struct.pack_into(">I", out, head_at + 8, (0xB1B0AFBA - checksum(bytes(out))) & 0xFFFFFFFF)
    return bytes(out)


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    with open(sys.argv[1], "rb") as f:
        font = f.read()
    out = with_table(font, b"hdmx", hdmx_table(hinted_advances(font)))
    with open(sys.argv[2], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the crafted seeds the fuzz targets start from, kept beside this
script in seeds/wave, seeds/font, seeds/resource and seeds/message: small
WAV files of every encoding the reader knows, small TrueType faces with
every table the face reader and stb_truetype read (simple and composite
glyphs, short and long glyph offsets, character maps of formats 4, 6 and
12, an hdmx table), compiled resource files (.res) with every record the
resource module serves, whole and damaged in the ways that once did harm
(a static text of negative width, a group naming one large image
thousands of times, control counts and extra data past a template's end,
a dialog font of a thousand points), and every kind of message of a match
on two machines, alone and inside the relay's NATS lines.  Run it
again only to change them: `python3 tests/fuzz/make_seeds.py`.  Beside
them, seeds/font/found-by-fuzzing.ttf is a face with which the fuzzer once
made stb_truetype fail before the face checks knew better; it is kept, not
written here, so that every run tries it again.
"""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


# -- WAV ------------------------------------------------------------------

def chunk(tag, body):
    return tag + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")


def fmt(tag, channels, rate, bits, extensible_tag=None):
    block = channels * bits // 8
    body = struct.pack("<HHIIHH", tag, channels, rate, rate * block, block, bits)
    if extensible_tag is not None:
        guid = struct.pack("<H", extensible_tag) + bytes.fromhex("000000001000800000aa00389b71")
        body += struct.pack("<HHI", 22, bits, 3) + guid
    return body


def riff(chunks):
    return b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks


def waves():
    ramp8 = bytes(range(0, 256, 8))
    ramp16 = b"".join(struct.pack("<h", v) for v in range(-32768, 32767, 4096))
    yield "pcm8-mono-8k.wav", riff(chunk(b"fmt ", fmt(1, 1, 8000, 8)) + chunk(b"data", ramp8))
    yield "pcm16-stereo-44k.wav", riff(chunk(b"fmt ", fmt(1, 2, 44100, 16)) + chunk(b"data", ramp16))
    yield "pcm24-stereo-48k.wav", riff(chunk(b"fmt ", fmt(1, 2, 48000, 24)) + chunk(b"data", bytes(range(48))))
    yield "pcm32-mono-22k.wav", riff(chunk(b"fmt ", fmt(1, 1, 22050, 32)) + chunk(b"data", bytes(range(64))))
    floats = b"".join(struct.pack("<f", v / 8) for v in range(-8, 9)) + struct.pack("<f", float("nan"))
    yield "float32-mono.wav", riff(chunk(b"fmt ", fmt(3, 1, 44100, 32)) + chunk(b"data", floats))
    doubles = b"".join(struct.pack("<d", v / 4) for v in range(-6, 7))
    yield "float64-stereo.wav", riff(chunk(b"fmt ", fmt(3, 2, 96000, 64)) + chunk(b"data", doubles))
    yield "alaw.wav", riff(chunk(b"fmt ", fmt(6, 1, 8000, 8)) + chunk(b"data", bytes(range(0, 256, 5))))
    yield "mulaw.wav", riff(chunk(b"fmt ", fmt(7, 2, 11025, 8)) + chunk(b"data", bytes(range(1, 256, 5))))
    yield "extensible-6ch.wav", riff(chunk(b"fmt ", fmt(0xFFFE, 6, 44100, 16, extensible_tag=1))
                                     + chunk(b"data", bytes(range(96))))
    # Other chunks first, one of odd length, and the data before the format.
    yield "chunks-in-any-order.wav", riff(chunk(b"LIST", b"INFOodd") + chunk(b"data", ramp16)
                                          + chunk(b"fmt ", fmt(1, 1, 8000, 16)))
    # A data chunk that claims more than the file holds.
    yield "cut-short.wav", riff(chunk(b"fmt ", fmt(1, 1, 44100, 16))) + b"data" + struct.pack("<I", 1 << 20) + ramp16


# -- TrueType -------------------------------------------------------------

def be(fmt_, *values):
    return struct.pack(">" + fmt_, *values)


def simple_glyph(points, contour_ends, flags, xs, ys):
    xmin, ymin = min(p[0] for p in points), min(p[1] for p in points)
    xmax, ymax = max(p[0] for p in points), max(p[1] for p in points)
    out = be("hhhhh", len(contour_ends), xmin, ymin, xmax, ymax)
    out += b"".join(be("H", e) for e in contour_ends)
    out += be("H", 1) + b"\x00"  # one byte of instructions
    return out + flags + xs + ys


def glyphs():
    # 0: .notdef, empty.  1: a square, long coordinates, flags written
    # with a repeat.  2: a triangle of short coordinates.  3: a composite
    # of 1 scaled and 2 moved.
    square = simple_glyph([(100, 0), (900, 900)], [3], bytes([0x01 | 0x08, 3]),
                          be("hhhh", 100, 800, 0, -800), be("hhhh", 0, 0, 900, 0))
    triangle = simple_glyph([(0, 0), (200, 200)], [2], bytes([0x37, 0x37, 0x36]),
                            bytes([0, 200, 0]), bytes([0, 0, 200]))
    composite = be("hhhhh", -1, 0, 0, 1000, 1000)
    composite += be("HHhh", 0x0001 | 0x0002 | 0x0008 | 0x0020, 1, 10, -10) + be("h", 0x2000)
    composite += be("HHbb", 0x0002, 2, 50, 50)
    return [b"", square, triangle, composite]


def cmap_format4(mapping):
    # One segment a character, then the closing 0xFFFF one.
    codes = sorted(mapping)
    ends = codes + [0xFFFF]
    starts = codes + [0xFFFF]
    deltas = [(mapping[c] - c) & 0xFFFF for c in codes] + [1]
    ranges = [0] * len(ends)
    seg = len(ends)
    power = 1
    log = 0
    while power * 2 <= seg:
        power *= 2
        log += 1
    body = b"".join(be("H", v) for v in ends) + be("H", 0) + b"".join(be("H", v) for v in starts)
    body += b"".join(be("H", v) for v in deltas) + b"".join(be("H", v) for v in ranges)
    header = be("HHHHHHH", 4, 14 + len(body), 0, seg * 2, power * 2, log, seg * 2 - power * 2)
    return header + body


def cmap_format6(first, glyph_ids):
    return be("HHHHH", 6, 10 + 2 * len(glyph_ids), 0, first, len(glyph_ids)) + b"".join(be("H", g) for g in glyph_ids)


def cmap_format12(groups):
    body = b"".join(be("III", *g) for g in groups)
    return be("HHIII", 12, 0, 16 + len(body), 0, len(groups)) + body


def cmap(subtables):
    """subtables: (platform, encoding, bytes), the last Unicode one chosen."""
    header = be("HH", 0, len(subtables))
    offset = 4 + 8 * len(subtables)
    records, bodies = b"", b""
    for platform, encoding, body in subtables:
        records += be("HHI", platform, encoding, offset + len(bodies))
        bodies += body
    return header + records + bodies


def name_table(family):
    text = family.encode("utf-16-be")
    return be("HHH", 0, 1, 6 + 12) + be("HHHHHH", 3, 1, 0x409, 1, len(text), 0) + text


def font(long_loca, cmap_body, with_hdmx):
    gl = glyphs()
    padded = [g + b"\0" * (-len(g) % 4) for g in gl]
    offsets = [0]
    for g in padded:
        offsets.append(offsets[-1] + len(g))
    if long_loca:
        loca = b"".join(be("I", o) for o in offsets)
    else:
        loca = b"".join(be("H", o // 2) for o in offsets)
    head = be("IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, 1000, 0, 0,
              0, -200, 1000, 1000, 0, 8, 2, 1 if long_loca else 0, 0)
    hhea = be("IhhhHhhhhhhhhhhhH", 0x00010000, 800, -200, 90, 1000, 0, 0, 1000, 1, 0, 0, 0, 0, 0, 0, 0, 3)
    hmtx = be("HhHhHh", 500, 0, 1000, 100, 300, 0) + be("h", 5)  # three long metrics, one bearing
    maxp = be("IH", 0x00005000, len(gl))
    os2 = be("HhHHH", 0, 450, 400, 5, 0) + b"\0" * 16 + be("hh", 50, 250) + b"\0" * 32 + be("H", 0x40) \
        + b"\0" * 10 + be("HH", 900, 250)
    post = be("IIhhI", 0x00030000, 0, -100, 50, 0) + b"\0" * 16
    tables = {b"cmap": cmap_body, b"glyf": b"".join(padded), b"head": head, b"hhea": hhea, b"hmtx": hmtx,
              b"loca": loca, b"maxp": maxp, b"name": name_table("Seed Sans"), b"OS/2": os2, b"post": post}
    if with_hdmx:
        size = (len(gl) + 2 + 3) & ~3
        record = bytes([16, 9]) + bytes([8, 9, 5, 12]) + b"\0" * (size - 6)
        tables[b"hdmx"] = be("HHI", 0, 1, size) + record
    tags = sorted(tables)
    directory = be("IHHHH", 0x00010000, len(tags), 0, 0, 0)
    offset = 12 + 16 * len(tags)
    body = b""
    for tag in tags:
        data = tables[tag]
        directory += tag + be("III", 0, offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return directory + body


def fonts():
    mapping = {0x20: 0, 0x41: 1, 0x42: 2, 0x416: 3}
    yield "format4-short-loca.ttf", font(False, cmap([(3, 1, cmap_format4(mapping))]), True)
    yield "format12-long-loca.ttf", font(True, cmap([(3, 10, cmap_format12([(0x41, 0x42, 1), (0x416, 0x416, 3)]))]),
                                         False)
    yield "format6-unicode.ttf", font(False, cmap([(1, 0, cmap_format6(0, [0] * 4)),
                                                   (0, 3, cmap_format6(0x41, [1, 2, 3]))]), True)


# -- compiled resources -----------------------------------------------------

RT_CURSOR, RT_ICON, RT_DIALOG, RT_STRING, RT_ACCELERATOR, RT_GROUP_CURSOR, RT_GROUP_ICON = 1, 3, 5, 6, 9, 12, 14


def res(records):
    """A .res: the empty record that marks a 32-bit file, then (type, id,
    data[, language]) records named by ordinals, each on a 4-byte boundary."""
    out = struct.pack("<II", 0, 32) + struct.pack("<HHHH", 0xFFFF, 0, 0xFFFF, 0) + bytes(16)
    for record in records:
        rtype, rid, data = record[:3]
        language = record[3] if len(record) > 3 else 0x0409
        out += struct.pack("<IIHHHHIHHII", len(data), 32, 0xFFFF, rtype, 0xFFFF, rid, 0, 0x1030, language, 0, 0)
        out += data + b"\0" * (-len(data) % 4)
    return out


def icon_image(side, bits):
    colours = 1 << bits
    header = struct.pack("<IiiHHIIiiII", 40, side, 2 * side, 1, bits, 0, 0, 0, 0, colours, 0)
    palette = b"".join(struct.pack("<BBBB", 40 * i % 256, 90 * i % 256, 200 * i % 256, 0) for i in range(colours))
    xor_stride = (side * bits + 31) // 32 * 4
    and_stride = (side + 31) // 32 * 4
    pixels = bytes((y * 7 + x) % 256 for y in range(side) for x in range(xor_stride))
    mask = bytes((0xF0 if y % 3 else 0x0F) for y in range(side) for _ in range(and_stride))
    return header + palette + pixels + mask


def group(image_ids, cursor=False):
    out = struct.pack("<HHH", 0, 2 if cursor else 1, len(image_ids))
    for i in image_ids:
        out += struct.pack("<BBBBHHIH", 32, 32, 0, 0, 1, 4, 0, i)
    return out


def utf16z(text):
    return text.encode("utf-16-le") + b"\0\0"


def string_block(texts):
    out = b""
    for text in (texts + [""] * 16)[:16]:
        out += struct.pack("<H", len(text)) + text.encode("utf-16-le")
    return out


def accelerators(entries):
    out = b""
    for n, (flags, key, command) in enumerate(entries):
        out += struct.pack("<HHHH", flags | (0x80 if n == len(entries) - 1 else 0), key, command, 0)
    return out


def align4(data):
    return data + b"\0" * (-len(data) % 4)


def dialog(controls, extended, caption="Box", face="System", points=8, style=0x80C800C0, count=None):
    """A DIALOG or DIALOGEX template; each control is (class atom or name,
    text or icon ordinal, id, x, y, cx, cy, style, extra data)."""
    n = len(controls) if count is None else count
    if extended:
        out = struct.pack("<HHIII", 1, 0xFFFF, 0, 0, style)
    else:
        out = struct.pack("<II", style, 0)
    out += struct.pack("<Hhhhh", n, 10, 20, 160, 80) + b"\0\0" + b"\0\0" + utf16z(caption)
    if style & 0x40:
        out += struct.pack("<H", points)
        if extended:
            out += struct.pack("<HBB", 400, 0, 1)
        out += utf16z(face)
    for cls, text, cid, x, y, cx, cy, cstyle, extra in controls:
        out = align4(out)
        if extended:
            out += struct.pack("<IIIhhhhI", 0, 0, cstyle | 0x50000000, x, y, cx, cy, cid & 0xFFFFFFFF)
        else:
            out += struct.pack("<IIhhhhH", cstyle | 0x50000000, 0, x, y, cx, cy, cid & 0xFFFF)
        out += struct.pack("<HH", 0xFFFF, cls) if isinstance(cls, int) else utf16z(cls)
        out += struct.pack("<HH", 0xFFFF, text) if isinstance(text, int) else utf16z(text)
        out += struct.pack("<H", len(extra)) + extra
    return out


BUTTON, STATIC = 0x80, 0x82
CONTROLS = [
    (STATIC, "Left text that wraps at its words", -1, 4, 4, 70, 20, 0x0, b""),
    (STATIC, "Centred", -1, 80, 4, 70, 8, 0x1, b""),
    (STATIC, "Right", -1, 80, 14, 70, 8, 0x2, b""),
    (STATIC, 1, -1, 4, 30, 20, 20, 0x3, b""),
    (BUTTON, "OK", 1, 30, 60, 40, 14, 0x1, b""),
    (BUTTON, "Cancel", 2, 80, 60, 40, 14, 0x0 | 0x10000, b""),
    (BUTTON, "Tick", 3, 4, 50, 40, 10, 0x3, b""),
    ("Edit", "text", 4, 50, 30, 40, 12, 0x0, b"\1\2"),
]


def resources():
    images = [(RT_ICON, 1, icon_image(32, 4)), (RT_ICON, 2, icon_image(16, 8)), (RT_ICON, 3, icon_image(48, 1))]
    cursor = (RT_CURSOR, 9, struct.pack("<HH", 15, 15) + icon_image(32, 1))
    yield "every-record.res", res(images + [
        (RT_GROUP_ICON, 130, group([1, 2, 3])), cursor, (RT_GROUP_CURSOR, 106, group([9], cursor=True)),
        (RT_STRING, 7, string_block(["Vardholm", "", "\u0413\u041e\u0422\u041e\u0412\u041e", "x" * 40])),
        (RT_STRING, 7, string_block(["Deutsch"]), 0x0407),
        (RT_ACCELERATOR, 1001, accelerators([(0x10, ord("?"), 104), (0x10, ord("/"), 104), (0, ord("n"), 63),
                                             (0x01, 0x74, 61)])),
        (RT_DIALOG, 103, dialog(CONTROLS, extended=False)),
        (RT_DIALOG, 104, dialog(CONTROLS, extended=True, face="Arial", points=10)),
    ])
    # A static text of negative width: one word a line.
    yield "negative-width-text.res", res(images + [(RT_DIALOG, 103, dialog(
        [(STATIC, "a\n\nb words that wrap", -1, 40, 4, -20, 30, 0x0, b""),
         (BUTTON, "OK", 1, 30, 60, 40, 14, 0x1, b"")], extended=False))])
    # One 256 x 256 image named by a group 4,000 times.
    yield "one-image-many-times.res", res([(RT_ICON, 1, icon_image(256, 4)),
                                           (RT_GROUP_ICON, 130, group([1] * 4000))])
    # More controls than the template holds; extra data past its end.
    yield "control-count-past-the-end.res", res(images + [
        (RT_DIALOG, 103, dialog(CONTROLS[:3], extended=False, count=9)),
        (RT_DIALOG, 104, dialog(CONTROLS[:3], extended=True, count=4))])
    cut = dialog(CONTROLS[:2], extended=True)
    yield "extra-data-past-the-end.res", res([(RT_DIALOG, 103, cut[:-2] + struct.pack("<H", 40) + b"ab")])
    # A dialog font of a thousand points.
    yield "thousand-point-font.res", res(images + [(RT_DIALOG, 103, dialog(
        CONTROLS[:2] + CONTROLS[4:5], extended=True, face="Arial", points=1000))])
    # A cursor image shorter than its hotspot, an icon image cut short.
    yield "short-images.res", res([(RT_CURSOR, 9, b"\1\0\2"), (RT_GROUP_CURSOR, 106, group([9], cursor=True)),
                                   (RT_ICON, 1, icon_image(32, 4)[:-5]), (RT_GROUP_ICON, 130, group([1, 1, 7]))])


# -- the messages of a match on two machines ------------------------------

def message(kind, body):
    return b"VH\x01" + bytes([kind]) + body


def messages():
    hello = message(1, struct.pack("<HH", 1024, 768))
    frame = message(4, struct.pack("<IIIB", 9, 8, 0x12345678, 2) + struct.pack("<BHH", 1, 500, 400)
                    + struct.pack("<BHH", 2, 1023, 767))
    yield "hello.bin", hello
    yield "welcome.bin", message(2, struct.pack("<HH", 1024, 768))
    yield "refuse.bin", message(3, struct.pack("<BHH", 1, 1024, 768))
    yield "bye.bin", message(5, b"\x02")
    yield "frame.bin", frame
    yield "empty-frame.bin", message(4, struct.pack("<IIIB", 4, 3, 0, 0))
    # The same as the relay sends them: a NATS MSG line with the payload.
    yield "nats-msg.bin", (b"INFO {}\r\nPING\r\nMSG vh.ROOM.h 1 vh.ROOM.g.ABC %d\r\n" % len(hello) + hello
                           + b"\r\nMSG vh.ROOM.g.ABC 2 %d\r\n" % len(frame) + frame + b"\r\n")


def main():
    for folder, files in (("wave", waves()), ("font", fonts()), ("resource", resources()),
                          ("message", messages())):
        path = os.path.join(HERE, "seeds", folder)
        os.makedirs(path, exist_ok=True)
        for name, data in files:
            with open(os.path.join(path, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()

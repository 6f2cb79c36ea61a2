"""Readers and helpers for the package tests: PNG files, desktop entries,
the Windows exe's resources, and the installs and packages the tests make
from a build directory.

Only the standard library is used.
"""

import configparser
import os
import re
import shutil
import struct
import subprocess
import sys
import zlib

sys.dont_write_bytecode = True  # keep the source tree clean
SOURCE_DIR = os.environ.get("VARDHOLM_SOURCE_DIR") or os.path.normpath(
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tools", "e2e"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tools", "art"))
import driver  # noqa: E402,F401
from driver import SKIP, log  # noqa: E402,F401


class Skip(Exception):
    """A piece the test needs is not there: the test is skipped."""


def run_test(main):
    def wrapped():
        try:
            return main()
        except Skip as e:
            log("skipped:", e)
            return SKIP
    return driver.run_test(wrapped)


def need(*commands):
    missing = [c for c in commands if shutil.which(c) is None]
    if missing:
        raise Skip("missing commands: " + " ".join(missing))


def run(argv, **kw):
    """Runs argv; fails the test with its output if it does not exit 0."""
    res = subprocess.run(argv, capture_output=True, text=True, **kw)
    if res.returncode != 0:
        raise AssertionError("%s exited with %d\n%s%s" % (" ".join(argv), res.returncode, res.stdout, res.stderr))
    return res.stdout


def check(failures):
    """Fails with every failure of a list at once."""
    if failures:
        raise AssertionError("%d problem(s):\n  " % len(failures) + "\n  ".join(failures))


def binary_dir():
    d = os.environ.get("VARDHOLM_BINARY_DIR")
    if not d or not os.path.exists(os.path.join(d, "CMakeCache.txt")):
        raise AssertionError("VARDHOLM_BINARY_DIR=%r is not a build directory" % d)
    return d


def project_version(build_dir):
    """The version of project() as the build was configured with it."""
    with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8", errors="replace") as f:
        m = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", f.read(), re.M)
    if not m:
        raise AssertionError("no CMAKE_PROJECT_VERSION in %s/CMakeCache.txt" % build_dir)
    return m.group(1).strip()


def install(build_dir, destdir, prefix):
    """cmake --install of the build into destdir with the given prefix."""
    env = dict(os.environ, DESTDIR=destdir)
    run(["cmake", "--install", build_dir, "--prefix", prefix], env=env)
    return destdir + prefix


def cpack(build_dir, generator, out_dir):
    """Makes the build's package with cpack into out_dir; returns its path."""
    config = os.path.join(build_dir, "CPackConfig.cmake")
    if not os.path.exists(config):
        raise AssertionError("%s has no CPackConfig.cmake: configure it again" % build_dir)
    run(["cpack", "-G", generator, "--config", config, "-B", out_dir], cwd=build_dir)
    made = [os.path.join(out_dir, n) for n in os.listdir(out_dir) if os.path.isfile(os.path.join(out_dir, n))]
    if len(made) != 1:
        raise AssertionError("cpack -G %s made %s, wanted one package" % (generator, made))
    return made[0]


def tree(root):
    """Every file under root, as paths relative to it."""
    out = set()
    for d, _, files in os.walk(root):
        for n in files:
            out.add(os.path.relpath(os.path.join(d, n), root))
    return out


# --------------------------------------------------------------------------
# Desktop entries


def desktop_entry(path):
    """The [Desktop Entry] group of a desktop file as a dict."""
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str  # keys are case-sensitive
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    return dict(parser["Desktop Entry"])


# --------------------------------------------------------------------------
# PNG


def read_png(path):
    """(width, height, rows of (r, g, b, a)) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError("%s is not a PNG file" % path)
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise AssertionError("%s: depth %d, colour type %d, interlace %d; the reader takes 8-bit RGB(A)" % (
            path, depth, colour, interlace))
    bpp = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + bpp]) + ((255,) if bpp == 3 else ())
                     for x in range(width)])
        prev = line
    return width, height, rows


# --------------------------------------------------------------------------
# The Windows exe's resources


RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16


class PeResources:
    """The resource tree of a PE file: entries[type] = [(id, lang, bytes)]
    in the order the file stores them (the order Windows reads them in)."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = data = f.read()
        if data[:2] != b"MZ":
            raise AssertionError("%s is not an exe" % path)
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise AssertionError("%s has no PE header" % path)
        sections, opt_size = struct.unpack_from("<H12xH", data, pe + 6)
        opt = pe + 24
        magic = struct.unpack_from("<H", data, opt)[0]
        dirs = opt + (112 if magic == 0x20B else 96)
        rsrc_rva, _ = struct.unpack_from("<II", data, dirs + 2 * 8)
        self.sections = []
        for i in range(sections):
            s = opt + opt_size + 40 * i
            vsize, va, rawsize, rawptr = struct.unpack_from("<IIII", data, s + 8)
            self.sections.append((va, max(vsize, rawsize), rawptr))
        self.base = self.offset(rsrc_rva)
        self.entries = {}
        for type_id, sub in self._dir(self.base):
            items = []
            for ident, langs in self._dir(self.base + sub):
                for lang, leaf in self._dir(self.base + langs):
                    rva, size = struct.unpack_from("<II", data, self.base + leaf)
                    start = self.offset(rva)
                    items.append((ident, lang, data[start:start + size]))
            self.entries[type_id] = items

    def offset(self, rva):
        for va, size, raw in self.sections:
            if va <= rva < va + size:
                return rva - va + raw
        raise AssertionError("address %#x lies in no section" % rva)

    def _dir(self, at):
        named, ids = struct.unpack_from("<HH", self.data, at + 12)
        out = []
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", self.data, at + 16 + 8 * i)
            out.append((("name", name & 0x7FFFFFFF) if name & 0x80000000 else name, target & 0x7FFFFFFF))
        return out

    def icon_groups(self):
        """[(id, [(width, height), ...])] of the icon groups, in stored order."""
        out = []
        for ident, _, body in self.entries.get(RT_GROUP_ICON, []):
            count = struct.unpack_from("<H", body, 4)[0]
            sizes = []
            for i in range(count):
                w, h = struct.unpack_from("<BB", body, 6 + 14 * i)
                sizes.append((w or 256, h or 256))
            out.append((ident, sizes))
        return out

    def version(self):
        """(fixed file version, fixed product version, {string name: value})
        of the first version resource; versions as 4-tuples."""
        items = self.entries.get(RT_VERSION)
        if not items:
            raise AssertionError("the exe has no version resource")
        body = items[0][2]
        strings = {}

        def block(at):
            length, value_len, kind = struct.unpack_from("<HHH", body, at)
            end = at + length
            key_end = at + 6
            while body[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = body[at + 6:key_end].decode("utf-16-le")
            pos = (key_end + 2 + 3) & ~3
            value = body[pos:pos + (value_len * 2 if kind == 1 else value_len)]
            pos = (pos + len(value) + 3) & ~3
            children = []
            while pos < end:
                child, pos = block(pos)
                children.append(child)
                pos = (pos + 3) & ~3
            return (key, kind, value, children), end

        (key, _, fixed, children), _ = block(0)
        if key != "VS_VERSION_INFO" or struct.unpack_from("<I", fixed)[0] != 0xFEEF04BD:
            raise AssertionError("the version resource has no fixed file information")
        fms, fls, pms, pls = struct.unpack_from("<IIII", fixed, 8)

        def split(ms, ls):
            return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

        for name, _, _, tables in children:
            if name == "StringFileInfo":
                for _, _, _, values in tables:
                    for k, kind, v, _ in values:
                        strings[k] = v.decode("utf-16-le").rstrip("\0") if kind == 1 else v
        return split(fms, fls), split(pms, pls), strings

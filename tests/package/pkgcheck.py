"""Readers and helpers for the package tests: PNG files, desktop entries,
the Windows exe's resources, and the installs and packages the tests make
from a build directory.

PNG files are read with Pillow, the exe's resources with pefile.
"""

import configparser
import os
import re
import shutil
import struct
import subprocess

import numpy as np
import pefile
import PIL.Image
import pytest

import driver  # noqa: F401
from driver import log  # noqa: F401

SOURCE_DIR = os.environ.get("VARDHOLM_SOURCE_DIR") or os.path.normpath(
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def need(*commands):
    """Skips the test when a command it needs is not installed."""
    missing = [c for c in commands if shutil.which(c) is None]
    if missing:
        pytest.skip("missing commands: " + " ".join(missing))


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
    """(width, height, height x width x 4 array of RGBA bytes) of a PNG."""
    with PIL.Image.open(path) as picture:
        if picture.format != "PNG":
            raise AssertionError("%s is not a PNG file" % path)
        rgba = np.asarray(picture.convert("RGBA"))
    return rgba.shape[1], rgba.shape[0], rgba


# --------------------------------------------------------------------------
# The Windows exe's resources


class PeResources:
    """The icon groups and the version information of a PE file, read with
    pefile."""

    def __init__(self, path):
        try:
            self.pe = pefile.PE(path)
        except pefile.PEFormatError as e:
            raise AssertionError("%s is not an exe: %s" % (path, e))
        if not hasattr(self.pe, "DIRECTORY_ENTRY_RESOURCE"):
            raise AssertionError("%s has no resources" % path)

    def _entries(self, kind):
        """[(id, bytes)] of the resources of one type, in the order the file
        stores them (the order Windows reads them in); the first language of
        each."""
        out = []
        for type_entry in self.pe.DIRECTORY_ENTRY_RESOURCE.entries:
            if type_entry.id != kind:
                continue
            for entry in type_entry.directory.entries:
                leaf = entry.directory.entries[0].data.struct
                out.append((entry.id if entry.id is not None else str(entry.name),
                            self.pe.get_data(leaf.OffsetToData, leaf.Size)))
        return out

    def icon_groups(self):
        """[(id, [(width, height), ...])] of the icon groups, in stored order."""
        out = []
        for ident, body in self._entries(pefile.RESOURCE_TYPE["RT_GROUP_ICON"]):
            count = struct.unpack_from("<H", body, 4)[0]
            sizes = []
            for i in range(count):
                w, h = struct.unpack_from("<BB", body, 6 + 14 * i)
                sizes.append((w or 256, h or 256))
            out.append((ident, sizes))
        return out

    def dpi_awareness(self):
        """What in the file declares DPI awareness: manifests that name it,
        and imported functions that set it; empty when nothing does, and
        Windows then shows the program at the desktop's scale."""
        out = ["manifest %s" % ident for ident, body in self._entries(pefile.RESOURCE_TYPE["RT_MANIFEST"])
               if b"dpiaware" in body.lower()]
        for dll in getattr(self.pe, "DIRECTORY_ENTRY_IMPORT", []):
            for imported in dll.imports:
                if imported.name and imported.name.lower().startswith((b"setprocessdpiaware",
                                                                         b"setprocessdpiawareness",
                                                                         b"setthreaddpiawarenesscontext")):
                    out.append("import %s" % imported.name.decode())
        return out

    def version(self):
        """(fixed file version, fixed product version, {string name: value})
        of the version resource; versions as 4-tuples."""
        if not getattr(self.pe, "VS_FIXEDFILEINFO", None):
            raise AssertionError("the version resource has no fixed file information")
        fixed = self.pe.VS_FIXEDFILEINFO[0]

        def split(ms, ls):
            return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

        strings = {}
        for info in sum(getattr(self.pe, "FileInfo", []), []):
            for table in getattr(info, "StringTable", []):
                strings.update({k.decode("utf-8"): v.decode("utf-8") for k, v in table.entries.items()})
        return (split(fixed.FileVersionMS, fixed.FileVersionLS),
                split(fixed.ProductVersionMS, fixed.ProductVersionLS), strings)

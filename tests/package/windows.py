"""The Windows zip.

cpack in the Windows build makes vardholm-<version>-windows.zip holding
vardholm.exe, fire.wav, explode.wav, README.txt and LICENSE.txt (the
project's licence, with Windows line ends) side by side.  The exe
carries the castle (icon group IDI_CASTLE) as its first icon group, the one
Explorer shows, and version information from the project's version; it
declares no DPI awareness, so Windows shows it at the desktop's scale.
Unpacked into a folder and started there under Wine, the exe presents its
frames with its sounds beside it and ends with 0 on Escape.

Skipped when VARDHOLM_WINDOWS_EXE names no Windows build.
"""

import os
import tempfile
import zipfile

import pytest

import pkgcheck
import startup  # the start-up checks of the Windows build
from pkgcheck import check, log
from resource_ids import ID

CONTENTS = {"vardholm.exe", "fire.wav", "explode.wav", "README.txt", "LICENSE.txt"}


def check_exe(path, version):
    res = pkgcheck.PeResources(path)
    failures = []
    groups = res.icon_groups()
    castle = ID["IDI_CASTLE"]
    if not groups or groups[0][0] != castle:
        failures.append("first icon group is %s, wanted the castle %d" % (groups[0][0] if groups else None, castle))
    elif sorted(groups[0][1]) != [(16, 16), (32, 32)]:
        failures.append("icon group %d holds %s, wanted 32 x 32 and 16 x 16" % (castle, groups[0][1]))
    numbers = tuple(int(p) for p in version.split(".")) + (0, 0, 0, 0)
    numbers = numbers[:4]
    file_version, product_version, strings = res.version()
    dotted = ".".join(str(n) for n in numbers)
    want = {
        "fixed file version": (file_version, numbers),
        "fixed product version": (product_version, numbers),
        "FileVersion": (strings.get("FileVersion"), dotted),
        "ProductVersion": (strings.get("ProductVersion"), dotted),
        "ProductName": (strings.get("ProductName"), "Vardholm"),
        "CompanyName": (strings.get("CompanyName"), "Vardholm project"),
        "OriginalFilename": (strings.get("OriginalFilename"), "vardholm.exe"),
    }
    failures += ["%s is %r, wanted %r" % (k, got, w) for k, (got, w) in want.items() if got != w]
    failures += ["the exe declares DPI awareness (%s): Windows would no longer scale it" % what
                 for what in res.dpi_awareness()]
    for key in ("FileDescription", "LegalCopyright"):
        if not strings.get(key):
            failures.append("no %s in the version information" % key)
    log("exe: icon groups %s..., version %s / %s, strings %s" % (groups[:2], file_version, product_version, strings))
    return failures


def check_readme(data):
    text = data.decode("ascii")
    failures = []
    if "\r\n" not in text or "\n" in text.replace("\r\n", ""):
        failures.append("README.txt does not have Windows line ends throughout")
    for phrase in ("Alt + /", "About", "Escape", "fire.wav", "explode.wav"):
        if phrase not in text:
            failures.append("README.txt does not mention %r" % phrase)
    return failures


def test_zip():
    exe = os.environ.get("VARDHOLM_WINDOWS_EXE")
    if not exe:
        pytest.skip("VARDHOLM_WINDOWS_EXE is empty: no Windows build")
    pkgcheck.need("cpack")
    build = os.path.dirname(os.path.abspath(exe))
    version = pkgcheck.project_version(build)
    with tempfile.TemporaryDirectory(prefix="vardholm-zip-") as tmp:
        package = pkgcheck.cpack(build, "ZIP", os.path.join(tmp, "out"))
        failures = []
        if os.path.basename(package) != "vardholm-%s-windows.zip" % version:
            failures.append("package file %s" % os.path.basename(package))
        folder = os.path.join(tmp, "unpacked")
        with zipfile.ZipFile(package) as z:
            names = set(z.namelist())
            if names != CONTENTS:
                failures.append("zip holds %s, wanted %s" % (sorted(names), sorted(CONTENTS)))
            z.extractall(folder)
        for name in ("vardholm.exe", "fire.wav", "explode.wav"):
            if not os.path.exists(os.path.join(folder, name)):
                failures.append("%s is not in the unpacked folder" % name)
        if os.path.exists(os.path.join(folder, "README.txt")):
            with open(os.path.join(folder, "README.txt"), "rb") as f:
                failures += check_readme(f.read())
        if os.path.exists(os.path.join(folder, "LICENSE.txt")):
            with open(os.path.join(folder, "LICENSE.txt"), "rb") as f, \
                    open(os.path.join(pkgcheck.SOURCE_DIR, "LICENSE"), "rb") as g:
                if f.read() != g.read().replace(b"\n", b"\r\n"):
                    failures.append("LICENSE.txt is not the project's LICENSE with Windows line ends")
        if os.path.exists(os.path.join(folder, "vardholm.exe")):
            failures += check_exe(os.path.join(folder, "vardholm.exe"), version)
        check(failures)

        with pkgcheck.driver.WinePrefix() as prefix, pkgcheck.driver.Session("package_windows",
                                                                            startup.W, startup.H) as s:
            try:
                prog = s.start(["wine", os.path.join(folder, "vardholm.exe")], cwd=folder,
                               env=prefix.env(s.display), name="vardholm.exe")
                startup.wait_first_picture(s, prog, 45)
                startup.check_frames_go_on(s, prog, "unpacked from the zip")
                startup.check_escape_exits(s, prog, 15)
            finally:
                prefix.kill_server()
    log("the zip unpacks to a folder the exe runs from")


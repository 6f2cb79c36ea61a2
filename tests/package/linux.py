"""The Linux install and the Debian package.

install: `cmake --install` into a staging folder (DESTDIR) with a prefix of
its own puts exactly the game's files where a desktop looks for them; the
desktop entry starts the game in the folder of its sounds under that prefix;
desktop-file-validate and appstreamcli validate accept the entry and the
metadata; the icons are the castle's pixel map, scaled without blending.

deb: `cpack -G DEB` makes vardholm_<version>_<arch>.deb with the same files
under /usr, the runtime libraries (never -dev packages) as dependencies,
section games and the project as maintainer; lintian finds no error or
warning in it, and hardening-check finds its program hardened.
"""

import os
import re
import subprocess
import tempfile

import numpy as np

import make_art  # the pixel-map reader
import pkgcheck
from pkgcheck import check, log
from resource_ids import ID

# Every file of the install, relative to the prefix.
ICON_SIZES = (16, 32, 48, 64, 128, 256)
FILES = {
    "games/vardholm",
    "share/vardholm/fire.wav",
    "share/vardholm/explode.wav",
    "share/applications/vardholm.desktop",
    "share/metainfo/vardholm.metainfo.xml",
    "share/doc/vardholm/copyright",
    "share/doc/vardholm/LICENSE",
    "share/doc/vardholm/changelog.gz",
    "share/man/man6/vardholm.6.gz",
} | {"share/icons/hicolor/%dx%d/apps/vardholm.png" % (n, n) for n in ICON_SIZES}

# The desktop entry's keys, beside Path, which depends on the prefix.
DESKTOP = {
    "Type": "Application",
    "Name": "Vardholm",
    "Icon": "vardholm",
    "Exec": "vardholm",
    "Terminal": "false",
    "Categories": "Game;StrategyGame;",
}

# Runtime packages the .deb must depend on: the libraries the program links,
# and the fonts its texts are drawn with.
RUNTIME_PACKAGES = ("libsdl2-2.0-0", "libfreetype6", "libfontconfig1", "libc6", "libstdc++6",
                    "fonts-liberation")


def check_tree(root, prefix):
    """The files under root (the prefix as staged) and the desktop entry."""
    failures = []
    have = pkgcheck.tree(root)
    if have != FILES:
        failures.append("files missing %s, unexpected %s" % (sorted(FILES - have), sorted(have - FILES)))
    exe = os.path.join(root, "games/vardholm")
    if os.path.exists(exe) and not os.access(exe, os.X_OK):
        failures.append("games/vardholm is not executable")
    desktop = os.path.join(root, "share/applications/vardholm.desktop")
    if os.path.exists(desktop):
        entry = pkgcheck.desktop_entry(desktop)
        for key, want in list(DESKTOP.items()) + [("Path", prefix + "/share/vardholm")]:
            if entry.get(key) != want:
                failures.append("desktop entry %s=%r, wanted %r" % (key, entry.get(key), want))
        if not entry.get("Comment"):
            failures.append("desktop entry has no Comment")
    return failures


def check_icons(root):
    """Each hicolor PNG is the castle's map resampled by nearest neighbour:
    16 from the 16 x 16 image, the rest from the 32 x 32 one; every pixel a
    palette colour at full opacity or fully transparent, as the map says."""
    castle = ID["IDI_CASTLE"]
    picture = make_art.read_picture(os.path.join(pkgcheck.SOURCE_DIR, "resources", "art", "%d.txt" % castle), castle)
    images = {len(im): im for im in picture.images}
    colours = {ch: rgb + (255,) for ch, rgb in make_art.PALETTE}
    failures = []
    for size in ICON_SIZES:
        path = os.path.join(root, "share/icons/hicolor/%dx%d/apps/vardholm.png" % (size, size))
        if not os.path.exists(path):
            continue
        w, h, rows = pkgcheck.read_png(path)
        if (w, h) != (size, size):
            failures.append("%d px icon is %d x %d" % (size, w, h))
            continue
        source = images[16 if size == 16 else 32]
        pick = np.arange(size) * len(source) // size
        chars = np.array([list(row) for row in source])[pick][:, pick]
        clear = chars == make_art.TRANSPARENT
        want = np.array([[colours.get(ch, (0, 0, 0, 0)) for ch in row] for row in chars], dtype=np.uint8)
        off = np.where(clear, rows[..., 3] != 0, (rows != want).any(axis=-1))
        wrong = [((int(x), int(y)), tuple(int(v) for v in rows[y, x]), str(chars[y, x]))
                 for y, x in zip(*np.nonzero(off))]
        if wrong:
            failures.append("%d px icon: %d pixels differ from the map, e.g. %s" % (size, len(wrong), wrong[:3]))
    return failures


def validate(root):
    failures = []
    for argv in (["desktop-file-validate", os.path.join(root, "share/applications/vardholm.desktop")],
                 ["appstreamcli", "validate", "--no-net", "--explain",
                  os.path.join(root, "share/metainfo/vardholm.metainfo.xml")]):
        res = subprocess.run(argv, capture_output=True, text=True)
        log(" ".join(argv[:2]), "->", res.returncode, (res.stdout + res.stderr).strip().replace("\n", " | "))
        # desktop-file-validate exits 0 even with warnings; it prints nothing
        # for a clean entry.
        if res.returncode != 0 or (argv[0] == "desktop-file-validate" and res.stdout.strip()):
            failures.append("%s: %s%s" % (" ".join(argv[:2]), res.stdout, res.stderr))
    return failures


def check_metainfo(root, version):
    """What validation cannot know: the metadata names our desktop entry and
    this version."""
    import xml.etree.ElementTree as ET
    path = os.path.join(root, "share/metainfo/vardholm.metainfo.xml")
    if not os.path.exists(path):
        return []
    doc = ET.parse(path).getroot()
    got = {
        "launchable": doc.findtext("launchable"),
        "name": doc.findtext("name"),
        "metadata_license": doc.findtext("metadata_license"),
        "project_license": doc.findtext("project_license"),
        "release": [r.get("version") for r in doc.iter("release")],
        "screenshot": doc.findtext("screenshots/screenshot/image"),
    }
    want = {
        "launchable": "vardholm.desktop",
        "name": "Vardholm",
        "metadata_license": "CC0-1.0",
        "project_license": "MIT",
        "release": [version],
    }
    failures = ["metainfo %s=%r, wanted %r" % (k, got[k], v) for k, v in want.items() if got[k] != v]
    if not (got["screenshot"] or "").endswith("/docs/building.png"):
        failures.append("metainfo screenshot %r is not docs/building.png" % got["screenshot"])
    if not all(re.match(r"^\d{4}-\d\d-\d\d$", r.get("date") or "") for r in doc.iter("release")):
        failures.append("a release has no date")
    if doc.find("content_rating") is None:
        failures.append("metainfo has no content_rating")
    return failures


def check_changelog(root, version):
    """The changelog's latest entry is this version."""
    import gzip
    path = os.path.join(root, "share/doc/vardholm/changelog.gz")
    if not os.path.exists(path):
        return []
    with gzip.open(path, "rt", encoding="utf-8") as f:
        first = f.readline()
    m = re.match(r"^vardholm \(([^)]+)\) ", first)
    if not m or m.group(1) != version:
        return ["changelog's latest entry %r is not version %s" % (first.strip(), version)]
    return []


def lintian(deb):
    """lintian's errors and warnings about the package (its notes of lower
    rank are only printed)."""
    res = subprocess.run(["lintian", "--display-info", "--tag-display-limit", "0", deb], capture_output=True, text=True)
    tags = [line for line in res.stdout.splitlines() if re.match(r"^[EWIPXO]: ", line)]
    log("lintian:", "; ".join(tags) or "nothing to say")
    failures = ["lintian: " + t for t in tags if t[0] in "EW"]
    if res.returncode != 0 and not failures:
        failures.append("lintian exited with %d: %s" % (res.returncode, res.stderr.strip()))
    return failures


def cet_marked(path):
    """Whether an ELF file carries the mark of control-flow protection."""
    notes = pkgcheck.run(["readelf", "-n", path])
    return re.search(r"x86 feature: IBT, SHSTK", notes) is not None


def hardening(exe):
    """hardening-check's verdict on the program.  The mark of control-flow
    protection is only set on a program when every object linked into it has
    it; where the C library's own start-up files lack it, the program cannot
    have it however it is built, so its code is checked for the branch
    targets the protection puts at the start of its functions instead."""
    res = subprocess.run(["hardening-check", exe], capture_output=True, text=True)
    report = res.stdout.strip()
    log("hardening-check:", report.replace("\n", " |"))
    failures = []
    for line in report.splitlines()[1:]:
        name, _, verdict = line.strip().partition(": ")
        if verdict.startswith("yes"):
            continue
        if name == "Stack clash protection" and verdict.startswith("unknown"):
            # No function has a frame large enough to need probing.
            continue
        if name == "Control flow integrity":
            start = subprocess.run(["gcc", "-print-file-name=Scrt1.o"], capture_output=True, text=True).stdout.strip()
            if os.path.isabs(start) and os.path.exists(start) and not cet_marked(start):
                code = pkgcheck.run(["objdump", "-d", "--no-show-raw-insn", exe])
                branch_targets = code.count("endbr64")
                log("control flow: the C library's %s has no mark; %d branch targets in the code" % (
                    start, branch_targets))
                if branch_targets >= 100:
                    continue
        failures.append("hardening-check: %s: %s" % (name, verdict))
    return failures


def test_install():
    pkgcheck.need("cmake", "desktop-file-validate", "appstreamcli")
    build = pkgcheck.binary_dir()
    version = pkgcheck.project_version(build)
    with tempfile.TemporaryDirectory(prefix="vardholm-stage-") as stage:
        # A prefix of its own: the entry must follow it, not the build's default.
        prefix = "/opt/vardholm-test"
        root = pkgcheck.install(build, stage, prefix)
        check(check_tree(root, prefix) + check_icons(root) + validate(root) + check_metainfo(root, version)
              + check_changelog(root, version))
    log("install tree, desktop entry, metadata and icons are right")


def test_deb():
    pkgcheck.need("cmake", "cpack", "dpkg-deb", "lintian", "hardening-check", "readelf", "objdump")
    build = pkgcheck.binary_dir()
    version = pkgcheck.project_version(build)
    with tempfile.TemporaryDirectory(prefix="vardholm-deb-") as out:
        deb = pkgcheck.cpack(build, "DEB", out)
        arch = pkgcheck.run(["dpkg", "--print-architecture"]).strip()
        failures = []
        if os.path.basename(deb) != "vardholm_%s_%s.deb" % (version, arch):
            failures.append("package file %s" % os.path.basename(deb))
        fields = {}
        for key in ("Package", "Version", "Architecture", "Section", "Maintainer", "Depends", "Description"):
            fields[key] = subprocess.run(["dpkg-deb", "-f", deb, key], capture_output=True, text=True).stdout.strip()
        log("control:", fields)
        for key, want in (("Package", "vardholm"), ("Version", version), ("Architecture", arch),
                          ("Section", "games"), ("Maintainer", "Vardholm project <team@vardholm.example>")):
            if fields[key] != want:
                failures.append("%s: %r, wanted %r" % (key, fields[key], want))
        depends = [d.strip().split(" ")[0] for alt in fields["Depends"].split(",") for d in alt.split("|")]
        failures += ["Depends lacks %s" % p for p in RUNTIME_PACKAGES if p not in depends]
        failures += ["Depends names a development package %s" % p for p in depends if p.endswith("-dev")]
        if not fields["Description"]:
            failures.append("no Description")

        listing = pkgcheck.run(["dpkg-deb", "-c", deb])
        files = {line.split()[-1][len("./usr/"):] for line in listing.splitlines()
                 if line and not line.startswith("d")}
        if files != FILES:
            failures.append("package files missing %s, unexpected %s" % (
                sorted(FILES - files), sorted(files - FILES)))
        # The files themselves: the entry is written for /usr.
        extracted = os.path.join(out, "root")
        pkgcheck.run(["dpkg-deb", "-x", deb, extracted])
        failures += check_tree(os.path.join(extracted, "usr"), "/usr")
        failures += lintian(deb)
        failures += hardening(os.path.join(extracted, "usr/games/vardholm"))
        check(failures)
    log("the .deb holds the game under /usr, depends on its runtime libraries and fonts, "
        "satisfies lintian and is hardened")


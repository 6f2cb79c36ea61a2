#!/usr/bin/env python3
"""Seals the browser site as one version.

  site_manifest.py stamp PROGRAM.js PROGRAM.wasm
      writes the .wasm's SHA-256 and length into the program's script, in
      place of the mark its first lines carry, so that the page can check
      that the two belong together before it starts them;
  site_manifest.py seal SITE TEMPLATE OUT FILE...
      writes the service worker OUT from TEMPLATE with the site's files
      (names relative to SITE; "./" is the page, index.html) and their
      SHA-256 hashes, and a version named by the hash of that list.
"""

import hashlib
import json
import os
import re
import sys

MARK = re.compile(rb"vardholm-program:[0-9a-f]{64}:[0-9]{12}")


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def stamp(script, wasm):
    with open(script, "rb") as f:
        text = f.read()
    size = os.path.getsize(wasm)
    seal = b"vardholm-program:%s:%012d" % (sha256(wasm).encode(), size)
    marks = MARK.findall(text)
    if len(marks) != 1:
        sys.exit("%s: %d program marks, wanted one" % (script, len(marks)))
    with open(script, "wb") as f:
        f.write(MARK.sub(seal, text))


def seal(site, template, out, files):
    listed = {}
    for path in files:
        name = os.path.relpath(path, site).replace(os.sep, "/")
        listed[name] = sha256(path)
    if "index.html" in listed:
        listed["./"] = listed.pop("index.html")
    text = json.dumps(listed, sort_keys=True, indent=2)
    version = hashlib.sha256(text.encode()).hexdigest()[:16]
    with open(template) as f:
        worker = f.read()
    worker = worker.replace("@VARDHOLM_SITE_VERSION@", version).replace("@VARDHOLM_SITE_FILES@", text)
    with open(out, "w") as f:
        f.write(worker)


def main(argv):
    if len(argv) == 3 and argv[0] == "stamp":
        stamp(argv[1], argv[2])
    elif len(argv) >= 4 and argv[0] == "seal":
        seal(argv[1], argv[2], argv[3], argv[4:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])

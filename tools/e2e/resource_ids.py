"""The program's resource ids by name, read from resources/resource.h, so
that the tests name an icon as the game does (ID["IDI_ROOF"] is 148, and
its pixel map is resources/art/148.txt)."""

import os
import re

HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "resource.h")


def read(path=HEADER):
    with open(path, encoding="ascii") as f:
        return {name: int(value) for name, value in re.findall(r"^#define (ID\w+) (\d+)\s*$", f.read(), re.M)}


ID = read()

"""The include-circle check (tools/include_cycles.py) on small trees: each
case is a tree of files and the circles the check must find in it."""

import os
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "tools"))
import include_cycles  # noqa: E402

CASES = {
    # Neither header includes anything: the circle runs through the sources.
    "a header and source pair each include the other's header": (
        {"src/a/one.h": "", "src/a/one.cpp": '#include "a/two.h"',
         "src/a/two.h": "", "src/a/two.cpp": '#include "a/one.h"'},
        [("files", ["src/a/one", "src/a/two"])]),
    "three units in a ring, through the folder's own names": (
        {"src/a/one.cpp": '#include "two.h"', "src/a/two.h": '#include "three.h"',
         "src/a/three.h": '#include "one.h"', "src/a/one.h": ""},
        [("files", ["src/a/one", "src/a/three", "src/a/two"])]),
    "two folders that include from each other, through different files": (
        {"src/a/one.cpp": '#include "b/two.h"', "src/b/two.h": "",
         "src/b/three.cpp": '#include "a/four.h"', "src/a/four.h": ""},
        [("folders", ["src/a", "src/b"])]),
    "a test that includes the code it tests, through the test include folders": (
        {"tests/unit/one_test.cpp": '#include "game/one.h"\n#include "fixture.h"',
         "tests/support/fixture.h": '#include "game/one.h"', "src/game/one.h": "",
         "src/game/one.cpp": '#include "game/one.h"\n#include <vector>\n#include "generated.h"'},
        []),
    "a layer header found beside src/platform": (
        {"src/platform/platform.h": '#include "layer/api.h"', "src/platform/layer/api.h": "",
         "src/platform/layer/clock.cpp": '#include "platform.h"'},
        [("folders", ["src/platform", "src/platform/layer"])]),
}


# Trees without a circle, and the includes in them that point up.
UPWARD = {
    "a subsystem that includes the header of the folder above": (
        {"src/platform/platform.h": '#include "layer/core/api.h"', "src/platform/layer/core/api.h": "",
         "src/platform/layer/gdi/lines.cpp": '#include "platform.h"\n#include "layer/core/api.h"'},
        [("src/platform/layer/gdi/lines.cpp", "src/platform/platform.h")]),
    "siblings, children and the folder itself are not above": (
        {"src/a/one.h": "", "src/a/b/two.h": '#include "a/b/c/three.h"',
         "src/a/b/c/three.h": "", "src/a/b/four.cpp": '#include "two.h"', "src/d/five.cpp": '#include "a/one.h"'},
        []),
}


def write_tree(root, tree):
    for path, text in tree.items():
        (root / path).parent.mkdir(parents=True, exist_ok=True)
        (root / path).write_text(text + "\n")


@pytest.mark.parametrize("name", list(UPWARD))
def test_upward(name, tmp_path):
    tree, expected = UPWARD[name]
    write_tree(tmp_path, tree)
    assert include_cycles.find_circles(str(tmp_path)) == []
    assert include_cycles.find_upward(str(tmp_path)) == expected
    assert include_cycles.main(["--root", str(tmp_path)]) == (1 if expected else 0)


@pytest.mark.parametrize("name", list(CASES))
def test_circles(name, tmp_path):
    tree, expected = CASES[name]
    write_tree(tmp_path, tree)
    found = include_cycles.find_circles(str(tmp_path))
    assert [(level, group) for level, group, _ in found] == expected
    for _, group, circle in found:
        # A circle ends where it starts and walks only the group's units.
        assert circle[0] == circle[-1] == group[0]
        assert set(circle) == set(group)
    assert include_cycles.main(["--root", str(tmp_path)]) == (1 if expected else 0)

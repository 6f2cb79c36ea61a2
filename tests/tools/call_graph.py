"""The call-circle check (tools/call_cycles.py) on small libraries: each case
is a set of C files, compiled and archived, and the circles the check must
find among their objects."""

import os
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "tools"))
import call_cycles  # noqa: E402

CASES = {
    "two files that call each other": (
        {"one.c": "void two(void); void one(void) { two(); }",
         "two.c": "void one(void); void two(void) { one(); }"},
        [["one.o", "two.o"]]),
    "three in a ring, through data as well as a function": (
        {"one.c": "extern int two_count; void one(void) { ++two_count; }",
         "two.c": "void three(void); int two_count; void two(void) { three(); }",
         "three.c": "void one(void); void three(void) { one(); }"},
        [["one.o", "three.o", "two.o"]]),
    "calls that only point down, and a call out of the library": (
        {"top.c": "void middle(void); void top(void) { middle(); }",
         "middle.c": "#include <string.h>\nvoid bottom(void); char b[8];\n"
                     "void middle(void) { bottom(); memset(b, 0, 8); }",
         "bottom.c": "int bottom_value; void bottom(void) { bottom_value = 1; }"},
        []),
}


@pytest.mark.parametrize("name", list(CASES))
def test_circles(name, tmp_path):
    files, expected = CASES[name]
    objects = []
    for source, text in files.items():
        (tmp_path / source).write_text(text + "\n")
        obj = tmp_path / source.replace(".c", ".o")
        subprocess.run(["cc", "-std=c99", "-O0", "-c", str(tmp_path / source), "-o", str(obj)], check=True)
        objects.append(str(obj))
    library = str(tmp_path / "libcase.a")
    subprocess.run(["ar", "rcs", library] + objects, check=True)
    groups = call_cycles.strongly_connected(call_cycles.call_graph([library]))
    assert [[name.split(":")[1] for name in group] for group in groups] == expected
    assert call_cycles.main([library]) == (1 if expected else 0)

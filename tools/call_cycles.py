#!/usr/bin/env python3
"""Finds circles in the call graph between the object files of libraries.

Each object file is one unit. An object that leaves a symbol undefined calls
(or reads) the object of the same libraries that defines it, as nm lists
them: strong definitions only (text, data, read-only data, bss), since an
inline function or a template instantiated in many objects belongs to none.
Two objects that reach each other this way, directly or round a longer
circle, call each other.

Usage: call_cycles.py LIBRARY.a...
Prints every circle found and exits with 1 if there is one.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from include_cycles import circle, strongly_connected  # noqa: E402

STRONG = set("TDBR")


def symbols(library):
    """object -> (defined, undefined) symbol sets, for the archive's objects."""
    out = subprocess.run(["nm", "-A", library], check=True, capture_output=True, text=True).stdout
    table = {}
    for line in out.splitlines():
        # "lib.a:object.o:0000 T name" or "lib.a:object.o:         U name"
        place, _, rest = line.rpartition(":")
        parts = rest.split()
        if len(parts) < 2:
            continue
        kind, name = parts[-2], parts[-1]
        obj = os.path.basename(library) + ":" + place.split(":")[-1]
        defined, undefined = table.setdefault(obj, (set(), set()))
        if kind == "U":
            undefined.add(name)
        elif kind in STRONG:
            defined.add(name)
    return table


def call_graph(libraries):
    table = {}
    for library in libraries:
        table.update(symbols(library))
    owner = {}
    for obj, (defined, _) in table.items():
        for name in defined:
            owner[name] = obj
    edges = {obj: set() for obj in table}
    for obj, (_, undefined) in table.items():
        for name in undefined:
            other = owner.get(name)
            if other is not None and other != obj:
                edges[obj].add(other)
    return edges


def main(argv):
    if not argv:
        print(__doc__.strip().splitlines()[-3])
        return 2
    edges = call_graph(argv)
    groups = strongly_connected(edges)
    for group in groups:
        print("%d objects call one another: %s" % (len(group), ", ".join(group)))
        print("  for one: %s" % " -> ".join(circle(edges, group)))
    if not groups:
        calls = sum(len(e) for e in edges.values())
        print("no circles among the calls of %d objects (%d calls between them)" % (len(edges), calls))
    return 1 if groups else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

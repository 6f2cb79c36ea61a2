#!/usr/bin/env python3
"""Finds circles in the include graph of the C++ sources, and includes that
point up the folder tree.

Two graphs are checked, from the quoted #include lines alone:
  - files: a header and the source file of the same name are one unit
    (game/flow.h and game/flow.cpp), so two units whose files include each
    other's headers form a circle even when no header includes itself;
  - folders: every folder is one unit (src/game, src/platform/layer/sdl), so a
    folder that includes from another must not be included from it back.

Includes point down or across, never up: a file must not include from a
folder that holds its own folder (src/platform/layer/gdi including
src/platform/platform.h), since the folder below is the part that the one
above is made of.

An include is looked up beside the including file, then in the include
folders the build gives (src, src/platform, resources, tests, tests/support);
one found nowhere (a system header, a generated file) is left out.

Usage: include_cycles.py [--root DIR] [FOLDER...]
Prints every circle and every upward include found and exits with 1 if
there is one; the folders are
relative to the root (the repository by default).
"""

import argparse
import os
import re
import sys

FOLDERS = ("src", "tests", "bench", "tools", "resources")
INCLUDE_DIRS = ("src", "src/platform", "resources", "tests", "tests/support")
EXTENSIONS = (".h", ".hpp", ".cpp", ".cxx", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def source_files(root, folders):
    """The C++ files under the folders, as paths relative to root."""
    found = []
    for folder in folders:
        for top, dirs, files in os.walk(os.path.join(root, folder)):
            dirs[:] = sorted(d for d in dirs if not d.startswith((".", "__")))
            for name in sorted(files):
                if name.endswith(EXTENSIONS):
                    found.append(os.path.relpath(os.path.join(top, name), root))
    return found


def includes(root, path):
    """The files of the tree that path includes, relative to root."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        text = f.read()
    here = os.path.dirname(path)
    for name in INCLUDE.findall(text):
        for base in (here,) + INCLUDE_DIRS:
            candidate = os.path.normpath(os.path.join(base, name))
            if os.path.isfile(os.path.join(root, candidate)):
                yield candidate
                break


def unit_of_file(path):
    return os.path.splitext(path)[0]


def unit_of_folder(path):
    return os.path.dirname(path)


def graph(root, files, unit_of):
    """Unit -> the set of other units it includes from."""
    edges = {}
    for path in files:
        unit = unit_of(path)
        edges.setdefault(unit, set())
        for target in includes(root, path):
            other = unit_of(target)
            edges.setdefault(other, set())
            if other != unit:
                edges[unit].add(other)
    return edges


def strongly_connected(edges):
    """Tarjan's algorithm, without recursion: the groups of units that reach
    one another, each sorted, the groups of one unit left out."""
    index, low, on_stack, stack, groups = {}, {}, set(), [], []
    counter = 0
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges[child]))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    groups.append(sorted(group))
    return sorted(groups)


def circle(edges, group):
    """One circle through the group's first unit, as a list that ends where
    it starts: the shortest way back, found breadth first."""
    members = set(group)
    start = group[0]
    came_from = {start: None}
    queue = [start]
    while queue:
        node = queue.pop(0)
        for child in sorted(edges[node] & members):
            if child == start:
                path = [node]
                while came_from[path[-1]] is not None:
                    path.append(came_from[path[-1]])
                return path[::-1] + [start]
            if child not in came_from:
                came_from[child] = node
                queue.append(child)
    return group


def find_circles(root, folders=FOLDERS):
    """(level, group, circle) for every group of units that include one
    another: the group's units, and one circle through its first one."""
    files = source_files(root, folders)
    found = []
    for level, unit_of in (("files", unit_of_file), ("folders", unit_of_folder)):
        edges = graph(root, files, unit_of)
        for group in strongly_connected(edges):
            found.append((level, group, circle(edges, group)))
    return found


def find_upward(root, folders=FOLDERS):
    """(file, included file) for every include from a folder that holds the
    including file's folder."""
    found = []
    for path in source_files(root, folders):
        here = os.path.dirname(path)
        for target in includes(root, path):
            there = os.path.dirname(target)
            if there != here and here.startswith(there + os.sep):
                found.append((path, target))
    return found


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("folders", nargs="*", default=list(FOLDERS))
    args = parser.parse_args(argv)
    found = find_circles(args.root, args.folders)
    for level, group, units in found:
        print("%d %s include one another: %s" % (len(group), level, ", ".join(group)))
        print("  for one: %s" % " -> ".join(units))
    upward = find_upward(args.root, args.folders)
    for path, target in upward:
        print("%s includes %s, from a folder above its own" % (path, target))
    if not found and not upward:
        print("no circles and no upward includes among the includes of %s" % ", ".join(args.folders))
    return 1 if found or upward else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

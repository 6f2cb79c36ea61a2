#!/usr/bin/env python3
"""Writes a C++ file holding the bytes of a file, for programs that carry
their compiled resources inside them (the .res the resource compiler makes).

    embed_bytes.py INPUT OUTPUT.cpp NAME

defines `const unsigned char NAME[]` and `const size_t NAMESize` in
namespace layer; the array is aligned to 4 bytes, as a .res's records are.
"""

import sys


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    source, output, name = sys.argv[1:]
    with open(source, "rb") as f:
        data = f.read()
    lines = [
        "// Written at build time by tools/resources/embed_bytes.py: the bytes of",
        "// %s." % source.replace("\\", "/").rsplit("/", 1)[-1],
        "#include <cstddef>",
        "",
        "namespace layer {",
        "",
        "extern const unsigned char %s[];" % name,
        "extern const size_t %sSize;" % name,
        "alignas(4) const unsigned char %s[] = {" % name,
    ]
    for i in range(0, len(data), 16):
        lines.append("    " + ", ".join("0x%02x" % b for b in data[i:i + 16]) + ",")
    if not data:
        lines.append("    0,")
    lines.append("};")
    lines.append("const size_t %sSize = %d;" % (name, len(data)))
    lines.append("")
    lines.append("}  // namespace layer")
    with open(output, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

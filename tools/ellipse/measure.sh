#!/bin/sh
# Remakes the ellipse table of src/platform/layer/gdi/ellipse.cpp: builds the
# measuring program with mingw-w64, runs it under Wine in a throw-away
# prefix, and prints the table on standard output.
#   tools/ellipse/measure.sh > /tmp/table.txt
# With --check FILE it compares the measured table with the one in FILE
# instead, and fails when they differ.
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
x86_64-w64-mingw32-g++ -O2 -static -o "$work/measure_ellipses.exe" "$here/measure_ellipses.cpp" -lgdi32
WINEPREFIX="$work/prefix" WINEDEBUG=-all wine "$work/measure_ellipses.exe" 2>/dev/null | tr -d '\r' \
  > "$work/table.txt"
if [ "$1" = "--check" ]; then
  sed -n '/^const uint8_t kEllipseInsets/,/^};/p' "$2" > "$work/kept.txt"
  diff "$work/kept.txt" "$work/table.txt"
  echo "the ellipse table in $2 is what GDI fills"
else
  cat "$work/table.txt"
fi

#!/bin/sh
# Remakes the ellipse table of src/platform/layer/gdi/ellipse.cpp: builds the
# measuring program with mingw-w64, runs it under Wine in a throw-away
# prefix, and prints the table on standard output.
#   tools/ellipse/measure.sh > /tmp/table.txt
# With --check FILE it compares the measured table with the one in FILE
# instead, and fails when they differ.
# A first start of Wine in a new prefix now and then prints nothing: a run
# that gives no whole table says why (Wine's exit status and its standard
# error) and measures once more.
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
x86_64-w64-mingw32-g++ -O2 -static -o "$work/measure_ellipses.exe" "$here/measure_ellipses.cpp" -lgdi32

# Runs the program once into table.txt; fails, saying why on standard
# error, unless it printed the whole table.
measure() {
  status=0
  WINEPREFIX="$work/prefix" WINEDEBUG=-all wine "$work/measure_ellipses.exe" >"$work/raw.txt" 2>"$work/wine.txt" ||
    status=$?
  tr -d '\r' <"$work/raw.txt" >"$work/table.txt"
  if [ "$status" -eq 0 ] && [ "$(tail -n 1 "$work/table.txt")" = "};" ]; then
    return 0
  fi
  echo "measure.sh: Wine gave $(wc -l <"$work/table.txt") lines, not the whole table (exit status $status);" \
    "its standard error:" >&2
  sed 's/^/  /' "$work/wine.txt" >&2
  return 1
}

if ! measure; then
  echo "measure.sh: measuring once more, in a new Wine server" >&2
  WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
  measure
fi
if [ "$1" = "--check" ]; then
  sed -n '/^const uint8_t kEllipseInsets/,/^};/p' "$2" > "$work/kept.txt"
  diff "$work/kept.txt" "$work/table.txt"
  echo "the ellipse table in $2 is what GDI fills"
else
  cat "$work/table.txt"
fi

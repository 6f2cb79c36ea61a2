"""tools/ellipse/measure.sh --check, with stand-ins for mingw-w64 and Wine
that answer as a Wine run can: the whole table, nothing (with an exit
status and a line on standard error), or a table cut short. A run that
gives no whole table is said, with Wine's standard error, and measured once
more; a second such run fails, and so does a whole table that differs from
the one kept."""

import os
import stat
import subprocess

import pytest

SOURCE = os.environ.get("VARDHOLM_SOURCE_DIR") or os.path.dirname(
    os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
KEPT = os.path.join(SOURCE, "src", "platform", "layer", "gdi", "ellipse.cpp")

# The stand-in Wine: its n-th run answers as the n-th word of $WINE_RUNS says.
FAKE_WINE = r"""#!/bin/sh
n=$(cat "$RUNS_SEEN" 2>/dev/null || echo 0)
echo $((n + 1)) > "$RUNS_SEEN"
answer=$(echo "$WINE_RUNS" | cut -d' ' -f$((n + 1)))
table() { sed -n '/^const uint8_t kEllipseInsets/,/^};/p' "$KEPT" | sed 's/$/\r/'; }
case $answer in
  table) table ;;
  other) table | sed 's/{E,E}/{0,0}/' ;;
  cut) table | head -n 20 ;;
  empty) echo "wine: the server is not running" >&2; exit 3 ;;
esac
"""
FAKE_COMPILER = """#!/bin/sh
while [ $# -gt 0 ]; do [ "$1" = -o ] && : > "$2"; shift; done
"""

# Each case: what each run of Wine gives, whether the check passes, and
# how many runs there were.
CASES = {
    "the whole table": (["table"], True, 1),
    "nothing, then the whole table": (["empty", "table"], True, 2),
    "a table cut short, then the whole table": (["cut", "table"], True, 2),
    "nothing twice": (["empty", "empty"], False, 2),
    "a whole table that differs": (["other", "table"], False, 1),
}


def stand_in(folder, name, text):
    path = folder / name
    path.write_text(text)
    path.chmod(path.stat().st_mode | stat.S_IXUSR)


@pytest.mark.parametrize("name", list(CASES))
def test_measure_check(name, tmp_path):
    runs, passes, tries = CASES[name]
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    stand_in(bin_dir, "wine", FAKE_WINE)
    stand_in(bin_dir, "wineserver", "#!/bin/sh\n")
    stand_in(bin_dir, "x86_64-w64-mingw32-g++", FAKE_COMPILER)
    env = dict(os.environ, PATH="%s:%s" % (bin_dir, os.environ["PATH"]), WINE_RUNS=" ".join(runs),
               RUNS_SEEN=str(tmp_path / "runs"), KEPT=KEPT)
    out = subprocess.run(["sh", os.path.join(SOURCE, "tools", "ellipse", "measure.sh"), "--check", KEPT],
                         env=env, capture_output=True, text=True, timeout=60)
    assert (out.returncode == 0) == passes, out.stdout + out.stderr
    assert int((tmp_path / "runs").read_text()) == tries, out.stderr
    for answer in runs[:tries]:
        if answer == "empty":
            assert "exit status 3" in out.stderr and "  wine: the server is not running" in out.stderr, out.stderr
        if answer == "cut":
            assert "Wine gave 20 lines, not the whole table" in out.stderr, out.stderr
    assert ("measuring once more" in out.stderr) == (tries == 2), out.stderr

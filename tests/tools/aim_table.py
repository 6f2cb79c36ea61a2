"""The aim solver's table for a castle as it stands: the offsets it prints
for a castle of a few cells are the ones whose ball strikes those cells in
the game's own flight, and no others."""

import os
import subprocess

import pytest

BINARY = os.environ.get("VARDHOLM_BINARY_DIR") or os.path.join(
    os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "build", "native")
SOLVER = os.path.join(BINARY, "tools", "aim", "aim_solver")
PICTURE = os.path.join(BINARY, "tools", "aim", "aim_picture")


def castle(*cells, kind="4"):
    """The 64-character form of a castle whose cells (column, row) stand."""
    text = ["."] * 64
    for c, r in cells:
        text[c * 8 + r] = kind
    return "".join(text)


def table(*args):
    """The muzzle, how far right the aiming area reaches from it and the
    rows, as {up: "ranges"}, of the table for one screen."""
    run = subprocess.run([SOLVER, "--table"] + list(args), capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    muzzle = tuple(int(v) for v in lines[0].split("(")[1].split(")")[0].split(","))
    reach = int(lines[0].split("reaches ")[1].split()[0])
    return muzzle, reach, {int(up): ranges for up, ranges in (line.split(None, 1) for line in lines[2:])}


def offsets(ranges):
    """The offsets "A-B, C" names, as a set."""
    found = set()
    for part in ranges.split(", "):
        ends = [int(v) for v in part.split("-")]
        found.update(range(ends[0], ends[-1] + 1))
    return found


# At 1024 x 768, 140 up: the lone cell is the other castle's bottom cell
# nearest the shooter, struck (a row lower than drawn) at x 718-749, y
# 718-749. From the muzzle (338, 718) the ball climbs 130, 120, ... 10 and 0
# pixels a tick, then falls 9, 18, 27, ...: after 26 ticks it is at y 510
# falling 108, so the 27th tick tests y 618 to 736 and the 28th 744 onwards.
# At 15 a tick the 27th tick runs from x 728 to 743, into the cell near its
# end: it strikes. At 14 that tick ends at x 716 and the next enters the
# cell only below y 750; at 16 the 27th tick starts at x 754, past it. The
# whole grid catches the balls that fly on over the lone cell as well.
CASES = [
    # (what, shooter, castle or None for the whole grid, screen, up, ranges)
    ("one cell", "1", castle((0, 7)), "1024x768", 140, "15"),
    ("the whole grid", "1", None, "1024x768", 140, "15-25"),
    ("one cell, player 2", "2", castle((7, 7)), "1024x768", 140, "15"),
    # The right cannon's rounding is its own: at 100 up player 1's lone cell
    # is struck from 20-22, player 2's from 21-22, so the table flies each
    # cannon and mirrors neither.
    ("one cell, player 1, at 100 up", "1", castle((0, 7)), "1024x768", 100, "20-22"),
    ("one cell, player 2, at 100 up", "2", castle((7, 7)), "1024x768", 100, "21-22"),
]


@pytest.mark.parametrize("what,shooter,cells,screen,up,ranges", CASES, ids=[c[0] for c in CASES])
def test_rows(what, shooter, cells, screen, up, ranges):
    args = ["--shooter", shooter] + (["--castle", cells] if cells else []) + [screen]
    _, _, rows = table(*args)
    assert rows.get(up) == ranges, "%s: %s" % (what, rows)


def flown(cells, clicks):
    """What the game's own flight makes of player 1's clicks at 1024 x 768:
    {click: "hit C R" or the fate}."""
    run = subprocess.run([PICTURE, "1024", "768", os.devnull, "." * 64, cells] + ["%d,%d" % c for c in clicks],
                         capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    fates = {}
    for line in run.stdout.splitlines()[1:]:
        words = line.split()
        click = tuple(int(v) for v in words[0].split(","))
        fates[click] = " ".join(words[1:4]) if words[1] == "hit" else words[1]
    return fates


# Castles as late matches leave them: the lone nearest bottom cell, a lone
# cell high up, two cells apart, a low wall, the bottom cell farthest away.
LATE = [castle((0, 7)), castle((3, 2)), castle((0, 7), (6, 5)), castle(*[(c, 7) for c in range(8)]),
        castle((7, 7))]


@pytest.mark.parametrize("cells", LATE)
def test_offsets_are_those_the_game_strikes_with(cells):
    """Every offset a row names strikes one of the standing cells in the
    game's flight; the offsets next to each range do not; and the whole
    grid's row holds all of them."""
    muzzle, reach, rows = table("--castle", cells, "1024x768")
    _, _, whole = table("1024x768")
    assert rows, "no row strikes %s" % cells
    standing = {"hit %d %d" % (i // 8, i % 8) for i in range(64) if cells[i] != "."}
    clicks, beside = [], []
    for up, ranges in rows.items():
        row = offsets(ranges)
        assert row <= offsets(whole[up]), "up %d: %s strikes where the whole grid's %s does not" % (
            up, ranges, whole[up])
        clicks += [(muzzle[0] + d, muzzle[1] - up) for d in row]
        # The table stops at the aiming area's edge.
        edges = {n for d in row for n in (d - 1, d + 1) if n not in row and n <= reach}
        beside += [(muzzle[0] + d, muzzle[1] - up) for d in edges]
    fates = flown(cells, clicks + beside)
    wrong = [(c, fates[c]) for c in clicks if fates[c] not in standing]
    assert not wrong, "offsets the table gives that do not strike: %s" % wrong
    stray = [(c, fates[c]) for c in beside if fates[c] in standing]
    assert not stray, "offsets that strike but that the table leaves out: %s" % stray


@pytest.mark.parametrize("args,says", [
    (["--castle", "." * 63], "--castle takes 64 cells"),
    (["--castle", "." * 64], "--castle takes 64 cells"),
    (["--shooter", "3"], "bad option --shooter 3"),
    (["--step", "0"], "bad option --step 0"),
    (["--castle", castle((0, 7)), "1024x76"], "bad screen size 1024x76"),
])
def test_refusals(args, says):
    run = subprocess.run([SOLVER, "--table"] + args, capture_output=True, text=True, timeout=60)
    assert run.returncode == 2 and run.stdout == "" and run.stderr.startswith("aim_solver: " + says), (
        run.returncode, run.stdout, run.stderr)


@pytest.mark.parametrize("click", [(353, 578), (385, 700), (300, 600)])
def test_picture_marks_the_muzzle_and_the_mouth(click):
    """The aiming picture marks the muzzle where the table measures from,
    and the barrel's mouth a barrel's length (20 pixels) from it towards
    the pointer."""
    muzzle, _, _ = table("1024x768")
    run = subprocess.run([PICTURE, "1024", "768", os.devnull, "." * 64, castle((0, 7)), "%d,%d" % click],
                         capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    words = run.stdout.splitlines()[0].split()
    assert words[0] == "cannon" and tuple(int(v) for v in words[1].split(",")) == muzzle, words
    mouth = tuple(int(v) for v in words[2].split(","))
    dx, dy = mouth[0] - muzzle[0], mouth[1] - muzzle[1]
    assert 19 <= (dx * dx + dy * dy) ** 0.5 <= 20.5, (mouth, muzzle)
    # Towards the pointer: the same side, and above the muzzle.
    assert dy < 0 and (dx > 0) == (click[0] > muzzle[0]), (mouth, click)

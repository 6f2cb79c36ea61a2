"""The commands the READMEs and the notes in docs/ show work as written:
every program a command names exists (in the sources, the native build or
on the PATH), the benchmark scripts answer --help even under a python3 that
cannot see Debian's modules, the aiming table comes out for the common
screens, and the figures the README gives are those its commands print."""

import functools
import os
import re
import shlex
import shutil
import subprocess
import sys

import pytest

SOURCE = os.environ.get("VARDHOLM_SOURCE_DIR") or os.path.dirname(
    os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BINARY = os.environ.get("VARDHOLM_BINARY_DIR") or os.path.join(SOURCE, "build", "native")
READMES = ["README.md", "bench/README.md", "docs/developing.md", "docs/browser.md"]
# Programs that exist only once the package is installed, or that the
# commands themselves install.
INSTALLED_LATER = {"/usr/games/vardholm", "man", "sudo", "apt"}


def shell_lines(readme):
    """The command lines of the file's ```sh blocks, continuation lines
    joined and comments dropped."""
    with open(os.path.join(SOURCE, readme), encoding="utf-8") as f:
        text = f.read()
    lines = []
    for block in re.findall(r"^```sh\n(.*?)^```", text, re.S | re.M):
        for line in block.replace("\\\n", " ").splitlines():
            line = line.split(" #", 1)[0].strip()
            if line and not line.startswith("#"):
                lines.append(line)
    return lines


def programs(line):
    """The programs a command line runs: the first word of each command
    joined by && or ; after any variable assignments, `cd DIR` left out."""
    found = []
    for command in re.split(r"&&|;|\|\|", line):
        words = [w for w in shlex.split(command.replace("(", " ").replace(")", " "))
                 if not re.match(r"^[A-Z_]+=", w) and w != "$SUDO"]
        if words and words[0] != "cd":
            found.append(words[0])
    return found


def repo_paths(line):
    """The words of a command line that name a program or script of the
    sources or of the native build (not what the commands make: packages,
    sites)."""
    words = shlex.split(line.replace("(", " ").replace(")", " "))
    return [w for w in words if re.match(r"^(\./)?(bench/|tools/|build/native/(bench|tools)/|build/native/vardholm$)", w)]


def resolves(program):
    if program in INSTALLED_LATER:
        return True
    if "/" not in program:
        return shutil.which(program) is not None
    path = program[2:] if program.startswith("./") else program
    if path.startswith("build/native/"):
        path = os.path.join(BINARY, path[len("build/native/"):])
    else:
        path = os.path.join(SOURCE, path)
    return os.path.isfile(path) and os.access(path, os.X_OK)


@pytest.mark.parametrize("readme", READMES)
def test_every_program_named_exists(readme):
    lines = shell_lines(readme)
    assert lines, "%s shows no ```sh block" % readme
    named = [(p, line) for line in lines for p in programs(line) + repo_paths(line)]
    missing = ["%s (in: %s)" % (p, line) for p, line in named if not resolves(p)]
    assert not missing, "%s names programs that are not there: %s" % (readme, "; ".join(missing))


def bench_scripts():
    folder = os.path.join(SOURCE, "bench")
    return sorted(name for name in os.listdir(folder) if name.endswith(".py"))


@pytest.fixture(scope="module")
def bare_python(tmp_path_factory):
    """A python3 of a virtual environment, which sees none of Debian's
    modules, as a python3 installed by other means would not."""
    venv = tmp_path_factory.mktemp("venv")
    made = subprocess.run([sys.executable, "-m", "venv", "--without-pip", str(venv)], capture_output=True)
    python = os.path.join(str(venv), "bin", "python3")
    if made.returncode != 0 or subprocess.run([python, "-c", "import numpy"], capture_output=True).returncode == 0:
        pytest.skip("no virtual environment without numpy can be made here")
    return python


@pytest.mark.parametrize("script", bench_scripts())
def test_bench_script_answers_help(script, bare_python):
    path = os.path.join(SOURCE, "bench", script)
    with open(path) as f:
        assert f.readline().strip() == "#!/usr/bin/python3", "%s does not start with Debian's python3" % script
    env = dict(os.environ)
    env.pop("VARDHOLM_SYSTEM_PYTHON", None)
    for command in ([path, "--help"], [bare_python, path, "--help"]):
        run = subprocess.run(command, capture_output=True, text=True, env=env, cwd=SOURCE, timeout=60)
        assert run.returncode == 0 and run.stdout.startswith("usage: "), (
            "%s: exit %d\n%s%s" % (" ".join(command), run.returncode, run.stdout, run.stderr))


def test_aiming_table():
    run = subprocess.run([os.path.join(BINARY, "tools", "aim", "aim_solver"), "--table"],
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert run.stderr == ""
    screens = run.stdout.strip().split("\n\n")
    assert [s.split(":")[0] for s in screens] == ["1024 x 768", "1366 x 768", "1920 x 1080", "2560 x 1440"]
    for screen in screens:
        rows = [line.split(None, 1) for line in screen.splitlines()[2:]]
        assert len(rows) >= 10, screen
        # The higher the click, the less it needs to go right: the ranges'
        # starts fall as the heights rise.
        starts = [int(right.split("-")[0]) for _, right in rows]
        assert starts == sorted(starts, reverse=True), screen


@functools.lru_cache(maxsize=None)
def aiming_table():
    """The aim solver's table as {(width, height): {up: (first, last)}}."""
    run = subprocess.run([os.path.join(BINARY, "tools", "aim", "aim_solver"), "--table"],
                         capture_output=True, text=True, timeout=120, check=True)
    table = {}
    for screen in run.stdout.strip().split("\n\n"):
        lines = screen.splitlines()
        size = tuple(int(v) for v in lines[0].split(":")[0].split(" x "))
        rows = {}
        for line in lines[2:]:
            up, ranges = line.split(None, 1)
            ends = [int(v) for r in ranges.split(", ") for v in r.split("-")]
            rows[int(up)] = (min(ends), max(ends))
        table[size] = rows
    return table


@pytest.mark.parametrize("guide", ["README.md", "packaging/vardholm.6", "packaging/README-windows.txt"])
def test_aiming_figures_in_the_guides(guide):
    """The offsets a guide gives for aiming are the aim solver's."""
    with open(os.path.join(SOURCE, guide), encoding="utf-8") as f:
        text = f.read()
    for plain, fancy in (("x", "×"), ("x", "\\(mu"), ("-", "–"), ("-", "\\(en")):
        text = text.replace(fancy, plain)
    table = aiming_table()
    ups, seen = None, 0
    for line in text.splitlines():
        if re.search(r"screen\W+up \d+", line):
            ups = [int(v) for v in re.findall(r"up (\d+)", line)]
            continue
        size = re.match(r"^[|\s]*(\d+) ?x ?(\d+)\W+right", line)
        if not size or ups is None:
            continue
        given = [(int(a), int(b)) for a, b in re.findall(r"right (\d+)-(\d+)", line)]
        wanted = [table[(int(size.group(1)), int(size.group(2)))][up] for up in ups]
        assert given == wanted, "%s: %s gives %s, the aim solver %s" % (guide, line.strip(), given, wanted)
        seen += 1
    assert seen == 4, "%s gives the aiming offsets for %d screens, not the four common ones" % (guide, seen)


def shown_outputs(readme):
    """The commands of the file's ```sh blocks that a ```text block follows,
    with the text: what the command prints, as the file shows it."""
    with open(os.path.join(SOURCE, readme), encoding="utf-8") as f:
        text = f.read()
    return re.findall(r"^```sh\n([^`]*)^```\n\n```text\n([^`]*)^```", text, re.S | re.M)


def test_outputs_shown_are_printed():
    """Every output the README shows under a command of the native build is
    what that command prints now."""
    shown = shown_outputs("README.md")
    assert shown, "the README shows no command's output"
    for command, output in shown:
        words = shlex.split(command.replace("\\\n", " "))
        assert words[0].startswith("build/native/"), "the README shows the output of %s" % words[0]
        program = os.path.join(BINARY, words[0][len("build/native/"):])
        run = subprocess.run([program] + words[1:], capture_output=True, text=True, timeout=60, cwd=SOURCE)
        assert run.returncode == 0, run.stderr
        assert run.stdout == output, "%s prints\n%s\nwhere the README shows\n%s" % (command.strip(), run.stdout,
                                                                                  output)


def test_muzzle_figures():
    """The muzzle's point the README gives for a screen is where the aim
    solver, which fires from the game's own muzzle, says it is."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        text = " ".join(f.read().split())
    given = re.findall(r"at (\d+) × (\d+) the point \((\d+), (\d+)\)", text)
    assert given, "the README gives no muzzle's point"
    for width, height, x, y in given:
        run = subprocess.run([os.path.join(BINARY, "tools", "aim", "aim_solver"), "--table",
                              "%sx%s" % (width, height)], capture_output=True, text=True, timeout=60, check=True)
        muzzle = re.search(r"muzzle at \((\d+), (\d+)\)", run.stdout).groups()
        assert muzzle == (x, y), "at %s x %s the README puts the muzzle at (%s, %s), the game at (%s, %s)" % (
            width, height, x, y, *muzzle)


@pytest.mark.parametrize("readme", READMES)
def test_version_in_file_names(readme):
    """The packages and zips a file names carry the version the game
    answers to --version with."""
    run = subprocess.run([os.path.join(BINARY, "vardholm"), "--version"], capture_output=True, text=True,
                         timeout=60, check=True)
    version = run.stdout.split()[-1]
    with open(os.path.join(SOURCE, readme), encoding="utf-8") as f:
        named = set(re.findall(r"vardholm[-_](\d+(?:\.\d+)+)[-_.]", f.read()))
    assert named <= {version}, "%s names version %s, the game says %s" % (readme, sorted(named), version)


def anchors(path):
    """The anchors of a Markdown file's headings, as a site that shows it
    makes them: lower case, punctuation dropped, spaces as hyphens."""
    with open(path, encoding="utf-8") as f:
        headings = re.findall(r"^#+ (.*)$", f.read(), re.M)
    return {re.sub(r"[^\w\- ]", "", h.strip().lower()).replace(" ", "-") for h in headings}


@pytest.mark.parametrize("readme", READMES + ["docs/layout.md"])
def test_links_lead_somewhere(readme):
    """Every link and picture a file shows is a file of the tree, and every
    anchor one of that file's headings."""
    with open(os.path.join(SOURCE, readme), encoding="utf-8") as f:
        links = re.findall(r"\]\(([^)\s]+)\)", f.read())
    broken = []
    for link in links:
        if re.match(r"^\w+://", link):
            continue
        target, _, anchor = link.partition("#")
        path = os.path.normpath(os.path.join(SOURCE, os.path.dirname(readme), target)) if target else \
            os.path.join(SOURCE, readme)
        if not os.path.isfile(path) or (anchor and anchor not in anchors(path)):
            broken.append(link)
    assert not broken, "%s links to what is not there: %s" % (readme, ", ".join(broken))

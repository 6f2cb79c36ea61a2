"""What ./test and ./play lean on: the count of tests passed, failed and
skipped read from ctest's output (tools/ctest_counts.awk), the failures
shown whole and nothing else (tools/ctest_failures.awk), the build folder
whose cache is forgotten when it was configured with another generator or
compiler (tools/build_folder.sh), and the packages' install that says a
line for each with its reason (tools/packages.sh)."""

import os
import re
import shutil
import subprocess
import sys

import pytest

SOURCE = os.environ.get("VARDHOLM_SOURCE_DIR") or os.path.dirname(
    os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Each case: the tests of a small project (name, command, properties) and
# the counts that must come out.
COUNT_CASES = {
    "all pass": ([("a", "true", ""), ("b", "true", "")], (2, 0, 0)),
    "one of each outcome": (
        [("ok", "true", ""), ("bad", "false", ""),
         ("skip", 'sh -c "exit 77"', "SKIP_RETURN_CODE 77"),
         ("off", "true", "DISABLED ON"),
         ("missing", "/nonexistent/program", "")],
        (1, 2, 2)),
    "every test skipped": ([("s%d" % i, 'sh -c "exit 77"', "SKIP_RETURN_CODE 77") for i in range(3)],
                           (0, 0, 3)),
}


def run_ctest(tests, tmp_path, *options):
    """ctest's output for a small project of tests (name, command,
    properties), written to a log whose path is returned."""
    lines = ["cmake_minimum_required(VERSION 3.25)", "project(counts NONE)", "enable_testing()"]
    for test, command, props in tests:
        lines.append("add_test(NAME %s COMMAND %s)" % (test, command))
        if props:
            lines.append("set_tests_properties(%s PROPERTIES %s)" % (test, props))
    (tmp_path / "CMakeLists.txt").write_text("\n".join(lines) + "\n")
    build = tmp_path / "build"
    subprocess.run(["cmake", "-S", str(tmp_path), "-B", str(build)], check=True, capture_output=True)
    out = subprocess.run(["ctest", "-j2"] + list(options), cwd=build, capture_output=True, text=True)
    log = tmp_path / "ctest.log"
    log.write_text(out.stdout + out.stderr)
    return log


def awk(script, log):
    return subprocess.run(["awk", "-f", os.path.join(SOURCE, "tools", script), str(log)],
                          check=True, capture_output=True, text=True).stdout


@pytest.mark.parametrize("name", list(COUNT_CASES))
def test_ctest_counts(name, tmp_path):
    tests, expected = COUNT_CASES[name]
    log = run_ctest(tests, tmp_path)
    counts = awk("ctest_counts.awk", log).split()
    assert tuple(int(c) for c in counts) == expected, log.read_text()


def test_ctest_failures_shown_whole_and_alone(tmp_path):
    say = 'sh -c "echo %s-first; echo %s-last; exit %d"'
    tests = [("calm", say % ("calm", "calm", 0), ""),
             ("broken", say % ("broken", "broken", 1), ""),
             ("slow", 'sh -c "echo slow-output; sleep 20"', "TIMEOUT 1"),
             ("skipped", 'sh -c "echo skipped-output; exit 77"', "SKIP_RETURN_CODE 77"),
             ("missing", "/nonexistent/program", "")]
    log = run_ctest(tests, tmp_path, "--output-on-failure")
    shown = awk("ctest_failures.awk", log)
    for wanted in ("broken-first", "broken-last", "slow-output", "Timeout", "Not Run",
                   "The following tests FAILED:"):
        assert wanted in shown, "%r is not shown:\n%s" % (wanted, shown)
    for unwanted in ("calm", "skipped-output", "Start", "tests passed"):
        assert unwanted not in shown, "%r is shown:\n%s" % (unwanted, shown)
    # Every test's own line comes before its output.
    assert shown.index("broken ") < shown.index("broken-first") < shown.index("broken-last"), shown


def test_ctest_programs_a_line_each(tmp_path):
    """tools/ctest_programs.py: a line for each test program, with its tests'
    outcomes, in the order ctest first reports them."""
    for name in ("alpha", "beta"):
        script = tmp_path / name
        script.write_text('#!/bin/sh\ncase $1 in pass) exit 0 ;; skip) exit 77 ;; esac\nexit 1\n')
        script.chmod(0o755)
    alpha, beta = tmp_path / "alpha", tmp_path / "beta"
    tests = [("a1", "%s pass" % alpha, ""), ("a2", "%s fail" % alpha, ""),
             ("a3", "%s pass" % alpha, "DISABLED ON"),
             ("b1", "%s pass" % beta, ""), ("b2", "%s skip" % beta, "SKIP_RETURN_CODE 77"),
             ("b3", "%s pass" % beta, "")]
    log = run_ctest(tests, tmp_path, "-j1")
    listing = tmp_path / "tests.json"
    listing.write_text(subprocess.run(["ctest", "--show-only=json-v1"], cwd=tmp_path / "build", check=True,
                                      capture_output=True, text=True).stdout)
    lines = subprocess.run([sys.executable, os.path.join(SOURCE, "tools", "ctest_programs.py"), str(log),
                            str(listing)], check=True, capture_output=True, text=True).stdout.splitlines()
    assert [re.sub(r", \d+ s$", "", line.split(None, 1)[1]) for line in lines] == [
        "1 passed, 1 failed, 1 skipped", "2 passed, 0 failed, 1 skipped"], "\n".join(lines)
    assert [line.split()[0] for line in lines] == ["alpha", "beta"], "\n".join(lines)


CXX = shutil.which("c++") or "c++"
# Each case: the preset, the cache's generator and compiler lines, and
# whether the cache must go.
CACHE_CASES = {
    "configured as the preset says": ("native", "Ninja", "CMAKE_CXX_COMPILER:FILEPATH=%s" % CXX, False),
    "made by make": ("native", "Unix Makefiles", "CMAKE_CXX_COMPILER:FILEPATH=%s" % CXX, True),
    "the browser's folder before Emscripten": ("web", "Ninja", "CMAKE_CXX_COMPILER:FILEPATH=%s" % CXX, True),
    "a compiler named by name alone": ("native", "Ninja", "CMAKE_CXX_COMPILER:STRING=c++", False),
    "a cross build's cache without a compiler line": ("windows", "Ninja", "", False),
    "a cache from before any generator ran": ("native", "", "", False),
}


@pytest.mark.parametrize("name", list(CACHE_CASES))
def test_stale_cache(name, tmp_path):
    preset, generator, compiler, goes = CACHE_CASES[name]
    folder = tmp_path / "build" / preset
    (folder / "CMakeFiles").mkdir(parents=True)
    cache = folder / "CMakeCache.txt"
    lines = [compiler] + (["CMAKE_GENERATOR:INTERNAL=%s" % generator] if generator else [])
    cache.write_text("\n".join(lines) + "\n")
    (folder / "kept.o").write_text("")
    run = subprocess.run(["bash", "-c", '. "$1" && forget_stale_cache "$2" "$3"', "-",
                          os.path.join(SOURCE, "tools", "build_folder.sh"), str(tmp_path), preset],
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert cache.exists() != goes, run.stdout
    assert (folder / "CMakeFiles").exists() != goes
    assert (folder / "kept.o").exists(), "only the cache goes, not what was built"
    assert ("deleting its cache" in run.stdout) == goes, run.stdout


FAKE_APT = """#!/bin/sh
# apt-get as the install sees it: a lot of output, and the exit status asked for.
for i in 1 2 3 4 5 6 7 8 9 10; do echo "apt says line $i of $*"; done
echo "apt complains" >&2
case " $* " in *" install "*) exit "${FAKE_APT_STATUS:-0}" ;; esac
exit 0
"""


@pytest.mark.parametrize("status", [0, 100])
def test_package_install_says_a_line_for_each(status, tmp_path):
    """apt_install: a line for each package with its reason, apt's output in
    the log and not on the terminal; a failed install says so, names the
    log and shows its end."""
    (tmp_path / "apt-get").write_text(FAKE_APT)
    (tmp_path / "apt-get").chmod(0o755)
    log = tmp_path / "logs" / "setup.log"
    env = dict(os.environ, PATH="%s:%s" % (tmp_path, os.environ["PATH"]), FAKE_APT_STATUS=str(status))
    run = subprocess.run(["bash", "-c", '. "$1" && package_manager_busy() { return 1; } && apt_install "$2" ffmpeg '
                          'xvfb some-package-of-tomorrow', "-", os.path.join(SOURCE, "tools", "packages.sh"), str(log)],
                         capture_output=True, text=True, env=env, timeout=60)
    assert run.stdout.splitlines() == [
        "Installing what is missing (apt-get's output: %s):" % log,
        "  ffmpeg, to write the match animation",
        "  xvfb, a virtual X display for the game",
        "  some-package-of-tomorrow, for the builds or the tests"], run.stdout
    written = log.read_text()
    assert "install -y -q ffmpeg xvfb some-package-of-tomorrow" in written and "update" in written
    assert "apt complains" in written
    if status == 0:
        assert run.returncode == 0 and run.stderr == "", run.stderr
    else:
        assert run.returncode != 0
        assert str(log) in run.stderr and "apt complains" in run.stderr, run.stderr

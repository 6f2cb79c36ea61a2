"""What the end-to-end and package tests share under pytest: the two builds
of the game as one fixture, and the outcome CTest reads.

`build` is parametrised over the native program ($VARDHOLM) and the Windows
program under Wine ($VARDHOLM_WINDOWS_EXE); a test that takes it runs once
for each.  Without a Windows build its cases are skipped, and a run whose
every case was skipped exits with 77, which CTest counts as skipped.  A run
that collects nothing exits with pytest's 5, which CTest counts as failed.
"""

import contextlib
import os
import signal
import sys

import pytest

sys.dont_write_bytecode = True  # keep the source tree clean
SOURCE = os.environ.get("VARDHOLM_SOURCE_DIR") or os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
for folder in (("tools", "e2e"), ("tools", "art"), ("tests", "e2e"), ("tests", "package")):
    sys.path.insert(0, os.path.join(SOURCE, *folder))
import driver  # noqa: E402

SKIPPED = 77  # exit code CTest reads as "skipped"


class Build:
    """One build of the game as the tests start it: in a display of its own,
    from the program's folder, where its two sounds lie."""

    def __init__(self, kind, exe):
        self.kind = kind
        self.exe = exe
        # Wine takes longer to start the program and to end it.
        self.start_timeout = 15 if kind == "native" else 45
        self.exit_timeout = 5 if kind == "native" else 15

    @contextlib.contextmanager
    def run(self, name, width, height, env=None, args=()):
        """Starts the program in a new display of width x height, with the
        command-line arguments args: yields (session, program).  env adds
        variables for the native program (its default audio driver plays
        into nothing)."""
        name = "%s_%s" % (self.kind, name)
        if self.kind == "windows":
            with driver.windows_game(name, width, height, self.exe, args) as game:
                yield game
            return
        with driver.Session(name, width, height) as s:
            extra = {"SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "x11"}
            extra.update(env or {})
            yield s, s.start([self.exe] + list(args), cwd=os.path.dirname(self.exe), env=extra)


@pytest.fixture(params=["native", "windows"])
def build(request):
    if request.param == "native":
        return Build("native", driver.native_program())
    exe = driver.windows_program()
    if exe is None:
        pytest.skip("VARDHOLM_WINDOWS_EXE is empty: no Windows build to run")
    return Build("windows", exe)


# --------------------------------------------------------------------------
# The run's outcome


def _interrupt(signum, frame):
    # CTest ends a test that runs too long with SIGTERM: unwinding through
    # the tests' context managers stops their programs, displays and Wine.
    raise KeyboardInterrupt("signal %d" % signum)


_outcomes = {"passed": 0, "failed": 0, "skipped": 0}


def pytest_configure(config):
    signal.signal(signal.SIGTERM, _interrupt)


def pytest_runtest_logreport(report):
    if report.when == "call" or report.outcome != "passed":
        _outcomes[report.outcome] = _outcomes.get(report.outcome, 0) + 1


def pytest_sessionfinish(session, exitstatus):
    if exitstatus == 0 and _outcomes["skipped"] and not _outcomes["passed"] and not _outcomes["failed"]:
        session.exitstatus = SKIPPED

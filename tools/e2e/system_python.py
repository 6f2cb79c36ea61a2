"""Starts the calling script again under Debian's own interpreter when the
python3 that runs it cannot import what the script needs: a python3 of its
own earlier on the PATH (a virtual environment, a pyenv) does not see the
modules of python3-numpy, python3-pil or python3-selenium.

    import system_python
    system_python.require("numpy", "PIL")   # before importing them
"""

import importlib.util
import os
import sys

SYSTEM = "/usr/bin/python3"


def require(*modules):
    missing = [m for m in modules if importlib.util.find_spec(m) is None]
    if not missing:
        return
    # A virtual environment's python3 is Debian's binary under another
    # prefix, so the path alone cannot tell; the mark in the environment
    # keeps it to one new start.
    if not os.environ.get("VARDHOLM_SYSTEM_PYTHON") and os.access(SYSTEM, os.X_OK):
        os.environ["VARDHOLM_SYSTEM_PYTHON"] = "1"
        os.execv(SYSTEM, [SYSTEM] + sys.argv)
    sys.exit("%s needs the Python modules %s, which %s cannot import" % (
        os.path.basename(sys.argv[0]), ", ".join(missing), sys.executable))

#!/usr/bin/env bash
# The Windows build under Wine starts, takes the display, shows its frames,
# opens and closes the About box, ignores F12 and ends on Escape with exit
# code 0; with no display it ends with exit code 1.  Exits with 77 (skipped) when VARDHOLM_WINDOWS_EXE names no
# Windows build.
set -euo pipefail
exec python3 "$(dirname "${BASH_SOURCE[0]}")/startup.py" windows

#!/usr/bin/env bash
# The Windows build under Wine plays the match through real input up to a
# hit by each player: cells knocked out on screen and the pointer moved to
# the next shooter's area after each shot.  Exits with 77 (skipped) when
# VARDHOLM_WINDOWS_EXE names no Windows build.
set -euo pipefail
exec python3 "$(dirname "${BASH_SOURCE[0]}")/match.py" windows

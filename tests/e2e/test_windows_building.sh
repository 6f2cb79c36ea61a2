#!/usr/bin/env bash
# The Windows build under Wine: the same building walk as the native test,
# up to the first shooting turn and the pointer held in player 1's aiming
# area.  Exits with 77 (skipped) when VARDHOLM_WINDOWS_EXE names no Windows
# build.
set -euo pipefail
exec python3 "$(dirname "${BASH_SOURCE[0]}")/building.py" windows

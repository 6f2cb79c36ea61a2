#!/usr/bin/env bash
# The Windows zip holds the exe (with its icon and version information), the
# two sounds and the read-me; unpacked, the exe runs from that folder under
# Wine and ends on Escape with exit code 0.  Exits with 77 (skipped) when
# VARDHOLM_WINDOWS_EXE names no Windows build.
set -euo pipefail
exec python3 "$(dirname "${BASH_SOURCE[0]}")/../package/windows.py"

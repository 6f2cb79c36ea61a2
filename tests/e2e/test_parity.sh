#!/usr/bin/env bash
# The native build and the Windows build under Wine, brought to the same
# states by the same input, show the same pixels (see parity.py).  Exits
# with 77 (skipped) when VARDHOLM_WINDOWS_EXE names no Windows build.
set -euo pipefail
exec python3 "$(dirname "${BASH_SOURCE[0]}")/parity.py"

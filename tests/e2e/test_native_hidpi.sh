#!/usr/bin/env bash
# The native build on a desktop scaled by 2: the game's layout, its pixels
# as 2 x 2 blocks, clicks and the pointer's confinement in screen pixels.
set -euo pipefail
exec python3 "$(dirname "${BASH_SOURCE[0]}")/hidpi.py"

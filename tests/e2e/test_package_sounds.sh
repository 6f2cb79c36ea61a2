#!/usr/bin/env bash
# The installed game, started in its desktop entry's Path, plays fire.wav
# (and explode.wav) from there when player 1 fires.
set -euo pipefail
exec python3 "$(dirname "${BASH_SOURCE[0]}")/../package/sounds.py"

#!/usr/bin/env bash
# The installed game, started from a folder without its sounds, plays fire.wav
# (and explode.wav) from its data folder when player 1 fires.
set -euo pipefail
exec python3 "$(dirname "${BASH_SOURCE[0]}")/../package/sounds.py"

#!/usr/bin/env bash
# The native build: a window on top, the About box's push-button manners
# (acts on release, Space, Alt+F4) and Alt+F4 ending the game.
set -euo pipefail
exec python3 "$(dirname "${BASH_SOURCE[0]}")/desktop.py" native

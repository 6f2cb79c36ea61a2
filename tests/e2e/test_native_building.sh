#!/usr/bin/env bash
# The native build: both castles built by clicks, the ready button refused
# at 19 parts and accepted at 20, the building rules at the full budget, and
# the first shooting turn with the pointer held in player 1's aiming area.
set -euo pipefail
exec python3 "$(dirname "${BASH_SOURCE[0]}")/building.py" native

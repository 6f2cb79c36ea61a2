#!/usr/bin/env bash
# The native build plays a whole match through real input: both castles
# built, aimed shots in turn until one castle is empty, the victory message,
# the pointer freed, the ready button back to the intro; the firing and
# explosion sounds reach the audio output.
set -euo pipefail
exec python3 "$(dirname "${BASH_SOURCE[0]}")/match.py" native

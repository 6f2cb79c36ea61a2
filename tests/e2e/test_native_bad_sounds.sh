#!/usr/bin/env bash
# The native build plays on through shots whose sound files are a FIFO and
# a 1 Hz WAV file, saying once for each on standard error why it is silent.
set -euo pipefail
exec python3 "$(dirname "${BASH_SOURCE[0]}")/bad_sounds.py"

#!/usr/bin/env bash
# The native build starts, shows its frames, opens and closes the About box,
# ignores F12 and ends on Escape with exit code 0; with no display it ends
# with exit code 1 and says which display it could not open.
set -euo pipefail
exec python3 "$(dirname "${BASH_SOURCE[0]}")/startup.py" native

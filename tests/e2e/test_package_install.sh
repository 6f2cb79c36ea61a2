#!/usr/bin/env bash
# cmake --install into a staging folder puts the program, its sounds, the
# desktop entry (started in the sounds' folder), the icons and the AppStream
# metadata where a desktop expects them; the entry and the metadata validate.
set -euo pipefail
exec python3 "$(dirname "${BASH_SOURCE[0]}")/../package/linux.py" install

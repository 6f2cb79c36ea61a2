#!/usr/bin/env bash
# cpack -G DEB makes the Debian package: the installed files under /usr,
# the runtime libraries as dependencies, section games; lintian and
# hardening-check find nothing wrong with it.
set -euo pipefail
exec python3 "$(dirname "${BASH_SOURCE[0]}")/../package/linux.py" deb

#!/usr/bin/env bash
# Installs the R package torvex after tools/setup.sh: builds the release
# preset's libraries (as position-independent code), installs them with their
# headers into build/rpackage (the rpackage component), and installs the
# package from r/torvex against them.
#   bash r/install.sh [LIBRARY]   (LIBRARY: R's library folder; default R's own)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
cmake --preset release > /dev/null
cmake --build --preset release -j "${TORVEX_JOBS:-6}" --target torvex_bridge
prefix="$root/build/rpackage"
rm -rf "$prefix"
cmake --install build/release --component rpackage --prefix "$prefix" > /dev/null
TORVEX_PREFIX="$prefix" R CMD INSTALL --clean ${1:+-l "$1"} r/torvex

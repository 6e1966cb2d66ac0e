#!/usr/bin/env bash
# Installs the R package torvex after tools/setup.sh: builds the source
# package from r/torvex (R CMD build, which copies in the torvex sources and
# builds the vignette) in a scratch folder and installs that tarball with
# R CMD INSTALL; no CMake build is needed.  The compiles run on TORVEX_JOBS
# make jobs (default: the cores, at most 8).
#   bash r/install.sh [LIBRARY]   (LIBRARY: R's library folder; default R's own)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${TORVEX_JOBS:-$(nproc)}"
[ "$jobs" -gt 8 ] && jobs=8
export MAKEFLAGS="-j$jobs"
library="${1:+$(cd "$1" && pwd)}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
R CMD build "$root/r/torvex" > build.log 2>&1 || { cat build.log; exit 1; }
R CMD INSTALL ${library:+-l "$library"} torvex_*.tar.gz

#!/usr/bin/env bash
# R CMD check of the package against the release build (which must be built:
# the default workflow builds it): the libraries installed into
# build/rpackage, the package built into a tarball in a scratch folder and
# checked there with every test, the examples' test comparing with
# build/release/torvex.  Fails on any ERROR, WARNING or NOTE.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
prefix="$root/build/rpackage"
rm -rf "$prefix"
cmake --install "$root/build/release" --component rpackage --prefix "$prefix" > /dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
R CMD build "$root/r/torvex" > build.log 2>&1 || { cat build.log; exit 1; }
status=0
# The manual's PDF needs LaTeX, which the set-up does not install.
TORVEX_PREFIX="$prefix" TORVEX_CLI="$root/build/release/torvex" TORVEX_SOURCE="$root" \
    R CMD check --no-manual torvex_*.tar.gz > check.log 2>&1 || status=$?
cat check.log
if [ "$status" -ne 0 ] || grep -qE '^\* .*\.\.\. (NOTE|WARNING|ERROR)' check.log; then
    cat torvex.Rcheck/tests/testthat.Rout.fail 2>/dev/null || true
    echo "R CMD check: not clean" >&2
    exit 1
fi
grep -q 'SKIP 0' torvex.Rcheck/tests/testthat.Rout || {
    echo "R CMD check: a test was skipped" >&2; exit 1; }

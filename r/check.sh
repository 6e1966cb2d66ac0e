#!/usr/bin/env bash
# R CMD check --as-cran of the package as users get it, in three steps in a
# scratch folder:
#   1. R CMD build r/torvex: the tarball, with the torvex sources src/sources
#      links to copied in and the vignette built (which installs it once);
#   2. the tarball alone, copied into an empty folder, installed with
#      R CMD INSTALL into an empty library with none of the tree's variables
#      set (no TORVEX_PREFIX, no torvex build): the test that it installs on
#      its own;
#   3. R CMD check --as-cran of the tarball on that installation (CRAN's
#      --install=check:LOG, so the sources are not compiled a third time),
#      every test run, the examples' test comparing with build/release/torvex
#      (the default workflow builds it).
# Fails on an ERROR or a WARNING, on a NOTE docs/r-package.md's check
# section does not explain (it names each check that gives one), and on a
# skipped test.  The compiles run on TORVEX_JOBS make jobs (default: the
# cores, at most 8), through ccache when it is there, with a cache of this
# run's own (R's compiler and flags unchanged; the two compiles of steps 1
# and 2 are the same, so the second takes the first's objects).
#   bash r/check.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${TORVEX_JOBS:-$(nproc)}"
[ "$jobs" -gt 8 ] && jobs=8
export MAKEFLAGS="-j$jobs"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/build" "$work/clean" "$work/library"
if command -v ccache > /dev/null 2>&1; then
    export CCACHE_DIR="$work/ccache" CCACHE_NOHASHDIR=true
    export R_MAKEVARS_USER="$work/Makevars"
    echo "CXX20 = ccache $(R CMD config CXX20)" > "$R_MAKEVARS_USER"
fi

# The package's version is the project's.
project_version=$(sed -n 's/^project(torvex VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
package_version=$(sed -n 's/^Version: *//p' "$root/r/torvex/DESCRIPTION")
if [ "$project_version" != "$package_version" ]; then
    echo "r/torvex/DESCRIPTION has Version $package_version, CMakeLists.txt $project_version" >&2
    exit 1
fi

start=$SECONDS
cd "$work/build"
R CMD build "$root/r/torvex" > build.log 2>&1 || { cat build.log; exit 1; }
tarball="torvex_${package_version}.tar.gz"
# Real files only, the sources among them.
tar tvzf "$tarball" > contents
if grep -q '^l' contents; then
    echo "R CMD build: the tarball holds symbolic links" >&2; exit 1
fi
grep -q ' torvex/src/sources/indices/curve\.cpp$' contents || {
    echo "R CMD build: the tarball lacks the torvex sources" >&2; exit 1; }
echo "R CMD build: $((SECONDS - start)) s"

start=$SECONDS
cp "$tarball" "$work/clean/"
(cd "$work/clean" &&
    env -u TORVEX_PREFIX -u TORVEX_SOURCE -u TORVEX_CLI R_LIBS_USER="$work/library" \
        R CMD INSTALL -l "$work/library" "$tarball") > "$work/install.log" 2>&1 || {
    cat "$work/install.log"; echo "R CMD INSTALL of the tarball alone failed" >&2; exit 1; }
echo "R CMD INSTALL: $((SECONDS - start)) s"
# The shared library calls none of the process-level entry points R CMD
# check looks for (src/process/r_process.cpp takes their place).
nm -D --undefined-only "$work/library/torvex/libs/torvex.so" > "$work/undefined"
if grep -E ' (_ZSt4cout|_ZSt4cerr|exit|_exit|abort|printf|puts|putchar|stdout|stderr)(@|$)' \
        "$work/undefined"; then
    echo "the package's shared library calls the entries above" >&2; exit 1
fi

start=$SECONDS
cd "$work/clean"
status=0
# The manual's PDF needs LaTeX, which the set-up does not install; CRAN's
# incoming checks that ask CRAN itself are left out (CI may be offline).
_R_CHECK_CRAN_INCOMING_REMOTE_=FALSE \
    TORVEX_CLI="$root/build/release/torvex" TORVEX_SOURCE="$root" \
    R CMD check --as-cran --no-manual --install="check:$work/install.log" \
    --library="$work/library" "$tarball" > check.log 2>&1 || status=$?
cat check.log
echo "R CMD check: $((SECONDS - start)) s"
if [ "$status" -ne 0 ] || grep -qE '^\* .*\.\.\. (WARNING|ERROR)' check.log; then
    cat torvex.Rcheck/tests/testthat.Rout.fail 2>/dev/null || true
    echo "R CMD check: not clean" >&2
    exit 1
fi
# Each NOTE's check must have its row in docs/r-package.md's table of notes.
unexplained=0
while IFS= read -r check; do
    grep -qF "| \`checking $check\` |" "$root/docs/r-package.md" || {
        echo "R CMD check: a NOTE docs/r-package.md does not explain: checking $check" >&2
        unexplained=1; }
done < <(sed -n 's/^\* checking \(.*\) \.\.\. NOTE$/\1/p' check.log)
[ "$unexplained" -eq 0 ] || exit 1
grep -q 'SKIP 0' torvex.Rcheck/tests/testthat.Rout || {
    echo "R CMD check: a test was skipped" >&2; exit 1; }

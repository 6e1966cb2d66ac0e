#!/usr/bin/env bash
# The R package's tests of malformed R objects, users' mistakes, covariance
# matrices and labels under AddressSanitizer and UBSan: the source package
# built (R CMD build, without its vignette) and compiled, with every torvex
# source it holds, under the sanitizers into a scratch library, and R run
# with the sanitizers' runtime preloaded.  Fails on any test failure or
# sanitizer report.
#   bash r/sanitize.sh [TEST_FILE...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
jobs="${TORVEX_JOBS:-$(nproc)}"
[ "$jobs" -gt 8 ] && jobs=8
export MAKEFLAGS="-j$jobs"
(cd "$work" && R CMD build --no-build-vignettes "$root/r/torvex" > build.log 2>&1) ||
    { cat "$work/build.log"; exit 1; }
printf 'CXXFLAGS = -g -O1 -fsanitize=address,undefined -fno-omit-frame-pointer\nLDFLAGS = -fsanitize=address,undefined\n' \
    > "$work/Makevars"
mkdir "$work/lib"
R_MAKEVARS_USER="$work/Makevars" \
    R CMD INSTALL --no-test-load -l "$work/lib" "$work"/torvex_*.tar.gz > "$work/install.log" 2>&1 ||
    { cat "$work/install.log"; exit 1; }
preload="$(gcc -print-file-name=libasan.so) $(gcc -print-file-name=libubsan.so)"
files=("$@")
[ ${#files[@]} -gt 0 ] || files=(test-malformed.R test-mistakes.R test-vcov.R test-labels.R)
cd "$root/r/torvex/tests/testthat"
status=0
for f in "${files[@]}"; do
    LD_PRELOAD="$preload" ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 R_LIBS="$work/lib" TORVEX_SOURCE="$root" \
        Rscript -e "testthat::test_file('$f', reporter = 'check', package = 'torvex', load_package = 'installed')" ||
        status=1
done
exit "$status"

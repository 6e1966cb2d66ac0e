#!/usr/bin/env bash
# The R package's tests of malformed R objects, users' mistakes, covariance
# matrices and labels under AddressSanitizer and UBSan: the sanitizer
# preset's libraries (which must be built: cmake --build --preset sanitize)
# installed into a scratch folder, the package compiled with the same
# sanitizers into a scratch library, and R run with the sanitizers' runtime
# preloaded.  Fails on any test failure or sanitizer report.
#   bash r/sanitize.sh [TEST_FILE...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"; rm -f "$root"/r/torvex/src/*.o "$root"/r/torvex/src/*.so' EXIT
cmake --install "$root/build/sanitize" --component rpackage --prefix "$work/prefix" > /dev/null
printf 'CXXFLAGS = -g -O1 -fsanitize=address,undefined -fno-omit-frame-pointer\nLDFLAGS = -fsanitize=address,undefined\n' \
    > "$work/Makevars"
mkdir "$work/lib"
rm -f "$root"/r/torvex/src/*.o "$root"/r/torvex/src/*.so
R_MAKEVARS_USER="$work/Makevars" TORVEX_PREFIX="$work/prefix" \
    R CMD INSTALL --no-test-load -l "$work/lib" "$root/r/torvex" > "$work/install.log" 2>&1 ||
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

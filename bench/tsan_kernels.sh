#!/usr/bin/env bash
# Builds the kernels' thread check under ThreadSanitizer (`tsan` preset) and
# runs it on a generated bank of N items (default 100,000) with THREADS
# threads (default 8): any data race the sanitizer sees fails the run.
#   bash bench/tsan_kernels.sh [N] [THREADS]
set -euo pipefail
cd "$(dirname "$0")/.."
n="${1:-100000}"
threads="${2:-8}"
cmake --preset tsan >/dev/null
cmake --build --preset tsan
work="build/tsan/bank-$n"
[ -f "$work/focal.csv" ] || python3 bench/make_item_bank.py "$work" "$n"
TSAN_OPTIONS="halt_on_error=1 exitcode=66" \
    build/tsan/bench/kernel_threads "$work/reference.csv" "$work/focal.csv" "$threads"

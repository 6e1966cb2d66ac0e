#!/usr/bin/env bash
# Builds the fuzz targets and runs each for the given number of seconds
# (default 60), all at once, starting from its hand-written seeds in
# fuzz/seeds/.  What the fuzzer grows goes to build/fuzz/corpus/ (kept out
# of the repository), crashes to build/fuzz/artifacts/; the seeds are only
# read.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
# The parallel item loops run on a few threads that wait without spinning,
# so the fuzzer's own loop keeps its core.
export OMP_NUM_THREADS="${OMP_NUM_THREADS:-2}" OMP_WAIT_POLICY="${OMP_WAIT_POLICY:-passive}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
# The targets run side by side, each for the whole time, and report in turn.
targets=(format read list run job table covariance ability command)
pids=()
for target in "${targets[@]}"; do
    work="build/fuzz/corpus/$target"
    artifacts="build/fuzz/artifacts/$target/"
    mkdir -p "$work" "$artifacts"
    echo "== fuzz_$target for ${seconds}s"
    "build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
        -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$artifacts" \
        "$work" "fuzz/seeds/$target" 2>"build/fuzz/$target.log" &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    target="${targets[$i]}"
    if wait "${pids[$i]}"; then
        echo "fuzz_$target passed"
    else
        echo "fuzz_$target FAILED; see build/fuzz/$target.log and build/fuzz/artifacts/$target/"
        tail -n 40 "build/fuzz/$target.log"
        status=1
    fi
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "build/fuzz/$target.log" || true
done
exit "$status"

#!/usr/bin/env bash
# Runs each fuzz target for the given number of seconds (default 60), all
# at once, starting from its hand-written seeds in fuzz/seeds/:
#   bash fuzz/run.sh [SECONDS] [FOLDER]
# FOLDER is a build folder configured with TORVEX_FUZZ (clang++), whose fuzz
# targets are built first when they are not yet: build/sanitize, where the
# `sanitize` preset builds them beside the sanitized tests (as .ci/run does),
# or by default build/fuzz, configured by the optimised `fuzz` preset.
# What the fuzzer grows goes to FOLDER/corpus/ (kept out of the
# repository), crashes to FOLDER/artifacts/; the seeds are only read.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build="${2:-build/fuzz}"
# The parallel item loops run on a few threads that wait without spinning,
# so the fuzzer's own loop keeps its core.
export OMP_NUM_THREADS="${OMP_NUM_THREADS:-2}" OMP_WAIT_POLICY="${OMP_WAIT_POLICY:-passive}"
targets=(format read list run job table covariance ability command)
if [ "$build" = build/fuzz ]; then
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz
else
    cmake --build "$build" --target "${targets[@]/#/fuzz_}"
fi
# The targets run side by side, each for the whole time, and report in turn.
pids=()
for target in "${targets[@]}"; do
    work="$build/corpus/$target"
    artifacts="$build/artifacts/$target/"
    mkdir -p "$work" "$artifacts"
    echo "== fuzz_$target for ${seconds}s"
    "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
        -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$artifacts" \
        "$work" "fuzz/seeds/$target" 2>"$build/$target.log" &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    target="${targets[$i]}"
    if wait "${pids[$i]}"; then
        echo "fuzz_$target passed"
    else
        echo "fuzz_$target FAILED; see $build/$target.log and $build/artifacts/$target/"
        tail -n 40 "$build/$target.log"
        status=1
    fi
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$build/$target.log" || true
done
exit "$status"

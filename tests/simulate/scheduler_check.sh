#!/usr/bin/env bash
# A simulation study run by a real scheduler against the same study run in
# one process: the files the merge writes must equal the whole run's byte
# for byte.
#
#   scheduler_check.sh slurm|parallel TORVEX SOURCE WORK
#
# slurm: starts a single-node Slurm in a scratch folder
# (single_node_slurm.sh), submits the example array job of 4 shards and its
# merge step (examples/simulation/slurm/submit.sh), waits for both, and
# stops the daemons whatever happens.  parallel: runs the 4 shards and the
# merge with GNU parallel (examples/simulation/parallel/run.sh).  The
# study's folders have a space and a quote in their names, to hold the
# scripts to their quoting.
#
# Exit status 77 (CTest's skip) when Slurm, munge or GNU parallel is not
# installed or the test is not run as root; under CI (TORVEX_CI set, as
# .ci/run does) that is a failure instead, since tools/setup.sh installs
# them.
set -euo pipefail

mode=${1:?usage: scheduler_check.sh slurm|parallel TORVEX SOURCE WORK}
torvex=${2:?usage: scheduler_check.sh slurm|parallel TORVEX SOURCE WORK}
source=${3:?usage: scheduler_check.sh slurm|parallel TORVEX SOURCE WORK}
work=${4:?usage: scheduler_check.sh slurm|parallel TORVEX SOURCE WORK}
here=$source/tests/simulate
shards=4

cannot_run() {
    if [ -n "${TORVEX_CI:-}" ] && [ "${TORVEX_CI:-}" != 0 ]; then
        echo "FAIL: $* (TORVEX_CI is set: tools/setup.sh installs slurm-wlm, munge and parallel)" >&2
        exit 1
    fi
    echo "SKIP: $*" >&2
    exit 77
}
case $mode in
    slurm)
        for command in munged slurmctld slurmd sbatch squeue scontrol sinfo python3; do
            command -v "$command" >/dev/null 2>&1 ||
                cannot_run "$command is not installed (Debian's slurm-wlm and munge)"
        done
        [ "$(id -u)" -eq 0 ] || cannot_run "the single-node Slurm runs as root only"
        ;;
    parallel)
        parallel --version 2>/dev/null | grep -q 'GNU parallel' || cannot_run "GNU parallel is not installed"
        ;;
    *)
        echo "scheduler_check: unknown mode $mode (slurm or parallel)" >&2
        exit 2
        ;;
esac

elapsed() { awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }

rm -rf "$work"
study="$work/a study's folder"
mkdir -p "$study"
cp "$here/scheduler_design.toml" "$study/design.toml"
export TORVEX=$torvex

# The study in one process.
"$torvex" simulate "$study/design.toml" --out "$study/whole" >"$work/whole.log" 2>&1 ||
    { cat "$work/whole.log" >&2; echo "FAIL: the whole run failed" >&2; exit 1; }

if [ "$mode" = slurm ]; then
    cluster=$(mktemp -d /tmp/torvex-slurm.XXXXXX)
    trap 'bash "$here/single_node_slurm.sh" stop "$cluster"; rm -rf "$cluster"' EXIT
    trap 'exit 1' INT TERM HUP
    started=$(date +%s.%N)
    SLURM_CONF=$(bash "$here/single_node_slurm.sh" start "$cluster")
    export SLURM_CONF
    echo "the single-node Slurm is up after $(elapsed) s"

    read -r array merge < <(bash "$source/examples/simulation/slurm/submit.sh" \
        "$study/design.toml" "$study/slurm" "$shards" --cpus-per-task=1)
    echo "array job $array, merge job $merge"
    # Both jobs leave the queue (squeue lists finished jobs for a while
    # with a final state, so the states are read and not the listing).
    state() { scontrol show job "$1" 2>/dev/null | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p' | sort -u | tr '\n' ' '; }
    for ((tries = 0; tries < 1200; ++tries)); do
        merge_state=$(state "$merge")
        case $merge_state in
            "COMPLETED " | *FAILED* | *CANCELLED* | *TIMEOUT* | *NODE_FAIL* | *OUT_OF_MEMORY*) break ;;
        esac
        sleep 0.1
    done
    echo "array tasks: $(state "$array"); merge: $merge_state; $(elapsed) s from the start of Slurm"
    if [ "$merge_state" != "COMPLETED " ]; then
        for log in "$study/slurm/logs"/*; do
            [ -f "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }
        done
        echo "FAIL: the merge job did not complete (its state: ${merge_state:-none}; at most 120 s waited)" >&2
        exit 1
    fi
    [ "$(state "$array")" = "COMPLETED " ] ||
        { echo "FAIL: the array's tasks are $(state "$array")" >&2; exit 1; }
    merged=$study/slurm
else
    bash "$source/examples/simulation/parallel/run.sh" "$study/design.toml" "$study/parallel" "$shards" \
        >"$work/parallel.log" 2>&1 ||
        { cat "$work/parallel.log" >&2; echo "FAIL: the GNU parallel run failed" >&2; exit 1; }
    merged=$study/parallel
fi

for ((i = 1; i <= shards; ++i)); do
    [ -f "$merged/shards/shard-$i-of-$shards.json" ] ||
        { echo "FAIL: no shard $i of $shards" >&2; exit 1; }
done
status=0
for file in summary.csv summary.json records.csv simulation.html; do
    if ! cmp "$study/whole/$file" "$merged/$file"; then
        echo "FAIL: $file of the $mode run differs from the whole run's" >&2
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "the $mode run's summary.csv, summary.json, records.csv and simulation.html equal the whole run's"
exit "$status"

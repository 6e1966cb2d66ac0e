#!/usr/bin/env bash
# The speed of `torvex simulate`: the study of 4 conditions (no DIF and a
# b shift of 0.5 on a fifth of the items, each with the focal group's mean
# 0 and -0.5) x 500 replications of two groups of 2,000 persons answering
# 30 2PL items, calibrated separately, linked by Haebara's method and
# every test made (the likelihood-ratio test and the replication tests of
# 1,000 draws too); then how the time grows
# with each factor, from a smaller base study (1 condition x 40
# replications x 1,000 persons per group x 30 items), each factor halved
# and doubled alone (the conditions: 4); and the shares of the
# likelihood-ratio test (the target study, the base and its 60 items
# without it) and of the replication tests (the target study without
# them).
#
#   bash bench/simulation_speed.sh [TORVEX [WORK [THREADS]]]
#
# TORVEX defaults to build/release/torvex, WORK to a scratch folder that is
# removed afterwards, THREADS to every core.  Prints one Markdown row per
# run: its wall time, the cores and the load average before it started.
# `SCALING_ONLY=1` leaves out the target study; `TARGET_ONLY=1` the rest;
# `TARGET_REPLICATIONS=R` runs the target study with R replications of each
# condition instead of 500 (on a busy machine: its time grows linearly with
# the replications, as the scaling rows show).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
torvex=${1:-$here/build/release/torvex}
work=${2:-}
threads=${3:-$(nproc)}
target=${TARGET_REPLICATIONS:-500}
if [ -z "$work" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"

# design NAME REPLICATIONS PERSONS ITEMS DIF_SIZES FOCAL_MEANS TESTS
design() {
    cat >"$work/$1.toml" <<EOF
[design]
replications = $2
seed = 20270103
alpha = 0.05
tests = [$7]

[factors]
items = [$4]
reference_persons = [$3]
focal_persons = [$3]
focal_mean = [$6]
dif_parameter = ["b"]
dif_size = [$5]
dif_share = [0.2]
linking = ["haebara"]
model = ["2PL"]
calibration = ["separate"]
EOF
}

every='"lord", "lord-linked", "esa", "esa-linked", "h", "h-linked", "lr", "replication-esa", "replication-h", "replication-ncdif"'
no_lr='"lord", "lord-linked", "esa", "esa-linked", "h", "h-linked", "replication-esa", "replication-h", "replication-ncdif"'
no_replication='"lord", "lord-linked", "esa", "esa-linked", "h", "h-linked", "lr"'

base_cpu=
# run NAME CONDITIONS REPLICATIONS PERSONS ITEMS TESTS-LABEL
run() {
    local name=$1 load times seconds cpu ratio=""
    rm -rf "${work:?}/$name"  # afresh: no checkpoint of an earlier run resumed
    load=$(cut -d' ' -f1 /proc/loadavg)
    # Wall, user and system seconds of the run (bash's time keyword).
    times=$( { TIMEFORMAT='%R %U %S'; time "$torvex" simulate "$work/$name.toml" --out "$work/$name" \
        --threads "$threads" >"$work/$name.log" 2>&1; } 2>&1 ) ||
        { cat "$work/$name.log" >&2; echo "simulation_speed: $name failed" >&2; exit 1; }
    read -r seconds user system <<<"$times"
    cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.1f", u + s }')
    # The ratio of CPU seconds to the base study's: the growth of the work,
    # less sensitive than the wall time to other programs on the cores.
    if [ "$name" = base ]; then base_cpu=$cpu; fi
    if [ -n "$base_cpu" ]; then
        ratio=$(awk -v a="$cpu" -v b="$base_cpu" 'BEGIN { printf "%.2f", a / b }')
    fi
    printf '| %s | %s | %s | %s | %s | %s | %.1f | %s | %s | %s | %s |\n' \
        "$name" "$2" "$3" "$4" "$5" "$6" "$seconds" "$cpu" "${ratio:-–}" "$threads of $(nproc)" "$load"
}

echo "| run | conditions | replications | persons per group | items | tests | wall s | CPU s | CPU / base | threads | load before |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
if [ -z "${SCALING_ONLY:-}" ]; then
    design target "$target" 2000 30 "0.0, 0.5" "0.0, -0.5" "$every"
    run target 4 "$target" 2000 30 "every"
    design target_no_lr "$target" 2000 30 "0.0, 0.5" "0.0, -0.5" "$no_lr"
    run target_no_lr 4 "$target" 2000 30 "all but LR"
    design target_no_replication "$target" 2000 30 "0.0, 0.5" "0.0, -0.5" "$no_replication"
    run target_no_replication 4 "$target" 2000 30 "all but replication"
fi
if [ -z "${TARGET_ONLY:-}" ]; then
    design base 40 1000 30 "0.5" "0.0" "$every"
    run base 1 40 1000 30 every
    for size in 500 2000; do
        design "persons_$size" 40 "$size" 30 "0.5" "0.0" "$every"
        run "persons_$size" 1 40 "$size" 30 every
    done
    for length in 15 60; do
        design "items_$length" 40 1000 "$length" "0.5" "0.0" "$every"
        run "items_$length" 1 40 1000 "$length" every
    done
    for count in 20 80; do
        design "replications_$count" "$count" 1000 30 "0.5" "0.0" "$every"
        run "replications_$count" 1 "$count" 1000 30 every
    done
    design conditions_4 40 1000 30 "0.0, 0.5" "0.0, -0.5" "$every"
    run conditions_4 4 40 1000 30 every
    design base_no_lr 40 1000 30 "0.5" "0.0" "$no_lr"
    run base_no_lr 1 40 1000 30 "all but LR"
    design items_60_no_lr 40 1000 60 "0.5" "0.0" "$no_lr"
    run items_60_no_lr 1 40 1000 60 "all but LR"
fi

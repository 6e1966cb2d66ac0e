#!/usr/bin/env bash
# The speed of `torvex simulate`: the study of 4 conditions (no DIF and a
# b shift of 0.5 on a fifth of the items, each with the focal group's mean
# 0 and -0.5) x 500 replications of two groups of 2,000 persons answering
# 30 2PL items, calibrated separately, linked by Haebara's method and
# every test made (the likelihood-ratio test too); then how the time grows
# with each factor, from a smaller base study (1 condition x 40
# replications x 1,000 persons per group x 30 items), each factor doubled
# and quadrupled alone; and the share of the likelihood-ratio test (the
# target study without it).
#
#   bash bench/simulation_speed.sh [TORVEX [WORK [THREADS]]]
#
# TORVEX defaults to build/release/torvex, WORK to a scratch folder that is
# removed afterwards, THREADS to every core.  Prints one Markdown row per
# run: its wall time, the cores and the load average before it started.
# `SCALING_ONLY=1` leaves out the target study; `TARGET_ONLY=1` the rest.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
torvex=${1:-$here/build/release/torvex}
work=${2:-}
threads=${3:-$(nproc)}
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

every='"lord", "lord-linked", "esa", "esa-linked", "h", "h-linked", "lr"'
no_lr='"lord", "lord-linked", "esa", "esa-linked", "h", "h-linked"'

base_seconds=
# run NAME CONDITIONS REPLICATIONS PERSONS ITEMS TESTS-LABEL
run() {
    local name=$1 load start end seconds ratio=""
    load=$(cut -d' ' -f1 /proc/loadavg)
    start=$(date +%s.%N)
    "$torvex" simulate "$work/$name.toml" --out "$work/$name" --threads "$threads" >"$work/$name.log" 2>&1 ||
        { cat "$work/$name.log" >&2; echo "simulation_speed: $name failed" >&2; exit 1; }
    end=$(date +%s.%N)
    seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
    if [ "$name" = base ]; then base_seconds=$seconds; fi
    if [ -n "$base_seconds" ]; then
        ratio=$(awk -v a="$seconds" -v b="$base_seconds" 'BEGIN { printf "%.2f", a / b }')
    fi
    printf '| %s | %s | %s | %s | %s | %s | %.1f | %s | %s | %s |\n' \
        "$name" "$2" "$3" "$4" "$5" "$6" "$seconds" "${ratio:-–}" "$threads of $(nproc)" "$load"
}

echo "| run | conditions | replications | persons per group | items | tests | wall s | / base | threads | load before |"
echo "|---|---|---|---|---|---|---|---|---|---|"
if [ -z "${SCALING_ONLY:-}" ]; then
    design target 500 2000 30 "0.0, 0.5" "0.0, -0.5" "$every"
    run target 4 500 2000 30 "every"
    design target_no_lr 500 2000 30 "0.0, 0.5" "0.0, -0.5" "$no_lr"
    run target_no_lr 4 500 2000 30 "all but LR"
fi
if [ -z "${TARGET_ONLY:-}" ]; then
    design base 40 1000 30 "0.5" "0.0" "$every"
    run base 1 40 1000 30 every
    for f in 2 4; do
        design "persons_x$f" 40 $((1000 * f)) 30 "0.5" "0.0" "$every"
        run "persons_x$f" 1 40 $((1000 * f)) 30 every
    done
    for f in 2 4; do
        design "items_x$f" 40 1000 $((30 * f)) "0.5" "0.0" "$every"
        run "items_x$f" 1 40 1000 $((30 * f)) every
    done
    for f in 2 4; do
        design "replications_x$f" $((40 * f)) 1000 30 "0.5" "0.0" "$every"
        run "replications_x$f" 1 $((40 * f)) 1000 30 every
    done
    design conditions_x4 40 1000 30 "0.0, 0.5" "0.0, -0.5" "$every"
    run conditions_x4 4 40 1000 30 every
    design base_no_lr 40 1000 30 "0.5" "0.0" "$no_lr"
    run base_no_lr 1 40 1000 30 "all but LR"
    design items_x4_no_lr 40 1000 120 "0.5" "0.0" "$no_lr"
    run items_x4_no_lr 1 40 1000 120 "all but LR"
fi

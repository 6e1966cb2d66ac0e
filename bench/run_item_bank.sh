#!/usr/bin/env bash
# Runs generated item banks of several sizes as batch jobs with CSV and JSON
# outputs and prints each run's wall time and peak memory (GNU time).
#   bash bench/run_item_bank.sh [TORVEX] [SIZES...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
torvex="$(realpath "${1:-$here/../build/release/torvex}")"
shift || true
sizes=("$@")
[ "${#sizes[@]}" -gt 0 ] || sizes=(25000 50000 100000)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf '%8s %10s %12s\n' items wall_s peak_MiB
for n in "${sizes[@]}"; do
    python3 "$here/make_item_bank.py" "$work/$n" "$n"
    (cd "$work/$n" && /usr/bin/time -v "$torvex" run job.toml 2> time.txt > /dev/null) || {
        cat "$work/$n/time.txt"; exit 1; }
    wall=$(grep 'Elapsed (wall clock)' "$work/$n/time.txt" | awk '{print $NF}')
    rss=$(grep 'Maximum resident set size' "$work/$n/time.txt" | awk '{print $NF}')
    seconds=$(echo "$wall" | awk -F: '{ if (NF == 3) print $1*3600 + $2*60 + $3; else print $1*60 + $2 }')
    printf '%8d %10.2f %12.1f\n' "$n" "$seconds" "$(echo "$rss / 1024" | bc -l)"
done

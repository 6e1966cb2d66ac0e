#!/usr/bin/env bash
# A simulation study in N shards on one machine with GNU parallel: the
# shards run J at a time (default: all N at once), each on T threads
# (default 1), then their partial results are merged into the files of one
# whole run.
#
#   run.sh DESIGN OUT N [J [T]]
#
# The shards go to OUT/shards, the merged study (summary.csv, summary.json,
# records.csv, simulation.html) to OUT.  Started again after an
# interruption, each shard resumes from its checkpoint.  TORVEX names the
# program (default: torvex on the PATH).  The same by hand:
#
#   parallel -q torvex simulate DESIGN --shard {}/N --out OUT/shards ::: $(seq N)
#   torvex simulate --merge OUT/shards/shard-*-of-N.json --out OUT
set -euo pipefail

usage="usage: run.sh DESIGN OUT N [J [T]]"
design=${1:?$usage}
out=${2:?$usage}
count=${3:?$usage}
jobs=${4:-$count}
threads=${5:-1}
for value in "$count" "$jobs" "$threads"; do
    case $value in
        '' | *[!0-9]* | 0) echo "run.sh: N, J and T must be positive whole numbers, not '$value'" >&2; exit 2 ;;
    esac
done
torvex=${TORVEX:-torvex}
mkdir -p "$out/shards"

# -q quotes each word of the command for the shell parallel starts, so that
# paths with spaces or quotes pass as they are; --halt stops the other
# shards when one fails, and parallel's exit status is then non-zero.
parallel -q --will-cite --jobs "$jobs" --halt now,fail=1 \
    "$torvex" simulate "$design" --shard "{}/$count" --out "$out/shards" --threads "$threads" \
    ::: $(seq "$count")

files=()
for ((i = 1; i <= count; ++i)) do
    files+=("$out/shards/shard-$i-of-$count.json")
done
"$torvex" simulate --merge "${files[@]}" --out "$out"

#!/usr/bin/env bash
# A simulation study on a Slurm cluster: an array job of N tasks, one shard
# each, then the merge step, which starts only when every task has ended
# well (--dependency=afterok).
#
#   submit.sh DESIGN OUT N [SBATCH OPTION...]
#
# The shards go to OUT/shards, the tasks' logs to OUT/logs, and the merged
# study (summary.csv, summary.json, records.csv, simulation.html) to OUT.
# Options after N go to both sbatch calls (a partition, an account, a time
# limit, --cpus-per-task=T for T threads per shard).  TORVEX names the
# program (default: torvex on the PATH).  Prints the two job ids, array
# first; `squeue -j ID` follows them.
set -euo pipefail

usage="usage: submit.sh DESIGN OUT N [SBATCH OPTION...]"
design=${1:?$usage}
out=${2:?$usage}
count=${3:?$usage}
shift 3
case $count in
    '' | *[!0-9]* | 0) echo "submit.sh: N must be a positive whole number, not '$count'" >&2; exit 2 ;;
esac
[ -f "$design" ] || { echo "submit.sh: no design file '$design'" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Absolute paths: the jobs may start in another folder than this shell's.
mkdir -p "$out/shards" "$out/logs"
design=$(realpath "$design")
out=$(realpath "$out")

array=$(sbatch --parsable "$@" --array="1-$count" --output="$out/logs/simulate-%A_%a.out" \
    "$here/simulate.sbatch" "$design" "$out/shards" "$count")
array=${array%%;*}  # "ID;CLUSTER" on a federation
merge=$(sbatch --parsable "$@" --dependency="afterok:$array" --kill-on-invalid-dep=yes \
    --output="$out/logs/merge-%j.out" "$here/merge.sbatch" "$out/shards" "$count" "$out")
merge=${merge%%;*}
echo "$array $merge"

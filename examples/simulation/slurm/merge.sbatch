#!/usr/bin/env bash
# The merge step of a simulation study on Slurm: after every task of the
# array job has ended well (submit.sh submits it with
# --dependency=afterok:ARRAYJOB), combines SHARDS/shard-*-of-N.json into
# the files of one whole run in OUT.  By hand:
#
#   sbatch --dependency=afterok:ARRAYJOB merge.sbatch SHARDS N OUT
#
# torvex itself refuses shards of another design or seed and names those
# missing.
#SBATCH --job-name=torvex-merge
set -euo pipefail

shards=${1:?usage: merge.sbatch SHARDS N OUT}
count=${2:?usage: merge.sbatch SHARDS N OUT}
out=${3:?usage: merge.sbatch SHARDS N OUT}

files=()
for ((i = 1; i <= count; ++i)) do
    files+=("$shards/shard-$i-of-$count.json")
done
exec "${TORVEX:-torvex}" simulate --merge "${files[@]}" --out "$out"

#!/usr/bin/env bash
# One shard of a simulation study as one task of a Slurm array job:
# task I of the array 1-N runs `torvex simulate DESIGN --shard I/N` and
# writes SHARDS/shard-I-of-N.json.  Submitted by submit.sh; by hand:
#
#   sbatch --array=1-N simulate.sbatch DESIGN SHARDS N
#
# The task's threads are the CPUs Slurm gave it (--cpus-per-task, default
# 1).  A task that is requeued or started again resumes from the
# checkpoint its shard left in SHARDS.  TORVEX names the program (default:
# torvex on the PATH); sbatch passes the submitting shell's environment on.
#SBATCH --job-name=torvex-simulate
set -euo pipefail

design=${1:?usage: simulate.sbatch DESIGN SHARDS N}
shards=${2:?usage: simulate.sbatch DESIGN SHARDS N}
count=${3:?usage: simulate.sbatch DESIGN SHARDS N}
index=${SLURM_ARRAY_TASK_ID:?simulate.sbatch runs as a task of an array job (sbatch --array=1-N)}

exec "${TORVEX:-torvex}" simulate "$design" --shard "$index/$count" --out "$shards" \
    --threads "${SLURM_CPUS_PER_TASK:-1}"

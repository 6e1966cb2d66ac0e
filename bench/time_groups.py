#!/usr/bin/env python3
"""Whole runs (`torvex run JOB --quiet`) of generated banks of several focal
groups, side by side: every job of every bank with every build given, the
builds interleaved run by run so that a busy moment of the machine falls on
all of them, each job RUNS times; prints the least and the median wall time
of each build and job.  The jobs of a bank folder are
those bench/make_groups_bank.py writes (job.toml) and, made here beside it,
pair.toml (the two-group job of its first focal group: one [focal] table)
and gK.toml (its first K focal groups).  Prefix the command with
`taskset -c 0,1` to pin every run to two cores.

    python3 bench/time_groups.py RUNS BANK[:JOBS] ... -- TORVEX ...

JOBS is a comma-separated list of pair, g1, g2, ... (default: pair and the
bank's every group).  For example, after
    python3 bench/make_groups_bank.py /tmp/full2000 2000 5 --full
    python3 bench/time_groups.py 3 /tmp/full2000:pair,g5 -- build/release/torvex
"""
import os
import re
import statistics
import subprocess
import sys
import time


def make_jobs(folder):
    """pair.toml and gK.toml beside the bank's job.toml; the number of groups."""
    text = open(os.path.join(folder, "job.toml")).read()
    head, rest = text.split("[[focal]]", 1)
    focal_part, tail = ("[[focal]]" + rest).split("[linking]", 1)
    focals = ["[[focal]]" + f for f in focal_part.split("[[focal]]")[1:]]
    for k in range(1, len(focals) + 1):
        with open(os.path.join(folder, "g%d.toml" % k), "w") as f:
            f.write(head + "".join(focals[:k]) + "[linking]" + tail)
    pair = re.sub(r'name = "[^"]*"\n', "", focals[0].replace("[[focal]]", "[focal]"))
    with open(os.path.join(folder, "pair.toml"), "w") as f:
        f.write(head + pair + "[linking]" + tail)
    return len(focals)


def timed(torvex, job):
    start = time.monotonic()
    done = subprocess.run([torvex, "run", job, "--quiet"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    seconds = time.monotonic() - start
    if done.returncode != 0:
        sys.exit("%s %s: status %d: %s" % (torvex, job, done.returncode,
                                           done.stderr.decode(errors="replace")))
    return seconds


def main():
    args = sys.argv[1:]
    if "--" not in args or len(args) < 4:
        sys.exit(__doc__)
    runs = int(args[0])
    banks = args[1:args.index("--")]
    builds = [os.path.abspath(b) for b in args[args.index("--") + 1:]]
    jobs = []
    for bank in banks:
        folder, _, names = bank.partition(":")
        groups = make_jobs(folder)
        for name in (names.split(",") if names else ["pair"] + ["g%d" % groups]):
            jobs.append(os.path.join(folder, name + ".toml"))
    times = {(b, j): [] for b in builds for j in jobs}
    for _ in range(runs):
        for j in jobs:
            for b in builds:
                times[(b, j)].append(timed(b, j))
    print("cpus %d (affinity), runs %d" % (len(os.sched_getaffinity(0)), runs))
    for j in jobs:
        for b in builds:
            t = times[(b, j)]
            print("%-40s %-40s least %.2f s, median %.2f s" % (j, b, min(t), statistics.median(t)))


if __name__ == "__main__":
    main()

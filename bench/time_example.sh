#!/usr/bin/env bash
# The wall time of one dialogue example as a whole process, on every core
# and with OMP_NUM_THREADS=1, side by side: the runs alternate the two
# settings, and the medians are printed.
#
#   bench/time_example.sh [TORVEX] [EXAMPLE] [RUNS]
#       (defaults: build/release/torvex, twopl_varcov_100, 40)
#
# The example's answers are fed to the program in a scratch copy of its
# folder, so the report it writes stays out of the tree.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
torvex="$(realpath "${1:-$root/build/release/torvex}")"
example="${2:-twopl_varcov_100}"
runs="${3:-40}"
work="$(mktemp -d /tmp/torvex-time-XXXXXX)"
trap 'rm -rf "$work"' EXIT
cp -r "$root/examples/$example/." "$work"

python3 - "$torvex" "$work" "$runs" "$example" <<'PY'
import os, statistics, subprocess, sys, time
torvex, work, runs, example = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]

def wall(env):
    with open(os.path.join(work, "answers.txt"), "rb") as answers:
        start = time.perf_counter()
        subprocess.run([torvex], stdin=answers, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, cwd=work, env=env, check=True)
        return time.perf_counter() - start

every = dict(os.environ)
every.pop("OMP_NUM_THREADS", None)
one = dict(every, OMP_NUM_THREADS="1")
wall(every); wall(one)  # warm the caches
times = {"every": [], "one": []}
for _ in range(runs):
    times["every"].append(wall(every))
    times["one"].append(wall(one))
print("%s: every core (%d) %.2f ms, one thread %.2f ms (medians of %d runs each)"
      % (example, os.cpu_count(), 1e3 * statistics.median(times["every"]),
         1e3 * statistics.median(times["one"]), runs))
PY

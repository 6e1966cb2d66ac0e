#!/usr/bin/env bash
# The worst-case dialogue run as a whole process, this tree against an
# older commit built the same way, side by side: 100 three-parameter items
# with free c and variance-covariance matrices, closed interval -100..100
# (20,000 trapezoid steps per item).
#
#   bench/compare_worst_case.sh [PAIRS] [OLD_COMMIT]     (defaults: 9, b8fe3f8)
#
# Both programs are built in a scratch folder with the same release flags.
# The runs alternate old, new, old, new, ...; each pair gives the ratio of
# the new wall time to the old, and the median ratio is printed, once with
# every core the machine has and once with OMP_NUM_THREADS=1.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
pairs="${1:-9}"
old="${2:-b8fe3f8}"
work="$(mktemp -d /tmp/torvex-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT

build() {  # build SOURCE BUILD_DIR
    cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DTORVEX_TESTS=OFF -DTORVEX_BENCH=OFF \
          >"$2.log" 2>&1
    cmake --build "$2" --target torvex -j "$(nproc)" >>"$2.log" 2>&1 ||
        { echo "build of $1 failed; see its log:"; tail -n 30 "$2.log"; exit 1; }
}

echo "building $old and this tree (release) in $work"
mkdir -p "$work/old-src"
git -C "$root" archive "$old" | tar -x -C "$work/old-src"
build "$work/old-src" "$work/old"
build "$root" "$work/new"

# The input: two parameter files of 100 items (a, b, c, VA, CAB, VB, CAC,
# CBC, VC), with unequal discriminations and lower asymptotes in every item.
run="$work/run"
mkdir -p "$run"
for group in 1 2; do
    awk -v g="$group" 'BEGIN {
        for (i = 1; i <= 100; i++) {
            a = (g == 1) ? 0.6 + 0.01 * i : 1.4 - 0.005 * i
            b = (g == 1) ? -2.0 + 0.04 * i : -1.5 + 0.03 * i
            c = (g == 1) ? 0.15 : 0.25
            printf "%8.4f%8.4f%8.4f%10.6f%10.6f%10.6f%10.6f%10.6f%10.6f\n",
                   a, b, c, 0.030 + 0.0001 * i, -0.004, 0.020, 0.001, 0.003, 0.004
        }
    }' >"$run/group$group.par"
done
printf '%s\n' "WORST CASE: 100 ITEMS, 3PL FREE C, MATRICES, -100..100" 3 N L 100 Y \
    group1.par 0 "(3F8.4,6F10.6)" group2.par 0 "(3F8.4,6F10.6)" \
    1.1 -0.2 -100 100 report.out Y >"$run/answers.txt"

# Both programs must write the same report and console.
(cd "$run" && "$work/old/torvex" <answers.txt >old.console 2>old.err && mv report.out old.report)
(cd "$run" && "$work/new/torvex" <answers.txt >new.console 2>new.err && mv report.out new.report)
for f in console err report; do
    cmp -s "$run/old.$f" "$run/new.$f" || { echo "the two programs differ in their $f"; exit 1; }
done
echo "same console, diagnostics and report from both"

python3 - "$work/old/torvex" "$work/new/torvex" "$run" "$pairs" <<'PY'
import os, statistics, subprocess, sys, time
old, new, run, pairs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])

def wall(program, env):
    with open(os.path.join(run, "answers.txt"), "rb") as answers:
        start = time.perf_counter()
        subprocess.run([program], stdin=answers, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, cwd=run, env=env, check=True)
        return time.perf_counter() - start

for label, threads in (("all %d cores" % os.cpu_count(), None), ("one thread", "1")):
    env = dict(os.environ)
    env.pop("OMP_NUM_THREADS", None)
    if threads:
        env["OMP_NUM_THREADS"] = threads
    wall(old, env); wall(new, env)  # warm the caches
    olds, news = [], []
    for _ in range(pairs):
        olds.append(wall(old, env))
        news.append(wall(new, env))
    ratios = [n / o for o, n in zip(olds, news)]
    print("%-14s old %7.1f ms  new %7.1f ms  (medians of %d pairs)  median new/old %.3f"
          % (label, 1e3 * statistics.median(olds), 1e3 * statistics.median(news), pairs,
             statistics.median(ratios)))
PY

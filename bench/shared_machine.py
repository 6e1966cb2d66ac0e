#!/usr/bin/env python3
"""Whole runs of torvex on a machine other work keeps busy, side by side.

Three jobs: the est2pl linked job (examples/est2pl/job_linked.toml), the
generated bank of 100,000 three-parameter items with matrices
(make_item_bank.py) and replication of 1,000 of those items with 1,000
draws.  Each runs with its default threads and with --threads T for T over
the cores left free, first alone, then with some of the cores kept busy by
spinning processes this script starts (each pinned to a core of its own) and
ends.  The runs of one load go round robin over the settings, in a fresh
random order each round (so that none always follows the old program's
spinning), so that the machine's other work falls on all of them alike;
each figure is a median.

For every job and load it prints the default's median wall time, the
one-thread time and the best over the thread counts tried, and whether the
default is within 1.2 times that best and not above one thread.  With
--before PATH an older torvex (its default threads) runs beside it.  With
--taskset CPUS the jobs run alone again under taskset -c CPUS, both
programs, with the thread count this one says (check).

    python3 bench/shared_machine.py [--torvex PATH] [--before PATH]
        [--loads 0,1,2,7,14] [--jobs linked,bank,replication] [--taskset 0-3]
"""
import argparse
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def spinners(count, cpus):
    """`count` processes spinning, each pinned to one of `cpus`."""
    out = []
    for k in range(count):
        cpu = cpus[k % len(cpus)]
        p = subprocess.Popen([sys.executable, "-c",
                              f"import os\nos.sched_setaffinity(0, {{{cpu}}})\nwhile True: pass"])
        out.append(p)
    time.sleep(0.3)  # let them start spinning
    return out


def stop(processes):
    for p in processes:
        p.send_signal(signal.SIGKILL)
    for p in processes:
        p.wait()


def timed(command, folder):
    """Wall seconds and CPU seconds (user + system) of one whole run."""
    start = time.perf_counter()
    p = subprocess.Popen(command, cwd=folder, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE)
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    err = p.stderr.read().decode()
    p.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"{' '.join(command)} in {folder} failed: {err}")
    return wall, usage.ru_utime + usage.ru_stime


def prepare(work, jobs):
    """Each job's folder and job file."""
    out = {}
    if "linked" in jobs:
        folder = os.path.join(work, "est2pl")
        shutil.copytree(os.path.join(ROOT, "examples", "est2pl"), folder)
        out["linked"] = (folder, "job_linked.toml", 20)
    if "bank" in jobs:
        folder = os.path.join(work, "bank")
        subprocess.run([sys.executable, os.path.join(HERE, "make_item_bank.py"), folder,
                        "100000"], check=True)
        out["bank"] = (folder, "job.toml", 5)
    if "replication" in jobs:
        folder = os.path.join(work, "replication")
        subprocess.run([sys.executable, os.path.join(HERE, "make_item_bank.py"), folder,
                        "1000"], check=True)
        with open(os.path.join(folder, "job.toml"), "a") as f:
            f.write("\n[replication]\ndraws = 1000\nseed = 1\n")
        out["replication"] = (folder, "job.toml", 3)
    return out


def said_threads(torvex, folder, job, prefix=()):
    text = subprocess.run(list(prefix) + [torvex, "check", job], cwd=folder, check=True,
                          capture_output=True, text=True).stdout
    return next((l for l in text.splitlines() if l.startswith("threads: ")), "threads: ?")


def ms(seconds):
    value = seconds * 1000
    return f"{value:.1f} ms" if value < 100 else f"{value:.0f} ms"


def thread_counts(free):
    return sorted({t for t in (1, 2, 4, 8, free) if t <= free})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--torvex", default=os.path.join(ROOT, "build", "release", "torvex"))
    parser.add_argument("--before", help="an older torvex, run with its default threads")
    parser.add_argument("--loads", default="0,1,2,7,14")
    parser.add_argument("--jobs", default="linked,bank,replication")
    parser.add_argument("--taskset", help="CPUs for a run under taskset -c, e.g. 0-3")
    parser.add_argument("--runs", type=int, help="runs per setting (default: per job)")
    a = parser.parse_args()
    torvex = os.path.realpath(a.torvex)
    before = os.path.realpath(a.before) if a.before else None
    cpus = sorted(os.sched_getaffinity(0))
    loads = [int(x) for x in a.loads.split(",")]
    jobs = a.jobs.split(",")
    shuffle = random.Random(1)
    work = tempfile.mkdtemp(prefix="torvex-shared-")
    try:
        folders = prepare(work, jobs)
        print(f"{len(cpus)} CPUs in the affinity mask; "
              f"this torvex says {said_threads(torvex, *folders[jobs[0]][:2])}")
        print(f"load average before: {os.getloadavg()[0]:.2f}")
        print()
        print("| job | busy cores | before, default | default | CPU s | 1 thread | best (threads) "
              "| default / best | default / 1 thread | ok |")
        print("|---|---|---|---|---|---|---|---|---|---|")
        for job in jobs:
            folder, name, runs = folders[job]
            runs = a.runs or runs
            timed([torvex, "run", name, "--quiet"], folder)  # warm the file cache
            for load in loads:
                free = len(cpus) - load
                if free < 1:
                    continue
                busy = spinners(load, cpus[:load])
                try:
                    settings = [("default", [torvex, "run", name, "--quiet"])]
                    settings += [(t, [torvex, "run", name, "--quiet", "--threads", str(t)])
                                 for t in thread_counts(free)]
                    if before:
                        settings.append(("before", [before, "run", name, "--quiet"]))
                    times = {s: [] for s, _ in settings}
                    cpu = {s: [] for s, _ in settings}
                    for _ in range(runs):
                        shuffle.shuffle(settings)
                        for s, command in settings:
                            w, c = timed(command, folder)
                            times[s].append(w)
                            cpu[s].append(c)
                finally:
                    stop(busy)
                med = {s: statistics.median(v) for s, v in times.items()}
                counted = [s for s in med if isinstance(s, int)]
                best = min(counted, key=lambda s: med[s])
                ratio = med["default"] / med[best]
                ok = ratio <= 1.2 and med["default"] <= med[1]
                shown_before = ms(med["before"]) if before else ""
                print(f"| {job} | {load} of {len(cpus)} | {shown_before} | "
                      f"{ms(med['default'])} | "
                      f"{statistics.median(cpu['default']):.2f} | {ms(med[1])} | "
                      f"{ms(med[best])} ({best}) | {ratio:.2f} | "
                      f"{med['default'] / med[1]:.2f} | {'yes' if ok else 'NO'} |", flush=True)
        print(f"load average after: {os.getloadavg()[0]:.2f}")
        if a.taskset:
            print()
            prefix = ["taskset", "-c", a.taskset]
            print(f"Under taskset -c {a.taskset}: this torvex says "
                  f"{said_threads(torvex, *folders[jobs[0]][:2], prefix=prefix)}")
            print()
            print("| job | before, all CPUs | before, taskset | after, all CPUs | after, taskset |")
            print("|---|---|---|---|---|")
            for job in jobs:
                folder, name, runs = folders[job]
                runs = a.runs or runs
                programs = [("after", torvex)] + ([("before", before)] if before else [])
                med = {}
                rounds = {(p, t): [] for p, _ in programs for t in (False, True)}
                for _ in range(runs):
                    order = list(rounds)
                    shuffle.shuffle(order)
                    for (p, t) in order:
                        program = dict(programs)[p]
                        command = (prefix if t else []) + [program, "run", name, "--quiet"]
                        rounds[(p, t)].append(timed(command, folder)[0])
                med = {k: statistics.median(v) for k, v in rounds.items()}
                b = (f"{ms(med[('before', False)])} | {ms(med[('before', True)])}"
                     if before else " | ")
                print(f"| {job} | {b} | {ms(med[('after', False)])} | "
                      f"{ms(med[('after', True)])} |", flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

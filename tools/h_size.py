#!/usr/bin/env python3
"""The size of the tests of H on items without DIF, by simulation: the
share of p-values below 0.05 of Z(H), of Z(H) with the linking error
(z_h_linked) and of H by item parameter replication (relinking in every
draw), for the 2PL and the 3PL with a fixed c, on 1,000 and 3,000
examinees a group.

Each data set is 40 items without DIF: true a in [0.7, 1.8], b in [-1.5,
1.5], c in [0.1, 0.25] (3PL; common to both groups), each group's
covariance of (a, b) the inverse Fisher information of a calibration on
the stated examinees of N(0, 1) ability, both groups' estimates drawn from
it (again while a <= 0), the focal group on its own scale by A = 1.1, K =
-0.2.  A and K are linked by mean-mean over all 40 items, as a run does;
the replication takes DRAWS draws (seed: the data set's number) and links again in every draw.  Every
data set is one run of the program (its CSV read back).  Independent of
the program's code: Python's own generator and information integrals.

    python3 tools/h_size.py build/release/torvex [DATA_SETS [DRAWS]]

DATA_SETS (default 100) data sets of 40 items per condition; DRAWS default
1000.  Prints a Markdown table.
"""
import csv
import math
import os
import random
import subprocess
import sys
import tempfile

ITEMS = 40
A_LINK, K_LINK = 1.1, -0.2
D = 1.7


def information(a, b, c):
    """Per-examinee information of (a, b) over a standard normal ability."""
    n, lo, hi = 601, -6.0, 6.0
    h = (hi - lo) / (n - 1)
    iaa = iab = ibb = 0.0
    for k in range(n):
        t = lo + h * k
        w = h * math.exp(-0.5 * t * t) / math.sqrt(2 * math.pi)
        L = 1.0 / (1.0 + math.exp(-D * a * (t - b)))
        P = c + (1 - c) * L
        ga = (1 - c) * D * (t - b) * L * (1 - L)
        gb = -(1 - c) * D * a * L * (1 - L)
        s = w / (P * (1 - P))
        iaa += s * ga * ga
        iab += s * ga * gb
        ibb += s * gb * gb
    return iaa, iab, ibb


def group(rng, a, b, c, examinees):
    """Estimates of (a, b) and their covariance (va, cab, vb)."""
    iaa, iab, ibb = information(a, b, c)
    det = iaa * ibb - iab * iab
    va, cab, vb = ibb / det / examinees, -iab / det / examinees, iaa / det / examinees
    l00 = math.sqrt(va)
    l10 = cab / l00
    l11 = math.sqrt(vb - l10 * l10)
    while True:
        z0, z1 = rng.gauss(0, 1), rng.gauss(0, 1)
        ea, eb = a + l00 * z0, b + l10 * z0 + l11 * z1
        if ea > 0:
            return ea, eb, va, cab, vb


def data_set(rng, three, examinees):
    ref, foc = [], []
    for i in range(ITEMS):
        a, b = rng.uniform(0.7, 1.8), rng.uniform(-1.5, 1.5)
        c = rng.uniform(0.1, 0.25) if three else 0.0
        ra, rb, rva, rcab, rvb = group(rng, a, b, c, examinees)
        fa, fb, fva, fcab, fvb = group(rng, a, b, c, examinees)
        # The focal group on its own scale: a = A a*, b = (b* - K) / A.
        A = A_LINK
        foc_row = (fa * A, (fb - K_LINK) / A, fva * A * A, fcab, fvb / (A * A))
        ref.append((ra, rb, rva, rcab, rvb, c))
        foc.append(foc_row + (c,))
    return ref, foc


def write_table(path, rows, three):
    with open(path, "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["label", "a", "b"] + (["c"] if three else []) + ["va", "cab", "vb"])
        for i, (a, b, va, cab, vb, c) in enumerate(rows):
            w.writerow([f"I{i + 1}", repr(a), repr(b)] + ([repr(c)] if three else [])
                       + [repr(va), repr(cab), repr(vb)])


def run(torvex, folder, three, seed, draws):
    job = f"""title = "size of H"
[model]
parameters = {3 if three else 2}
fixed_c = {"true" if three else "false"}
metric = "normal"
matrices = true
[reference]
file = "ref.csv"
format = "csv"
[focal]
file = "foc.csv"
format = "csv"
[linking]
method = "mean-mean"
[replication]
draws = {draws}
seed = {seed}
relink = true
[outputs]
csv = "items.csv"
"""
    with open(os.path.join(folder, "job.toml"), "w") as f:
        f.write(job)
    subprocess.run([torvex, "run", "job.toml"], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(os.path.join(folder, "items.csv")) as f:
        return list(csv.DictReader(f))


def main():
    torvex = os.path.abspath(sys.argv[1])
    sets = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    draws = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    print(f"| model, examinees per group | items | Z(H) | Z(H) linking-aware | H by replication |")
    print("|---|---|---|---|---|")
    rng = random.Random(2027)
    with tempfile.TemporaryDirectory() as folder:
        for three in (False, True):
            for examinees in (1000, 3000):
                counts = {"p_h": [0, 0], "p_h_linked": [0, 0], "p_h_rep": [0, 0]}
                for s in range(sets):
                    ref, foc = data_set(rng, three, examinees)
                    write_table(os.path.join(folder, "ref.csv"), ref, three)
                    write_table(os.path.join(folder, "foc.csv"), foc, three)
                    for row in run(torvex, folder, three, s + 1, draws):
                        for key, n in counts.items():
                            if row[key] != "":
                                n[0] += float(row[key]) < 0.05
                                n[1] += 1
                name = ("3PL, fixed c" if three else "2PL") + f", {examinees:,}"
                shares = " | ".join(f"{n[0] / n[1]:.4f}" for n in counts.values())
                print(f"| {name} | {counts['p_h'][1]:,} | {shares} |", flush=True)


if __name__ == "__main__":
    main()

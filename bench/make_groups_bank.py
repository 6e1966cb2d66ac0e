#!/usr/bin/env python3
"""Writes a generated item bank of one reference and G focal groups: N
three-parameter items with each item's sampling variances and covariances
in the tables' columns (reference.csv, focal1.csv, ...), each focal group
on its own scale (A, K drawn per group) with a few items shifted, and
job.toml, which links every group by Haebara's method (30 Gauss-Hermite
points, all items anchors), with the standard errors of the constants and
every joint test, and writes the CSV.  The same seed gives the same files.
With --full each group's covariances are a full 3N x 3N covariance file
instead (GROUP_cov.csv, as R's write.csv writes a matrix, rows and columns
a.LABEL, b.LABEL, c.LABEL): each item's block plus 1e-6 u u' over all
parameters (u drawn per group), so that every item is correlated with
every other one and the matrix stays positive definite; the tables then
hold a, b and c alone.  The files are written by one process a group.

    python3 bench/make_groups_bank.py FOLDER [N] [G] [SEED] [--full]
"""
import math
import multiprocessing
import os
import random
import sys

COLUMNS = "item,a,b,c,var_a,cov_ab,var_b,cov_ac,cov_bc,var_c"


def matrix(rng):
    va = rng.uniform(0.005, 0.05)
    vb = rng.uniform(0.005, 0.08)
    vc = rng.uniform(0.0005, 0.005)
    r_ab, r_ac, r_bc = (rng.uniform(-0.4, 0.4) for _ in range(3))
    return (va, r_ab * math.sqrt(va * vb), vb, r_ac * math.sqrt(va * vc),
            r_bc * math.sqrt(vb * vc), vc)


FULL = False


def write(path, rows):
    with open(path, "w") as f:
        f.write((COLUMNS if not FULL else "item,a,b,c") + "\n")
        for label, a, b, c, m in rows:
            cells = f"{label},{a:.4f},{b:.4f},{c:.4f}"
            if not FULL:
                cells += "," + ",".join(f"{v:.6f}" for v in m)
            f.write(cells + "\n")


def write_covariance(task):
    """The full covariance file of one group's rows (see the module's text)."""
    path, rows, seed = task
    rng = random.Random(seed)
    names = [f"{p}.{label}" for label, *_ in rows for p in "abc"]
    u = [rng.gauss(0.0, 1.0) * 1e-3 for _ in names]
    blocks = []
    for _, _, _, _, (va, cab, vb, cac, cbc, vc) in rows:
        blocks.append(((va, cab, cac), (cab, vb, cbc), (cac, cbc, vc)))
    with open(path, "w") as f:
        f.write('""' + "".join(f',"{n}"' for n in names) + "\n")
        for r, name in enumerate(names):
            ur = u[r]
            cells = [ur * uq for uq in u]
            i = r // 3
            for q in range(3):
                cells[3 * i + q] += blocks[i][r % 3][q]
            f.write(f'"{name}",' + ",".join(f"{v:.6g}" for v in cells) + "\n")


def main():
    global FULL
    args = [a for a in sys.argv[1:] if a != "--full"]
    FULL = len(args) != len(sys.argv) - 1
    folder = args[0]
    n = int(args[1]) if len(args) > 1 else 10000
    groups = int(args[2]) if len(args) > 2 else 5
    rng = random.Random(int(args[3]) if len(args) > 3 else 20270103)
    os.makedirs(folder, exist_ok=True)
    true = [(f"I{i + 1:06d}", math.exp(rng.gauss(0.0, 0.3)), rng.gauss(0.0, 1.0),
             rng.uniform(0.05, 0.25)) for i in range(n)]
    reference = [(l, a + rng.gauss(0, 0.05), b + rng.gauss(0, 0.05), c, matrix(rng))
                 for l, a, b, c in true]
    write(os.path.join(folder, "reference.csv"), reference)
    covariances = [(os.path.join(folder, "reference_cov.csv"), reference, rng.random())]
    job = ["title = \"GENERATED BANK OF %d ITEMS IN %d FOCAL GROUPS\"" % (n, groups),
           "[model]", "parameters = 3", "metric = \"logistic\"", "matrices = true",
           "[reference]", "file = \"reference.csv\"", "format = \"csv\""]
    if FULL:
        job.append("covariance = \"reference_cov.csv\"")
    for g in range(groups):
        A, K = rng.uniform(0.8, 1.2), rng.uniform(-0.3, 0.3)
        rows = []
        for i, (l, a, b, c) in enumerate(true):
            shift = 0.5 if i % 50 == g else 0.0
            rows.append((l, a * A + rng.gauss(0, 0.05), (b + shift - K) / A + rng.gauss(0, 0.05),
                         c, matrix(rng)))
        write(os.path.join(folder, f"focal{g + 1}.csv"), rows)
        covariances.append((os.path.join(folder, f"focal{g + 1}_cov.csv"), rows, rng.random()))
        job += ["[[focal]]", f"name = \"focal{g + 1}\"", f"file = \"focal{g + 1}.csv\"",
                "format = \"csv\""]
        if FULL:
            job.append(f"covariance = \"focal{g + 1}_cov.csv\"")
    job += ["[linking]", "method = \"haebara\"", "[linking.criterion]",
            "quadrature = \"gauss-hermite\"", "points = 30",
            "[outputs]", "csv = \"items.csv\""]
    with open(os.path.join(folder, "job.toml"), "w") as f:
        f.write("\n".join(job) + "\n")
    if FULL:
        with multiprocessing.Pool(len(covariances)) as pool:
            pool.map(write_covariance, covariances)


if __name__ == "__main__":
    main()

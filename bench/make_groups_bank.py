#!/usr/bin/env python3
"""Writes a generated item bank of one reference and G focal groups: N
three-parameter items with each item's sampling variances and covariances
in the tables' columns (reference.csv, focal1.csv, ...), each focal group
on its own scale (A, K drawn per group) with a few items shifted, and
job.toml, which links every group by Haebara's method (30 Gauss-Hermite
points, all items anchors), with the standard errors of the constants and
every joint test, and writes the CSV.  The same seed gives the same files.

    python3 bench/make_groups_bank.py FOLDER [N] [G] [SEED]
"""
import math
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


def write(path, rows):
    with open(path, "w") as f:
        f.write(COLUMNS + "\n")
        for label, a, b, c, m in rows:
            f.write(f"{label},{a:.4f},{b:.4f},{c:.4f}," + ",".join(f"{v:.6f}" for v in m) + "\n")


def main():
    folder = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    groups = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 20270103)
    os.makedirs(folder, exist_ok=True)
    true = [(f"I{i + 1:06d}", math.exp(rng.gauss(0.0, 0.3)), rng.gauss(0.0, 1.0),
             rng.uniform(0.05, 0.25)) for i in range(n)]
    write(os.path.join(folder, "reference.csv"),
          [(l, a + rng.gauss(0, 0.05), b + rng.gauss(0, 0.05), c, matrix(rng)) for l, a, b, c in true])
    job = ["title = \"GENERATED BANK OF %d ITEMS IN %d FOCAL GROUPS\"" % (n, groups),
           "[model]", "parameters = 3", "metric = \"logistic\"", "matrices = true",
           "[reference]", "file = \"reference.csv\"", "format = \"csv\""]
    for g in range(groups):
        A, K = rng.uniform(0.8, 1.2), rng.uniform(-0.3, 0.3)
        rows = []
        for i, (l, a, b, c) in enumerate(true):
            shift = 0.5 if i % 50 == g else 0.0
            rows.append((l, a * A + rng.gauss(0, 0.05), (b + shift - K) / A + rng.gauss(0, 0.05),
                         c, matrix(rng)))
        write(os.path.join(folder, f"focal{g + 1}.csv"), rows)
        job += ["[[focal]]", f"name = \"focal{g + 1}\"", f"file = \"focal{g + 1}.csv\"",
                "format = \"csv\""]
    job += ["[linking]", "method = \"haebara\"", "[linking.criterion]",
            "quadrature = \"gauss-hermite\"", "points = 30",
            "[outputs]", "csv = \"items.csv\""]
    with open(os.path.join(folder, "job.toml"), "w") as f:
        f.write("\n".join(job) + "\n")


if __name__ == "__main__":
    main()

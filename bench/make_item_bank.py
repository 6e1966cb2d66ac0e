#!/usr/bin/env python3
"""Writes a generated item bank for a batch run: N three-parameter items with
their sampling variance-covariance matrices, calibrated in two groups, as two
CSV tables (reference.csv, focal.csv, the focal items in another order and
some of them with DIF), and job.toml, which runs them with CSV and JSON
outputs.  The same seed gives the same files.

    python3 bench/make_item_bank.py FOLDER [N] [SEED]
"""
import math
import os
import random
import sys

COLUMNS = "item,a,b,c,var_a,cov_ab,var_b,cov_ac,cov_bc,var_c"


def matrix(rng):
    """Variances of a, b, c and their covariances; correlations of at most
    0.4 keep the matrix positive definite."""
    va = rng.uniform(0.005, 0.05)
    vb = rng.uniform(0.005, 0.08)
    vc = rng.uniform(0.0005, 0.005)
    r_ab, r_ac, r_bc = (rng.uniform(-0.4, 0.4) for _ in range(3))
    return (va, r_ab * math.sqrt(va * vb), vb, r_ac * math.sqrt(va * vc),
            r_bc * math.sqrt(vb * vc), vc)


def row(label, a, b, c, m):
    va, cab, vb, cac, cbc, vc = m
    return (f"{label},{a:.4f},{b:.4f},{c:.4f},{va:.6f},{cab:.6f},{vb:.6f},"
            f"{cac:.6f},{cbc:.6f},{vc:.6f}\n")


def main():
    folder = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 20261222)
    os.makedirs(folder, exist_ok=True)
    reference, focal = [], []
    for i in range(1, n + 1):
        label = f"B{i:06d}"
        a = rng.lognormvariate(0.0, 0.3)
        b = rng.gauss(0.0, 1.0)
        c = rng.uniform(0.05, 0.3)
        reference.append(row(label, a, b, c, matrix(rng)))
        dif = rng.random() < 0.1
        a2 = a * math.exp(rng.gauss(0.0, 0.05 + (0.2 if dif else 0.0)))
        b2 = b + rng.gauss(0.0, 0.05) + (rng.choice((-0.5, 0.5)) if dif else 0.0)
        c2 = min(0.35, max(0.0, c + rng.gauss(0.0, 0.02)))
        focal.append(row(label, a2, b2, c2, matrix(rng)))
    rng.shuffle(focal)
    with open(os.path.join(folder, "reference.csv"), "w") as f:
        f.write(COLUMNS + "\n")
        f.writelines(reference)
    with open(os.path.join(folder, "focal.csv"), "w") as f:
        f.write(COLUMNS + "\n")
        f.writelines(focal)
    with open(os.path.join(folder, "job.toml"), "w") as f:
        f.write(f"""# A generated bank of {n} three-parameter items with matrices.
title = "Generated item bank, {n} items"

[model]
parameters = 3
fixed_c = false
metric = "logistic"
matrices = true

[reference]
file = "reference.csv"
format = "csv"

[focal]
file = "focal.csv"
format = "csv"

[equating]
a = 1.0
k = 0.0

[interval]
theta = [-4.0, 4.0]

[outputs]
csv = "items.csv"
json = "run.json"
""")


if __name__ == "__main__":
    main()

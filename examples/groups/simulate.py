#!/usr/bin/env python3
"""Writes the parameter tables of examples/groups: one reference and three
focal groups' calibrations of a 40-item two-parameter test, each with its
items' sampling variances and covariances.

Each focal group is calibrated on its own scale: its true parameters are the
reference's carried by theta_focal = (theta_ref - K) / A, so a/A and
A*b + K give the reference's back.  Estimates are the true values plus an
error drawn from each item's own covariance.  DIF: item I05 is harder by
0.8 in group "spanish" only; item I12 is harder by 0.6 in every focal
group; group "french" did not give item I40.  Run again with the same seed
to get the same files: python3 simulate.py
"""
import math
import random

ITEMS = 40
SEED = 20270103
GROUPS = [  # name, A, K (the focal scale onto the reference's)
    ("spanish", 1.10, 0.20),
    ("german", 0.90, -0.15),
    ("french", 1.05, 0.35),
]


def estimate(rng, a, b, n):
    """Estimates of (a, b) with an error of a sample of n examinees."""
    var_a = (0.25 * a) ** 2 * 1000.0 / n
    var_b = (0.18 * (1.0 + 0.4 * b * b) / a) ** 2 * 1000.0 / n
    rho = -0.3 * math.tanh(b)
    cov_ab = rho * math.sqrt(var_a * var_b)
    z1, z2 = rng.gauss(0.0, 1.0), rng.gauss(0.0, 1.0)
    ea = math.sqrt(var_a) * z1
    eb = rho * math.sqrt(var_b) * z1 + math.sqrt(var_b * (1.0 - rho * rho)) * z2
    return max(a + ea, 0.2), b + eb, var_a, cov_ab, var_b


def write(path, rows):
    with open(path, "w") as f:
        f.write("item,slope,difficulty,var_a,cov_ab,var_b\n")
        for label, a, b, va, cab, vb in rows:
            f.write(f"{label},{a:.4f},{b:.4f},{va:.6f},{cab:.6f},{vb:.6f}\n")


def main():
    rng = random.Random(SEED)
    true = [(f"I{i + 1:02d}", math.exp(rng.gauss(0.1, 0.3)), rng.gauss(0.0, 1.0))
            for i in range(ITEMS)]
    write("reference.csv", [(l, *estimate(rng, a, b, 4000)) for l, a, b in true])
    for name, A, K in GROUPS:
        rows = []
        for label, a, b in true:
            if name == "french" and label == "I40":
                continue
            shift = (0.8 if label == "I05" and name == "spanish" else 0.0) + \
                    (0.6 if label == "I12" else 0.0)
            rows.append((label, *estimate(rng, a * A, (b + shift - K) / A, 3000)))
        write(f"{name}.csv", rows)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the parameter tables of examples/mixed: two groups' calibrations
of a mixed-format test, 20 multiple-choice items under the 3PL (M01..M20),
5 constructed-response items under the graded response model (G01..G05,
scored 0..3) and 5 under the generalized partial credit model (P01..P05,
scored 0..2 or 0..3), each with its sampling variances and covariances.

The focal group is calibrated on its own scale: its true parameters are the
reference's carried by theta_focal = (theta_ref - K) / A (a*A, (b - K)/A),
so a/A and A*b + K give the reference's back.  Estimates are the true
values plus an error drawn from a per-item covariance (a diagonal with a
correlation of a with each threshold).  DIF: G02's thresholds are higher by
0.4 in the focal group, P03's second step by 0.6, M07's b by 0.5.

focal2.csv is a second focal group for groups.toml (one reference and two
focal groups), drawn after the others so that they stay as they were: on
the scale of A = 0.95, K = -0.15, with G04's slope 30 % lower and P01's
first step higher by 0.5, and G02 as in the first focal group.  Run again
with the same seed to get the same files: python3 simulate.py
"""
import math
import random

SEED = 20270103
A, K = 1.10, 0.20
A2, K2 = 0.95, -0.15  # the second focal group's scale (focal2.csv)
N = 1500  # examinees per group, which scales the errors


def cholesky(m):
    n = len(m)
    l = [[0.0] * n for _ in range(n)]
    for i in range(n):
        for j in range(i + 1):
            s = m[i][j] - sum(l[i][k] * l[j][k] for k in range(j))
            l[i][j] = math.sqrt(s) if i == j else s / l[j][j]
    return l


def draw(rng, values, cov):
    l = cholesky(cov)
    z = [rng.gauss(0.0, 1.0) for _ in values]
    return [v + sum(l[i][k] * z[k] for k in range(i + 1)) for i, v in enumerate(values)]


def covariance(values, slope_index=0):
    """A per-item covariance of (values) at N examinees."""
    n = len(values)
    sd = [0.1 * abs(values[0]) if i == slope_index else 0.1 * (1.0 + 0.3 * values[i] ** 2)
          for i in range(n)]
    sd = [s * math.sqrt(1000.0 / N) for s in sd]
    cov = [[0.0] * n for _ in range(n)]
    for i in range(n):
        for j in range(n):
            if i == j:
                r = 1.0
            elif i == 0 or j == 0:
                r = -0.25
            else:
                r = 0.3
            cov[i][j] = r * sd[i] * sd[j]
    return cov


def rounded(x):
    return f"{x:.5f}"


def main():
    rng = random.Random(SEED)
    items = []
    for k in range(1, 21):
        a = rng.uniform(0.7, 1.8)
        b = rng.uniform(-1.8, 1.8)
        c = rng.uniform(0.10, 0.25)
        items.append(("M%02d" % k, "3PL", [a, b], c))
    for k in range(1, 6):
        a = rng.uniform(0.8, 1.6)
        first = rng.uniform(-1.6, -0.6)
        b = [first, first + rng.uniform(0.6, 1.2)]
        b.append(b[-1] + rng.uniform(0.6, 1.2))
        items.append(("G%02d" % k, "GRM", [a] + b, None))
    for k in range(1, 6):
        a = rng.uniform(0.6, 1.4)
        steps = 2 if k % 2 == 0 else 3
        b = [rng.uniform(-1.5, 1.5) for _ in range(steps)]
        items.append(("P%02d" % k, "GPCM", [a] + b, None))

    most = 3
    header = ["item", "model", "a", "b", "c", "var_a", "cov_ab", "var_b"]
    header += ["b%d" % k for k in range(1, most + 1)]
    header += ["var_b%d" % k for k in range(1, most + 1)]
    header += ["cov_ab%d" % k for k in range(1, most + 1)]
    header += ["cov_b%db%d" % (j, k) for j in range(1, most + 1) for k in range(j + 1, most + 1)]

    for group in ("reference", "focal", "focal2"):
        rows = [",".join(header)]
        for label, model, values, c in items:
            true = list(values)
            if group == "focal":
                if label == "M07":
                    true[1] += 0.5
                if label == "G02":
                    true[1:] = [b + 0.4 for b in true[1:]]
                if label == "P03":
                    true[2] += 0.6
                true = [true[0] * A] + [(b - K) / A for b in true[1:]]
            if group == "focal2":
                if label == "G02":
                    true[1:] = [b + 0.4 for b in true[1:]]
                if label == "G04":
                    true[0] *= 0.7
                if label == "P01":
                    true[1] += 0.5
                true = [true[0] * A2] + [(b - K2) / A2 for b in true[1:]]
            cov = covariance(true)
            est = draw(rng, true, cov)
            if model == "GRM":
                est[1:] = sorted(est[1:])
            cells = {h: "NA" for h in header}
            cells["item"] = label
            cells["model"] = model
            cells["a"] = rounded(est[0])
            cells["var_a"] = rounded(cov[0][0])
            if model == "3PL":
                cells["b"] = rounded(est[1])
                cells["c"] = rounded(c)
                cells["cov_ab"] = rounded(cov[0][1])
                cells["var_b"] = rounded(cov[1][1])
            else:
                m = len(est) - 1
                for k in range(1, m + 1):
                    cells["b%d" % k] = rounded(est[k])
                    cells["var_b%d" % k] = rounded(cov[k][k])
                    cells["cov_ab%d" % k] = rounded(cov[0][k])
                    for j in range(k + 1, m + 1):
                        cells["cov_b%db%d" % (k, j)] = rounded(cov[k][j])
            rows.append(",".join(cells[h] for h in header))
        with open(group + ".csv", "w") as f:
            f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()

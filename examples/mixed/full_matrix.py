#!/usr/bin/env python3
"""Writes the full-matrix variant of examples/mixed (job_full.toml) from the
two groups' tables: each group's estimates without their variance and
covariance columns (reference_estimates.csv, focal_estimates.csv) and its
sampling covariance matrix over every item's parameters as R writes vcov()
(reference_vcov.csv, focal_vcov.csv), named a.M01, b.M01 for a 3PL item
(its c is fixed) and a.G01, b1.G01, ..., b3.G01 for a polytomous one.

The matrix is each item's own block from the table plus a covariance
SHARED^2 between every two b's of the group (each threshold or step, and
the 3PL items' b), the error of the group's ability origin, which every
location estimate shares.  Run again to get the same files:
python3 full_matrix.py
"""
import csv

SHARED = 0.02


def main():
    for group in ("reference", "focal"):
        with open(group + ".csv") as f:
            rows = list(csv.DictReader(f))
        keep = ["item", "model", "a", "b", "c", "b1", "b2", "b3"]
        with open(group + "_estimates.csv", "w") as f:
            f.write(",".join(keep) + "\n")
            for r in rows:
                f.write(",".join(r[k] for k in keep) + "\n")
        names, blocks = [], []
        for r in rows:
            label = r["item"]
            if r["model"] == "3PL":
                names += ["a." + label, "b." + label]
                blocks.append([[r["var_a"], r["cov_ab"]], [r["cov_ab"], r["var_b"]]])
                continue
            m = max(k for k in range(1, 4) if r["b%d" % k] != "NA")
            names += ["a." + label] + ["b%d.%s" % (k, label) for k in range(1, m + 1)]

            def cell(i, j):
                if i == j:
                    return r["var_a"] if i == 0 else r["var_b%d" % i]
                i, j = min(i, j), max(i, j)
                return r["cov_ab%d" % j] if i == 0 else r["cov_b%db%d" % (i, j)]

            blocks.append([[cell(i, j) for j in range(m + 1)] for i in range(m + 1)])
        n = len(names)
        matrix = [[0.0] * n for _ in range(n)]
        at = 0
        for block in blocks:
            for i, row in enumerate(block):
                for j, v in enumerate(row):
                    matrix[at + i][at + j] = float(v)
            at += len(block)
        b_rows = [k for k, name in enumerate(names) if not name.startswith("a.")]
        for i in b_rows:
            for j in b_rows:
                matrix[i][j] += SHARED * SHARED
        with open(group + "_vcov.csv", "w") as f:
            f.write('""' + "".join(',"%s"' % name for name in names) + "\n")
            for name, row in zip(names, matrix):
                f.write('"%s"' % name + "".join(",%.5f" % v for v in row) + "\n")


if __name__ == "__main__":
    main()

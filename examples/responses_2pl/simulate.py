#!/usr/bin/env python3
"""Writes the two groups' simulated responses of this example.

Twenty 2PL items (D = 1); 1,000 persons per group, the reference group's
ability N(0, 1), the focal group's N(-0.5, 1.2^2).  Items Q05 and Q12 are
harder in the focal group (b + 0.6), item Q17 less discriminating there
(a * 0.6); the others are the same.  Python's own generator with a fixed
seed, so the files are the same on every run.  A few cells are left
missing (NA) to show the reader's missing responses."""
import math
import random

ITEMS = 20
rng = random.Random(20270103)
a = [round(0.7 + 1.3 * rng.random(), 2) for _ in range(ITEMS)]
b = [round(-2.0 + 4.0 * i / (ITEMS - 1), 2) for i in range(ITEMS)]
labels = [f"Q{i + 1:02d}" for i in range(ITEMS)]


def write(path, persons, mean, sd, focal):
    with open(path, "w") as out:
        out.write("id," + ",".join(labels) + "\n")
        for p in range(persons):
            theta = rng.gauss(mean, sd)
            cells = []
            for i in range(ITEMS):
                ai, bi = a[i], b[i]
                if focal and labels[i] in ("Q05", "Q12"):
                    bi += 0.6
                if focal and labels[i] == "Q17":
                    ai *= 0.6
                prob = 1.0 / (1.0 + math.exp(-ai * (theta - bi)))
                cells.append("1" if rng.random() < prob else "0")
                if rng.random() < 0.01:
                    cells[-1] = "NA"
            out.write(f"{'F' if focal else 'R'}{p + 1:04d}," + ",".join(cells) + "\n")


write("reference_responses.csv", 1000, 0.0, 1.0, False)
write("focal_responses.csv", 1000, -0.5, 1.2, True)
with open("generating_parameters.csv", "w") as out:
    out.write("label,a,b\n")
    for i in range(ITEMS):
        out.write(f"{labels[i]},{a[i]},{b[i]}\n")

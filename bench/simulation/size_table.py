#!/usr/bin/env python3
"""The tables of docs/simulation.md from a study's summary.csv: per condition
and test the size (and power) with its Monte Carlo SE, whether the size is
within 2 SEs of the level, and the recovery of a, b, A and K.

    python3 bench/simulation/size_table.py DIR/summary.csv [ALPHA]
"""
import csv
import sys


def number(text):
    return float(text) if text != "" else None


def main():
    rows = list(csv.DictReader(open(sys.argv[1], newline="")))
    alpha = float(sys.argv[2]) if len(sys.argv) > 2 else 0.05
    tests = list(dict.fromkeys(r["test"] for r in rows))
    conditions = list(dict.fromkeys(r["condition"] for r in rows))
    by = {(r["condition"], r["test"]): r for r in rows}

    def label(r):
        parts = [r["model"], r["calibration"]]
        if r["calibration"] == "separate":
            parts.append(r["linking"])
        parts.append("anchors " + ("all" if r["anchors"] == "0" else r["anchors"]))
        parts.append("focal N(%s, %s)" % (r["focal_mean"], r["focal_sd"]))
        if r["dif_items"] != "0":
            parts.append("DIF %s %s on %s" % (r["dif_parameter"], r["dif_size"], r["dif_items"]))
        return ", ".join(parts)

    print("| condition | usable | " + " | ".join(tests) + " |")
    print("|---|---|" + "---|" * len(tests))
    for c in conditions:
        first = by[(c, tests[0])]
        cells = []
        for t in tests:
            r = by[(c, t)]
            size, se = number(r["size"]), number(r["size_se"])
            if size is None:
                cells.append("–")
                continue
            mark = "" if abs(size - alpha) <= 2 * se else " *"
            cells.append("%.3f (%.3f)%s" % (size, se, mark))
        print("| %s. %s | %s of %s | %s |" % (c, label(first), first["usable"], first["replications"],
                                              " | ".join(cells)))
    print()
    if any(by[(c, tests[0])]["power"] != "" for c in conditions):
        print("| condition | " + " | ".join(tests) + " |")
        print("|---|" + "---|" * len(tests))
        for c in conditions:
            if by[(c, tests[0])]["power"] == "":
                continue
            cells = []
            for t in tests:
                p, se = number(by[(c, t)]["power"]), number(by[(c, t)]["power_se"])
                cells.append("–" if p is None else "%.3f (%.3f)" % (p, se))
            print("| %s | %s |" % (c, " | ".join(cells)))
        print()
    print("| condition | bias a | RMSE a | coverage a | bias b | RMSE b | coverage b | bias A | RMSE A | coverage A | bias K | RMSE K | coverage K |")
    print("|---|" + "---|" * 12)
    for c in conditions:
        r = by[(c, tests[0])]
        cells = []
        for q in ("a", "b", "A", "K"):
            for m in ("bias", "rmse", "coverage"):
                v = number(r["%s_%s" % (m, q)])
                cells.append("–" if v is None else ("%+.4f" if m == "bias" else "%.4f") % v)
        print("| %s | %s |" % (c, " | ".join(cells)))


if __name__ == "__main__":
    main()

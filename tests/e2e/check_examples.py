#!/usr/bin/env python3
"""Recomputes the indices of every example analysis in double precision,
from the example's answers and parameter files alone, and compares them with
the figures in its expected_report.out.

Nothing here shares code with torvex: the areas are integrated numerically,
the derivatives of H are taken by central differences, Lord's chi-square
solves its linear system by elimination, and the p-values come from the
closed forms of the chi-square tail for one, two and three degrees of
freedom.  Parameters and run constants are first rounded to single
precision, as torvex stores them.

CTest runs it over every example (the check_examples test, so in CI too);
run it by hand after regenerating an expected report,
    python3 tests/e2e/check_examples.py [examples/NAME ...]
It prints the largest differences per column and exits 1 when a figure lies
outside what single precision and six printed decimals allow.
"""

import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, '..', '..', 'examples')


def f32(x):
    """x rounded to the nearest single-precision value."""
    return struct.unpack('f', struct.pack('f', x))[0]


# --------------------------------------------------------------------------
# Answers and parameter files

def read_answers(folder):
    lines = open(os.path.join(folder, 'answers.txt')).read().split('\n')
    it = iter(lines)
    run = {'TITLE': next(it)}
    run['NPAR'] = int(next(it))
    run['FIXC'] = next(it)[:1] in 'yY' if run['NPAR'] == 3 else False
    run['D'] = 1.0 if next(it)[:1] in 'lL' else f32(1.703)
    run['NITEM'] = int(next(it))
    run['VARCOV'] = next(it)[:1] in 'yY'
    for g in ('1', '2'):
        run['FILE' + g] = next(it)
        run['NSKIP' + g] = int(next(it))
        run['FMT' + g] = next(it)
    for name in ('A', 'K', 'THETA1', 'THETA2'):
        run[name] = f32(float(next(it)))
    run['OUTFIL'] = next(it)
    return run


def parse_format(fmt):
    """The few descriptors the examples use: nX, Tc, [r]Fw.d, / and
    parenthesised groups with a repeat count.  Returns a flat list of
    ('X', n), ('T', c), ('F', w) and ('/',)."""
    s = fmt.strip().upper().replace(' ', '')
    assert s[0] == '(' and s[-1] == ')', fmt
    pos = 0

    def number():
        nonlocal pos
        start = pos
        while pos < len(s) and s[pos].isdigit():
            pos += 1
        return int(s[start:pos]) if pos > start else None

    def group():
        nonlocal pos
        out = []
        while True:
            if s[pos] == ')':
                pos += 1
                return out
            if s[pos] in ',':
                pos += 1
                continue
            if s[pos] == '/':
                out.append(('/',))
                pos += 1
                continue
            r = number()
            c = s[pos]
            pos += 1
            if c == '(':
                out += group() * (r or 1)
            elif c == 'X':
                out.append(('X', r or 1))
            elif c == 'T':
                out.append(('T', number()))
            elif c == 'F':
                w = number()
                assert s[pos] == '.'
                pos += 1
                number()
                out += [('F', w)] * (r or 1)
            else:
                raise ValueError('descriptor not handled by the checker: ' + fmt)

    pos = 1
    return group()


def read_items(folder, name, nskip, fmt, nitem, nvalues):
    lines = open(os.path.join(folder, name)).read().split('\n')
    at = max(nskip, 0)
    desc = parse_format(fmt)
    assert sum(1 for d in desc if d[0] == 'F') >= nvalues, 'format shorter than the record'
    items = []
    for _ in range(nitem):
        rec, col, vals = lines[at], 0, []
        for d in desc:
            if len(vals) == nvalues:
                break
            if d[0] == '/':
                at += 1
                rec, col = lines[at], 0
            elif d[0] == 'X':
                col += d[1]
            elif d[0] == 'T':
                col = d[1] - 1
            else:
                field = rec[col:col + d[1]].strip()
                assert '.' in field, 'the checker reads only fields with a decimal point'
                vals.append(f32(float(field)))
                col += d[1]
        at += 1
        items.append(vals)
    return items


def load(folder):
    run = read_answers(folder)
    npar, fixc, varcov = run['NPAR'], run['FIXC'], run['VARCOV']
    if varcov:
        names = {1: ['b', 'vb'], 2: ['a', 'b', 'va', 'cab', 'vb']}.get(npar) or (
            ['a', 'b', 'c', 'va', 'cab', 'vb'] if fixc else
            ['a', 'b', 'c', 'va', 'cab', 'vb', 'cac', 'cbc', 'vc'])
    else:
        names = {1: ['b'], 2: ['a', 'b']}.get(npar, ['a', 'b', 'c'])
    groups = []
    for g in ('1', '2'):
        rows = read_items(folder, run['FILE' + g], run['NSKIP' + g], run['FMT' + g],
                          run['NITEM'], len(names))
        table = []
        for row in rows:
            item = dict.fromkeys(['a', 'b', 'c', 'va', 'vb', 'vc', 'cab', 'cac', 'cbc'], 0.0)
            item.update(zip(names, row))
            table.append(item)
        groups.append(table)
    return run, groups


# --------------------------------------------------------------------------
# Numerics, all in double precision

def icc(t, D, a, b, c):
    z = D * a * (t - b)
    if z < -700:
        return c
    return c + (1 - c) / (1 + math.exp(-z))


def simpson(f, lo, hi, n=2000):
    if hi == lo:
        return 0.0
    h = (hi - lo) / n
    s = f(lo) + f(hi)
    for j in range(1, n):
        s += (4 if j % 2 else 2) * f(lo + j * h)
    return s * h / 3


def crossings(f, lo, hi, n=4000):
    """Points in (lo, hi) where f changes sign, by bisection on a fine grid
    (a zero on a grid point between values of opposite signs counts)."""
    out = []
    h = (hi - lo) / n
    x0, f0 = lo, f(lo)
    for j in range(1, n + 1):
        x1 = lo + j * h
        f1 = f(x1)
        if f1 == 0:
            continue
        if f0 * f1 < 0:
            a, b = x0, x1
            for _ in range(200):
                m = 0.5 * (a + b)
                if f(a) * f(m) <= 0:
                    b = m
                else:
                    a = m
            out.append(0.5 * (a + b))
        x0, f0 = x1, f1
    return out


def integral_abs(f, lo, hi, n=2000):
    """The integral of |f| from lo to hi, split where f changes sign."""
    sign = -1 if hi < lo else 1
    lo, hi = min(lo, hi), max(lo, hi)
    cuts = [lo] + crossings(f, lo, hi) + [hi]
    return sign * sum(abs(simpson(f, u, v, n)) for u, v in zip(cuts, cuts[1:]))


def two_tail(z):
    return math.erfc(abs(z) / math.sqrt(2))


def chi_tail(x, df):
    if x <= 0:
        return 1.0
    if df == 1:
        return math.erfc(math.sqrt(x / 2))
    if df == 2:
        return math.exp(-x / 2)
    return math.erfc(math.sqrt(x / 2)) + math.sqrt(2 * x / math.pi) * math.exp(-x / 2)


def solve(m, v):
    """m^-1 v by Gaussian elimination with partial pivoting."""
    n = len(v)
    a = [list(m[i]) + [v[i]] for i in range(n)]
    for k in range(n):
        p = max(range(k, n), key=lambda i: abs(a[i][k]))
        a[k], a[p] = a[p], a[k]
        for i in range(k + 1, n):
            f = a[i][k] / a[k][k]
            for j in range(k, n + 1):
                a[i][j] -= f * a[k][j]
    x = [0.0] * n
    for i in reversed(range(n)):
        x[i] = (a[i][n] - sum(a[i][j] * x[j] for j in range(i + 1, n))) / a[i][i]
    return x


def det(m):
    if len(m) == 1:
        return m[0][0]
    if len(m) == 2:
        return m[0][0] * m[1][1] - m[0][1] * m[1][0]
    return (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
            - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
            + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]))


def h_value(D, a1, b1, a2, b2):
    """The signed unsigned-area kernel of two curves without asymptote: its
    magnitude is the area between them; positive when group 2's curve is
    the steeper with the later difficulty."""
    S = b2 - b1
    X = D * a1 * a2 * S / (a2 - a1)
    soft = X + math.log1p(math.exp(-X)) if X > 0 else math.log1p(math.exp(X))
    return 2 * (a2 - a1) / (D * a1 * a2) * soft - S


# --------------------------------------------------------------------------
# The indices of one item

def item_indices(run, g1, g2):
    npar, fixc, D, A, K = run['NPAR'], run['FIXC'], run['D'], run['A'], run['K']
    t1, t2 = run['THETA1'], run['THETA2']
    out = {"not_computed": set()}  # p-value columns of tests left out for the item
    c = g1['c'] if npar == 3 else 0.0
    a1 = g1['a'] if npar > 1 else 1.0
    a2s = f32(g2['a'] / A) if npar > 1 else 1.0
    b1 = g1['b']
    b2s = A * g2['b'] + K
    free_c = npar == 3 and not fixc

    # exact areas over the whole scale; checked against direct integration
    if not free_c:
        f = lambda t: icc(t, D, a1, b1, c) - icc(t, D, a2s, b2s, c)
        esa = (1 - c) * (b2s - b1)
        span = 40 / (D * min(a1, a2s)) + abs(b1) + abs(b2s)
        esa_num = simpson(f, -span, span, 20000)
        assert abs(esa - esa_num) < 1e-7, ('ESA', esa, esa_num)
        out['ESA'] = esa
        equal = npar == 1 or g1['a'] == g2['a'] / A
        if equal:
            out['EUA'] = abs(esa)
        else:
            h = h_value(D, a1, b1, a2s, b2s)
            eua_num = integral_abs(f, -span, span, 20000)
            assert abs((1 - c) * abs(h) - eua_num) < 1e-7, ('EUA', h, eua_num)
            out['EUA'] = (1 - c) * abs(h)
        if run['VARCOV']:
            # E(EUA) below is the report's own form, (1 - c) under the root;
            # it is not the half-normal mean (1 - c) sqrt(2/pi V) of batch
            # runs' mean_eua, which a simulation checks in test_exact.cpp.
            vb = A * A * g2['vb'] + g1['vb']
            out['VESA'] = (1 - c) ** 2 * vb
            out['ZESA'] = out['ESA'] / math.sqrt(out['VESA'])
            out['PESA'] = two_tail(out['ZESA'])
            if equal:
                out['EEUA'] = math.sqrt(2 / math.pi * out['VESA'] / ((1 - c) if npar == 3 else 1))
                out['VEUA'] = (1 - 2 / math.pi) * out['VESA']
                out.update(H=0.0, VH=0.0, ZH=0.0, PH=0.0)
                out['not_computed'].add('PH')
            else:
                def grad(fun, x):
                    g = []
                    for k in range(len(x)):
                        e = 1e-5 * max(1.0, abs(x[k]))
                        up, dn = list(x), list(x)
                        up[k] += e
                        dn[k] -= e
                        g.append((fun(*up) - fun(*dn)) / (2 * e))
                    return g
                da1, db1, da2, db2 = grad(lambda p, q, r, s: h_value(D, p, q, r, s),
                                          [a1, b1, a2s, b2s])
                vh = (da1 ** 2 * g1['va'] + 2 * da1 * db1 * g1['cab'] + db1 ** 2 * g1['vb']
                      + da2 ** 2 * g2['va'] / A ** 2 + 2 * da2 * db2 * g2['cab']
                      + db2 ** 2 * A ** 2 * g2['vb'])
                out['H'] = h
                out['VH'] = vh
                out['ZH'] = h / math.sqrt(vh)
                out['PH'] = two_tail(out['ZH'])
                out['EEUA'] = math.sqrt((1 - c) * 2 / math.pi * vh)
                out['VEUA'] = (1 - c) ** 2 * (1 - 2 / math.pi) * vh

    # closed-interval areas: the one-parameter model shifts b2 without the slope
    if npar == 1:
        p1 = (1.0, b1, 0.0)
        p2 = (1.0, g2['b'] + K, 0.0)
    else:
        p1 = (a1, b1, c)
        p2 = (a2s, f32(b2s), g2['c'] if npar == 3 else 0.0)
    f = lambda t: icc(t, D, *p1) - icc(t, D, *p2)
    out['CSA'] = simpson(f, t1, t2)
    out['CUA'] = integral_abs(f, t1, t2)
    out['trapezoid'] = free_c and g1['c'] != g2['c'] and g1['a'] != a2s
    if out['trapezoid']:
        h = f32(0.01)
        n = int(math.floor(abs((t2 - t1) / h) + 0.5)) * (1 if t2 >= t1 else -1)
        s = sum(h * abs(f(t1 + j * h)) for j in range(1, n + 1))
        out['CUA_TRAPEZOID'] = s + (abs(f(t1)) - abs(f(t2))) * 0.5 * h

    # Lord's chi-square
    if run['VARCOV']:
        d = {'a': g1['a'] - g2['a'] / A, 'b': g1['b'] - b2s, 'c': g1['c'] - g2['c']}
        s = {('a', 'a'): g1['va'] + g2['va'] / A ** 2, ('b', 'b'): g1['vb'] + A ** 2 * g2['vb'],
             ('c', 'c'): g1['vc'] + g2['vc'], ('a', 'b'): g1['cab'] + g2['cab'],
             ('a', 'c'): g1['cac'] + g2['cac'] / A, ('b', 'c'): g1['cbc'] + A * g2['cbc']}
        keys = {1: ['b'], 2: ['a', 'b']}.get(npar) or (['a', 'b'] if fixc else ['a', 'b', 'c'])
        m = [[s.get((p, q), s.get((q, p))) for q in keys] for p in keys]
        v = [d[p] for p in keys]
        if len(keys) > 1 and det(m) <= 0:
            out['CHI'], out['PCHI'], out['bad_det'] = 0.0, 0.0, True
            out['not_computed'].add('PCHI')
        else:
            chi = sum(x * y for x, y in zip(v, solve(m, v)))
            out['CHI'], out['PCHI'] = chi, chi_tail(chi, len(keys))
    return out


# --------------------------------------------------------------------------
# The report

COLUMNS = {
    'ITEM  CHI-SQUARE     P-VALUE': ['CHI', 'PCHI'],
    'ITEM         ESA    VAR(ESA)      Z(ESA)    2-TAIL P': ['ESA', 'VESA', 'ZESA', 'PESA'],
    'ITEM         EUA      E(EUA)    VAR(EUA)': ['EUA', 'EEUA', 'VEUA'],
    'ITEM           H      VAR(H)        Z(H)    2-TAIL P': ['H', 'VH', 'ZH', 'PH'],
    'ITEM         CSA         CUA': ['CSA', 'CUA'],
    'ITEM         ESA         EUA         CSA         CUA': ['ESA', 'EUA', 'CSA', 'CUA'],
}
P_COLUMNS = {'PCHI', 'PESA', 'PH'}


def flag(p):
    p = f32(p)
    if p > f32(0.05):
        return '   '
    if p > f32(0.01):
        return '*  '
    if p > f32(0.001):
        return '** '
    return '***'


def read_report(path):
    data = open(path, 'rb').read().decode('ascii')
    assert data.endswith('\r\n')
    records = data[:-2].split('\r\n')
    tables = {}
    at = 22
    while at < len(records):
        assert records[at] == '\f', (at, records[at])
        cols = COLUMNS[records[at + 1].strip()]
        rows = []
        at += 2
        while at < len(records) and records[at] != '\f':
            rows.append(records[at])
            at += 1
        tables[tuple(cols)] = rows
    return records, tables


def check_header(run, records):
    fixed = ' WITH FIXED C' if run['FIXC'] else ''
    want = [
        '', ' ' + run['TITLE'][:64].ljust(64), f" {run['NPAR']}-PARAMETER MODEL{fixed}",
        f" SCALING CONSTANT D:  {run['D']:5.3f}", f" NUMBER OF ITEM IS: {run['NITEM']:3d}",
        ' 1ST FILE NAME IS:', ' ' + run['FILE1'].ljust(64),
        f" RECORD SKIPPED FROM 1ST FILE:{run['NSKIP1']:4d}", ' 1ST FILE FORMAT IS:',
        ' ' + run['FMT1'].ljust(64), ' 2ND FILE NAME IS:', ' ' + run['FILE2'].ljust(64),
        f" RECORD SKIPPED FROM 2ND FILE:{run['NSKIP2']:4d}", ' 2ND FILE FORMAT IS:',
        ' ' + run['FMT2'].ljust(64), f" EQUATING SLOPE A    :{run['A']:12.6f}",
        f" EQUATING INTERCEPT K:{run['K']:12.6f}",
        f" CLOSED-INTERVAL THETA1 IS:{run['THETA1']:12.6f}",
        f" CLOSED-INTERVAL THETA2 IS:{run['THETA2']:12.6f}", ' OUTPUT FILE NAME IS:',
        ' ' + run['OUTFIL'].ljust(64), '']
    bad = [i + 1 for i in range(22) if records[i] != want[i]]
    return bad


def check(folder):
    run, (grp1, grp2) = load(folder)
    records, tables = read_report(os.path.join(folder, 'expected_report.out'))
    problems = []
    bad = check_header(run, records)
    if bad:
        problems.append(f'header records differ: {bad}')
    expected = [item_indices(run, grp1[i], grp2[i]) for i in range(run['NITEM'])]
    worst = {}
    for cols, rows in tables.items():
        if len(rows) != run['NITEM']:
            problems.append(f'{cols}: {len(rows)} rows')
        has_flag = cols[-1] in P_COLUMNS
        for i, row in enumerate(rows):
            if row[:11] != f' {i + 1:10d}':
                problems.append(f'row {i + 1} of {cols} numbered {row[:11]!r}')
            for k, name in enumerate(cols):
                field = row[11 + 12 * k:23 + 12 * k]
                printed = float(field)
                want = expected[i][name]
                if name == 'CUA' and expected[i]['trapezoid']:
                    # the trapezoid rule is checked on its own below
                    diff_exact = abs(printed - want)
                    worst['CUA (trapezoid) vs exact integral'] = max(
                        worst.get('CUA (trapezoid) vs exact integral', (0, 0)),
                        (diff_exact, i + 1))
                    if diff_exact > 1e-4:
                        problems.append(f'item {i + 1} CUA {printed} vs integral {want}')
                    want = expected[i]['CUA_TRAPEZOID']
                    name = 'CUA (trapezoid) vs double trapezoid'
                diff = abs(printed - want)
                # six decimals printed, single-precision arithmetic: half a unit
                # of the last decimal plus a few units of single precision
                allowed = 5.5e-7 + 1e-6 * abs(want)
                if name in ('CSA', 'CUA'):
                    # a difference of two integrals over the interval, each of
                    # the order of its width, both rounded to single precision
                    allowed += 1e-6
                if name.startswith('CUA (trapezoid)'):
                    # 600 or so steps summed in single precision
                    allowed += 2e-5 * abs(want)
                worst[name] = max(worst.get(name, (0, 0)), (diff, i + 1))
                if diff > allowed:
                    problems.append(f'item {i + 1} {name}: printed {printed}, exact {want:.9f}')
            if has_flag:
                p = expected[i][cols[-1]]
                got = row[11 + 12 * len(cols) + 1:]
                if cols[-1] in expected[i]['not_computed'] or math.isnan(p):
                    # a test left out for the item, or a p-value that is not
                    # a number, has no significance to flag
                    if got != 'n/a':
                        problems.append(f'item {i + 1} flag {got!r} for {cols[-1]} not computed')
                elif got != flag(p) and abs(p - min([0.05, 0.01, 0.001], key=lambda t: abs(t - p))) > 1e-6:
                    problems.append(f'item {i + 1} flag {got!r} for p {p}')
    return run, expected, worst, problems


def main(argv):
    folders = argv[1:] or sorted(
        os.path.join(EXAMPLES, d) for d in os.listdir(EXAMPLES)
        if os.path.isfile(os.path.join(EXAMPLES, d, 'expected_report.out')))
    failed = False
    for folder in folders:
        run, expected, worst, problems = check(folder)
        print(f'== {os.path.basename(os.path.normpath(folder))}: {run["NITEM"]} items, '
              f'NPAR {run["NPAR"]}{" fixed c" if run["FIXC"] else ""}, '
              f'{"with" if run["VARCOV"] else "without"} matrices')
        for name, (diff, item) in sorted(worst.items()):
            print(f'   {name:40s} largest difference {diff:.2e} (item {item})')
        bad_det = [i + 1 for i, e in enumerate(expected) if e.get('bad_det')]
        if bad_det:
            print(f'   bad determinant expected for items {bad_det}')
        for p in problems:
            print('   PROBLEM:', p)
        failed |= bool(problems)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

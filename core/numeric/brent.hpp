// Brent's method for the root of a continuous function inside a bracket
// [lo, hi] where it changes sign: inverse quadratic interpolation and
// secant steps, falling back to bisection whenever they would not shrink
// the bracket fast enough (Brent 1973, the zeroin algorithm).
#pragma once

#include <cmath>
#include <limits>
#include <utility>

namespace torvex {

// The root of f in [lo, hi], given f(lo) = f_lo and f(hi) = f_hi of
// opposite signs (or one of them 0), to within `tolerance` plus a few units
// of the root's last place.
template <class F>
double brent_root(F&& f, double lo, double hi, double f_lo, double f_hi, double tolerance) {
    if (f_lo == 0.0) return lo;
    if (f_hi == 0.0) return hi;
    double a = lo, b = hi, fa = f_lo, fb = f_hi;
    double c = a, fc = fa, d = b - a, e = d;
    for (int iteration = 0; iteration < 200; ++iteration) {
        if ((fb > 0.0) == (fc > 0.0)) {
            c = a;
            fc = fa;
            d = e = b - a;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b, b = c, c = a;
            fa = fb, fb = fc, fc = fa;
        }
        const double tol = 2.0 * std::numeric_limits<double>::epsilon() * std::fabs(b) + 0.5 * tolerance;
        const double m = 0.5 * (c - b);
        if (std::fabs(m) <= tol || fb == 0.0) return b;
        if (std::fabs(e) >= tol && std::fabs(fa) > std::fabs(fb)) {
            double p, q;
            const double s = fb / fa;
            if (a == c) {
                p = 2.0 * m * s;
                q = 1.0 - s;
            } else {
                const double r = fb / fc, t = fa / fc;
                p = s * (2.0 * m * t * (t - r) - (b - a) * (r - 1.0));
                q = (t - 1.0) * (r - 1.0) * (s - 1.0);
            }
            if (p > 0.0)
                q = -q;
            else
                p = -p;
            if (2.0 * p < std::min(3.0 * m * q - std::fabs(tol * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = e = m;
            }
        } else {
            d = e = m;
        }
        a = b;
        fa = fb;
        b += std::fabs(d) > tol ? d : (m > 0.0 ? tol : -tol);
        fb = f(b);
    }
    return b;
}

}  // namespace torvex

#include "indices/interval_areas.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "indices/item_curves.hpp"
#include "numeric/single.hpp"

namespace torvex {
namespace {

// The bound is kept a tenth of the promised tolerance, for what it does not
// count (the crossings' placement, the final rounding to double).
constexpr double BOUND_SHARE = INTERVAL_AREA_TOLERANCE / 10.0;

// The areas are differences of integrals that cancel when the curves are
// close.  They are formed in double, and again in long double (a 64-bit
// significand on x86-64) when the error bound of double exceeds the share:
// long double then leaves nine digits to all but curves that agree to
// about eight digits over the whole interval.  Every routine of the
// formulas is written once, for either type.
template <typename Wide>
struct Areas {
    static constexpr Wide UNIT = std::numeric_limits<Wide>::epsilon();

    // Beyond this exponent e^x underflows, so a larger |x| adds nothing to
    // the relative error of the heights it gives.
    static constexpr Wide EXPONENT_RANGE = -std::numeric_limits<Wide>::min_exponent10 * 2.31;

    // ln(1 + e^x) without overflow or loss for any x.
    static Wide softplus(Wide x) {
        return x > 0 ? x + std::log1p(std::exp(-x)) : std::log1p(std::exp(x));
    }

    // 1 / (1 + e^-x) for any x.
    static Wide logistic(Wide x) {
        if (x >= 0) return 1.0 / (1.0 + std::exp(-x));
        const Wide e = std::exp(x);
        return e / (1.0 + e);
    }

    // The integral of the logistic from x to y, x <= y <= 0, with y - x given
    // as `delta` (formed without cancellation by the caller):
    // ln(1 + e^y) - ln(1 + e^x) = ln(1 + logistic(x) (e^delta - 1)), which
    // keeps its digits when delta is small; for delta > 1 the two logarithms
    // differ by at least a factor e, so their difference loses no digits.
    static Wide tail_integral(Wide x, Wide y, Wide delta) {
        if (delta <= 1.0) return std::log1p(logistic(x) * std::expm1(delta));
        return softplus(y) - softplus(x);
    }

    // A curve whose exponent reaches beyond this in a piece strays from its
    // midline 1/2 by a quarter or more, so that its integral about the
    // midline would be little smaller than its height's: it is not formed.
    static constexpr Wide MIDLINE_RANGE = 2.0;

    // One curve's logistic part over [u, v], sigma(t) = logistic(alpha (t - b)):
    // the integrals of sigma, of its complement 1 - sigma and of sigma - 1/2
    // (for a nearly flat curve), each with a bound on its rounding error.
    // Left of b sigma <= 1/2, right of it 1 - sigma <= 1/2: each side's
    // smaller integral s is formed by tail_integral, within about a dozen
    // units of its last place and |x| more for the rounding of its exponents
    // x; the larger as the width less s, which adds one unit of the width.
    // About the midline, with x <= y <= 0 on a side,
    // ln cosh(y/2) - ln cosh(x/2) = -ln(1 + 2 sinh((x + y)/4) sinh((x - y)/4) /
    // cosh(y/2)), which keeps its digits for any width.
    struct Integrals {
        Wide height = 0.0;
        Wide complement = 0.0;
        Wide centred = 0.0;
        Wide height_error = 0.0, complement_error = 0.0, centred_error = 0.0;
    };

    static Integrals curve_integrals(Wide alpha, Wide b, Wide u, Wide v) {
        Integrals r;
        if (alpha == 0.0) {
            r.height = r.complement = (v - u) / 2.0;
            r.height_error = r.complement_error = UNIT * (v - u);
            return r;
        }
        // A negative slope is the complement of the positive one.
        const Wide slope = std::fabs(alpha);
        // One side in the coordinates where it lies left of b (the right
        // side mirrored, which exchanges sigma and 1 - sigma and turns the
        // sign of sigma - 1/2).
        auto side = [&](Wide x, Wide y, Wide width, Wide& small, Wide& small_error, Wide& large,
                        Wide& large_error, Wide turn) {
            const Wide s = tail_integral(x, y, slope * width) / slope;
            const Wide error = UNIT * s * (16.0 + std::min(-x, EXPONENT_RANGE));
            small += s;
            small_error += error;
            large += width - s;
            large_error += error + UNIT * width;
            if (-x <= MIDLINE_RANGE) {
                const Wide m = -std::log1p(2.0 * std::sinh((x + y) / 4.0) *
                                           std::sinh(-slope * width / 4.0) / std::cosh(y / 2.0)) /
                               slope;
                r.centred += turn * m;
                r.centred_error += UNIT * std::fabs(m) * (16.0 + MIDLINE_RANGE);
            } else {
                r.centred_error = std::numeric_limits<Wide>::infinity();
            }
        };
        if (u < b) {
            const Wide end = std::min(v, b);
            side(slope * (u - b), slope * (end - b), end - u, r.height, r.height_error,
                 r.complement, r.complement_error, 1.0);
        }
        if (v > b) {
            const Wide start = std::max(u, b);
            side(slope * (b - v), slope * (b - start), v - start, r.complement, r.complement_error,
                 r.height, r.height_error, -1.0);
        }
        if (alpha < 0.0) {
            std::swap(r.height, r.complement);
            std::swap(r.height_error, r.complement_error);
            r.centred = -r.centred;
        }
        return r;
    }

    struct WideCurve {
        Wide alpha, b, c;
    };

    // The integral of P1 - P2 over [u, v] and a bound on its rounding error.
    // Each curve is written about a level r of its logistic part, 0, 1 or
    // the midline 1/2: P = c + (1 - c) r + (1 - c) (sigma - r), so that
    // P1 - P2 = (K1 - K2) + (1 - c1) (sigma1 - r1) - (1 - c2) (sigma2 - r2),
    // K = c + (1 - c) r, whose difference is exact.  Of the nine pairs of
    // levels the one with the smallest error bound is taken: two curves
    // near 0 are compared by their heights, two near 1 by their complements,
    // two nearly flat curves by their small integrals about the midline.
    struct Piece {
        Wide value = 0.0;
        Wide bound = 0.0;
    };

    static Piece piece(const WideCurve& p1, const WideCurve& p2, Wide u, Wide v) {
        const Integrals i1 = curve_integrals(p1.alpha, p1.b, u, v);
        const Integrals i2 = curve_integrals(p2.alpha, p2.b, u, v);
        struct About {
            Wide level, integral, error;
        };
        auto levels = [](const WideCurve& p, const Integrals& i) {
            return std::array<About, 3>{{{p.c, i.height, i.height_error},
                                         {1.0, -i.complement, i.complement_error},
                                         {(1.0 + p.c) / 2.0, i.centred, i.centred_error}}};
        };
        const std::array<About, 3> l1 = levels(p1, i1), l2 = levels(p2, i2);
        Piece best{0.0, std::numeric_limits<Wide>::infinity()};
        for (const About& e1 : l1)
            for (const About& e2 : l2) {
                const Wide level = (e1.level - e2.level) * (v - u);
                const Wide t1 = (1.0 - p1.c) * e1.integral, t2 = (1.0 - p2.c) * e2.integral;
                // Each integral's own error, and a few units of the terms for
                // the products and sums that form the piece.
                const Wide bound = (1.0 - p1.c) * e1.error + (1.0 - p2.c) * e2.error +
                                   8.0 * UNIT * (std::fabs(level) + std::fabs(t1) + std::fabs(t2));
                if (bound < best.bound) best = {level + t1 - t2, bound};
            }
        return best;
    }

    // The sign of P2 - P1 as the sign of ln((1 - P1)/(1 - P2)), in double:
    // h(t) = ln(1 - c1) - softplus(x1) - ln(1 - c2) + softplus(x2), and its
    // derivative -alpha1 sigma1 + alpha2 sigma2.  Only where the curves cross
    // is taken from it, and an error there moves the unsigned area to second
    // order only.
    struct Gap {
        double value, slope;
    };

    static double softplus_double(double x) {
        return x > 0 ? x + std::log1p(std::exp(-x)) : std::log1p(std::exp(x));
    }
    static double logistic_double(double x) {
        if (x >= 0) return 1.0 / (1.0 + std::exp(-x));
        const double e = std::exp(x);
        return e / (1.0 + e);
    }

    static Gap gap(const WideCurve& p1, const WideCurve& p2, double t) {
        const double a1 = static_cast<double>(p1.alpha), a2 = static_cast<double>(p2.alpha);
        const double x1 = a1 * (t - static_cast<double>(p1.b));
        const double x2 = a2 * (t - static_cast<double>(p2.b));
        const double level =
            std::log1p(-static_cast<double>(p1.c)) - std::log1p(-static_cast<double>(p2.c));
        return {level - softplus_double(x1) + softplus_double(x2),
                -a1 * logistic_double(x1) + a2 * logistic_double(x2)};
    }

    // The crossing inside (p, q) where the gap changes sign (at most one, the
    // gap being monotone there): Newton's steps kept inside the bracket, else
    // halving it.
    static double crossing_between(const WideCurve& p1, const WideCurve& p2, double p, double q,
                                   double gap_p) {
        double lo = p, hi = q;
        const bool rising = gap_p < 0.0;
        double t = 0.5 * (lo + hi);
        for (int k = 0; k < 200; ++k) {
            const Gap g = gap(p1, p2, t);
            if (g.value == 0.0) return t;
            if ((g.value < 0.0) == rising)
                lo = t;
            else
                hi = t;
            const double newton = t - g.value / g.slope;
            const double next = newton > lo && newton < hi ? newton : 0.5 * (lo + hi);
            if (next == t || hi - lo <= 4.0 * std::numeric_limits<double>::epsilon() *
                                            std::max(std::fabs(lo), std::fabs(hi)))
                return next;
            t = next;
        }
        return t;
    }

    // The points inside (lo, hi) where the curves cross, in order.  With one
    // lower asymptote the logistic parts cross where their exponents agree,
    // t = b1 + a2 (b1 - b2) / (a1 - a2), unless the slopes are equal.  With two,
    // write u = e^(-alpha1 (t - b1)), r = a2 / a1: the curves cross where
    // (1 - c1) - (1 - c2) k u^(r-1) + (c2 - c1) k u^r = 0 (k > 0), a sum of three
    // exponentials in ln u with one turning point, at
    // u* = (1 - c2) (a2 - a1) / ((c2 - c1) a2): so at most one crossing lies on
    // either side of it, found where the gap changes sign.
    static int crossings(const WideCurve& p1, const WideCurve& p2, Wide lo, Wide hi, Wide out[2]) {
        int n = 0;
        if (p1.c == p2.c) {
            if (p1.alpha == p2.alpha) return 0;
            const Wide t = p1.b + p2.alpha * (p1.b - p2.b) / (p1.alpha - p2.alpha);
            if (lo < t && t < hi) out[n++] = t;
            return n;
        }
        Wide ends[3] = {lo, hi, hi};
        int segments = 1;
        if (p1.alpha != p2.alpha && p1.alpha != 0.0) {
            const Wide turn = (1.0 - p2.c) * (p2.alpha - p1.alpha) / ((p2.c - p1.c) * p2.alpha);
            if (turn > 0.0) {
                const Wide t = p1.b - std::log(turn) / p1.alpha;
                if (lo < t && t < hi) ends[1] = t, segments = 2;
            }
        }
        for (int s = 0; s < segments; ++s) {
            const double p = static_cast<double>(ends[s]), q = static_cast<double>(ends[s + 1]);
            const double gp = gap(p1, p2, p).value, gq = gap(p1, p2, q).value;
            if (!(gp < 0.0 && gq > 0.0) && !(gp > 0.0 && gq < 0.0)) continue;
            const Wide t = crossing_between(p1, p2, p, q, gp);
            if (lo < t && t < hi && (n == 0 || t > out[n - 1])) out[n++] = t;
        }
        return n;
    }

    // The signed and unsigned areas over [lo, hi] and the bound on their
    // rounding error.
    struct Sums {
        Wide signed_area = 0, unsigned_area = 0, bound = 0;
    };
    static Sums sums(const Curve& r, const Curve& f, float D_single, float lo_single,
                     float hi_single) {
        const Wide D = D_single;
        const WideCurve p1{D * r.a, r.b, r.c}, p2{D * f.a, f.b, f.c};
        const Wide lo = lo_single, hi = hi_single;
        Wide cross[2];
        const int n = crossings(p1, p2, lo, hi, cross);
        Wide ends[4] = {lo};
        for (int k = 0; k < n; ++k) ends[k + 1] = cross[k];
        ends[n + 1] = hi;
        Sums out;
        for (int k = 0; k <= n; ++k) {
            const Piece p = piece(p1, p2, ends[k], ends[k + 1]);
            out.signed_area += p.value;
            out.unsigned_area += std::fabs(p.value);
            out.bound += p.bound;
        }
        return out;
    }
};

// Curves so close that every closed form cancels (such as two items whose
// equated parameters differ in the last place) are integrated instead:
// their difference, formed point by point without cancelling, by
// Gauss-Legendre rules of 24 and 48 points on pieces cut at each curve's
// b and at b +- 2^j / (D a), so that each piece sees its curves' steps at
// its own scale.  The two rules' disagreement and the points' own rounding
// bound the error.
using Long = long double;
using LongAreas = Areas<Long>;

struct Rule {
    std::vector<Long> node, weight;
};

// The n-point Gauss-Legendre rule on [-1, 1], by Newton's steps on the
// Legendre polynomial from Tricomi's first guesses.
Rule legendre(int n) {
    Rule rule;
    rule.node.resize(static_cast<std::size_t>(n));
    rule.weight.resize(static_cast<std::size_t>(n));
    const Long pi = 3.141592653589793238462643383279502884L;
    for (int i = 0; i < (n + 1) / 2; ++i) {
        Long x = std::cos(pi * (i + 0.75L) / (n + 0.5L)), derivative = 0;
        for (int step = 0; step < 100; ++step) {
            Long p0 = 1, p1 = x;
            for (int k = 2; k <= n; ++k) {
                const Long p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            derivative = n * (x * p1 - p0) / (x * x - 1);
            const Long next = x - p1 / derivative;
            if (next == x) break;
            x = next;
        }
        const Long w = 2 / ((1 - x * x) * derivative * derivative);
        rule.node[static_cast<std::size_t>(i)] = -x;
        rule.node[static_cast<std::size_t>(n - 1 - i)] = x;
        rule.weight[static_cast<std::size_t>(i)] = rule.weight[static_cast<std::size_t>(n - 1 - i)] = w;
    }
    return rule;
}

// ln cosh y, for any y.
Long log_cosh(Long y) {
    y = std::fabs(y);
    return y + std::log1p(std::exp(-2 * y)) - std::log(Long{2});
}

// P1(t) - P2(t) = (1 - c1) (s1 - s2) + (c1 - c2) (1 - s2), with
// s1 - s2 = sinh(d/2) / (2 cosh(x1/2) cosh(x2/2)) and d = x1 - x2 formed from
// the parameters' differences, and a bound on its rounding error.
struct Point {
    Long value, error;
};
Point difference(const LongAreas::WideCurve& p1, const LongAreas::WideCurve& p2, Long t) {
    const Long x1 = p1.alpha * (t - p1.b), x2 = p2.alpha * (t - p2.b);
    const Long slopes = (p1.alpha - p2.alpha) * (t - p1.b), centres = p2.alpha * (p2.b - p1.b);
    const Long d = slopes + centres;
    Long gap = 0;
    if (d != 0) {
        const Long size = std::exp(std::log(std::fabs(std::sinh(d / 2))) - std::log(Long{2}) -
                                   log_cosh(x1 / 2) - log_cosh(x2 / 2));
        gap = d > 0 ? size : -size;
    }
    const Long complement = x2 > 0 ? std::exp(-x2) / (1 + std::exp(-x2)) : 1 / (1 + std::exp(x2));
    const Long value = (1 - p1.c) * gap + (p1.c - p2.c) * complement;
    // d carries the rounding of its terms, the logarithms that of x1 and x2.
    const Long relative = LongAreas::UNIT * (16 + std::fabs(x1) + std::fabs(x2) +
                                             (std::fabs(slopes) + std::fabs(centres)) /
                                                 std::max(std::fabs(d), std::numeric_limits<Long>::min()));
    const Long error = (1 - p1.c) * std::fabs(gap) * relative +
                       LongAreas::UNIT * 8 * (std::fabs(value) + std::fabs(p1.c - p2.c) * complement);
    return {value, error};
}

LongAreas::Sums integrated(const Curve& r, const Curve& f, float D_single, float lo_single,
                           float hi_single) {
    static const Rule coarse = legendre(24), fine = legendre(48);
    const Long D = D_single;
    const LongAreas::WideCurve p1{D * r.a, r.b, r.c}, p2{D * f.a, f.b, f.c};
    const Long lo = lo_single, hi = hi_single;
    std::vector<Long> cuts = {lo, hi};
    Long cross[2];
    const int n = LongAreas::crossings(p1, p2, lo, hi, cross);
    for (int k = 0; k < n; ++k) cuts.push_back(cross[k]);
    for (const LongAreas::WideCurve& p : {p1, p2}) {
        if (p.alpha == 0) continue;
        const Long scale = 1 / std::fabs(p.alpha);
        if (lo < p.b && p.b < hi) cuts.push_back(p.b);
        for (int j = -2; j <= 40; ++j)
            for (const Long t : {p.b - std::ldexp(scale, j), p.b + std::ldexp(scale, j)})
                if (lo < t && t < hi) cuts.push_back(t);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    LongAreas::Sums out;
    // The crossings cut the interval into parts of one sign; each part's
    // integral is the sum of its pieces'.
    Long part = 0, part_error = 0;
    std::size_t crossing = 0;
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        const Long a = cuts[k], b = cuts[k + 1], mid = (a + b) / 2, half = (b - a) / 2;
        Long rough = 0, exact = 0, rounding = 0;
        for (std::size_t i = 0; i < coarse.node.size(); ++i)
            rough += coarse.weight[i] * difference(p1, p2, mid + half * coarse.node[i]).value;
        for (std::size_t i = 0; i < fine.node.size(); ++i) {
            const Point q = difference(p1, p2, mid + half * fine.node[i]);
            exact += fine.weight[i] * q.value;
            rounding += fine.weight[i] * q.error;
        }
        part += exact * half;
        part_error += (std::fabs(exact - rough) + rounding) * half;
        const bool ends_part = crossing < static_cast<std::size_t>(n) ? b == cross[crossing] : k + 2 == cuts.size();
        if (ends_part) {
            out.signed_area += part;
            out.unsigned_area += std::fabs(part);
            out.bound += part_error;
            part = part_error = 0;
            if (crossing < static_cast<std::size_t>(n)) ++crossing;
        }
    }
    return out;
}

}  // namespace

IntervalAreaValues interval_area_values(const RunSettings& run, const ItemParameters& g1,
                                        const ItemParameters& g2) {
    const ItemCurves curves = item_curves(run, g1, g2);
    const Curve& r = curves.reference;
    const Curve& f = curves.focal;
    IntervalAreaValues out;
    if (r.a == f.a && r.b == f.b && r.c == f.c) return out;  // one curve: both areas 0
    const float lo = std::min(run.theta_low, run.theta_high), hi = std::max(run.theta_low, run.theta_high);
    double signed_area, unsigned_area;
    bool within;
    const Areas<double>::Sums quick = Areas<double>::sums(r, f, run.D, lo, hi);
    if (quick.bound <= BOUND_SHARE * quick.unsigned_area) {
        signed_area = quick.signed_area;
        unsigned_area = quick.unsigned_area;
        within = true;
    } else {
        const Areas<long double>::Sums wide = Areas<long double>::sums(r, f, run.D, lo, hi);
        signed_area = static_cast<double>(wide.signed_area);
        unsigned_area = static_cast<double>(wide.unsigned_area);
        within = wide.bound <= static_cast<long double>(BOUND_SHARE) * wide.unsigned_area;
        if (!within) {
            const LongAreas::Sums sum = integrated(r, f, run.D, lo, hi);
            if (sum.bound <= static_cast<Long>(BOUND_SHARE) * sum.unsigned_area) {
                signed_area = static_cast<double>(sum.signed_area);
                unsigned_area = static_cast<double>(sum.unsigned_area);
                within = true;
            }
        }
    }
    if (run.theta_low > run.theta_high) signed_area = -signed_area;
    out.signed_area = signed_area;
    out.unsigned_area = unsigned_area;
    out.within = within;
    return out;
}

ClosedAreas interval_areas(const RunSettings& run, const ItemParameters& g1,
                           const ItemParameters& g2) {
    const IntervalAreaValues values = interval_area_values(run, g1, g2);
    ClosedAreas out;
    out.closed_signed_area = to_single(values.signed_area);
    out.closed_unsigned_area = to_single(values.unsigned_area);
    if (std::isnan(out.closed_signed_area)) out.csa = Status::NotANumber;
    if (std::isnan(out.closed_unsigned_area)) out.cua = Status::NotANumber;
    if (out.csa == Status::Computed && out.cua == Status::Computed && !values.within)
        out.csa = out.cua = Status::BeyondPrecision;
    return out;
}

}  // namespace torvex

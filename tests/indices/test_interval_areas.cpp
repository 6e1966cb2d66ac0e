// The batch runs' closed-interval areas against an independent integration
// in long double: adaptive Gauss-Kronrod quadrature of the difference of the
// two curves, point by point, over a table of extreme parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "indices/interval_areas.hpp"
#include "indices/item_curves.hpp"

namespace torvex {
namespace {

using Wide = long double;

// ln cosh y for any y.
Wide log_cosh(Wide y) {
    y = std::fabs(y);
    return y + std::log1p(std::exp(-2.0L * y)) - std::log(2.0L);
}
// ln |sinh y| for y != 0.
Wide log_sinh(Wide y) {
    y = std::fabs(y);
    if (y < 1.0L) return std::log(std::sinh(y));
    return y + std::log1p(-std::exp(-2.0L * y)) - std::log(2.0L);
}
Wide complement(Wide x) {  // 1 - logistic(x)
    return x <= 0 ? 1.0L / (1.0L + std::exp(x)) : std::exp(-x) / (1.0L + std::exp(-x));
}

Wide logistic(Wide x) { return complement(-x); }

// P1(t) - P2(t) without cancelling the two heights:
// (1 - c1)(s1 - s2) + (c1 - c2)(1 - s2).  Where both exponents are moderate,
// s1 - s2 = sinh((x1 - x2)/2) / (2 cosh(x1/2) cosh(x2/2)) with x1 - x2
// formed from the differences of the parameters; elsewhere the two
// logistics (or their complements, both exponents positive) are
// subtracted, each held to its own digits.
struct Difference {
    Wide a1, b1, c1, a2, b2, c2;  // a: D times the discrimination
    Wide operator()(Wide t) const {
        const Wide x1 = a1 * (t - b1), x2 = a2 * (t - b2);
        Wide logistic_gap = 0.0L;
        const Wide slopes = (a1 - a2) * (t - b1), centres = a2 * (b2 - b1);
        if (std::fabs(x1) < 1000 && std::fabs(x2) < 1000 && std::fabs(slopes) < 1000 &&
            std::fabs(centres) < 1000) {
            const Wide d = slopes + centres;
            if (d != 0.0L) {
                const Wide size = std::exp(log_sinh(d / 2) - std::log(2.0L) -
                                           log_cosh(x1 / 2) - log_cosh(x2 / 2));
                logistic_gap = d > 0 ? size : -size;
            }
        } else if (x1 >= 0 && x2 >= 0) {
            logistic_gap = complement(x2) - complement(x1);
        } else {
            logistic_gap = logistic(x1) - logistic(x2);
        }
        return (1.0L - c1) * logistic_gap + (c1 - c2) * complement(x2);
    }
};

// Gauss-Kronrod 7-15 nodes and weights on [-1, 1].
constexpr Wide XGK[8] = {0.991455371120812639206854697526329L, 0.949107912342758524526189684047851L,
                         0.864864423359769072789712788640926L, 0.741531185599394439863864773280788L,
                         0.586087235467691130294144845693013L, 0.405845151377397166906606412076961L,
                         0.207784955007898467600689403773245L, 0.0L};
constexpr Wide WGK[8] = {0.022935322010529224963732008058970L, 0.063092092629978553290700663189204L,
                         0.104790010322250183839876322541518L, 0.140653259715525918745189590510238L,
                         0.169004726639267902826583426598550L, 0.190350578064785409913256402421014L,
                         0.204432940075298892414161999234649L, 0.209482141084727828012999174891714L};
constexpr Wide WG[4] = {0.129484966168869693270611432679082L, 0.279705391489276667901467771423780L,
                        0.381830050505118944950369775488975L, 0.417959183673469387755102040816327L};

struct Sums {
    Wide signed_area = 0.0L, unsigned_area = 0.0L;
};

// One piece of the integration: the 15-point Kronrod sums of g and |g| and
// their difference from the 7-point Gauss sums.
struct Piece {
    Wide a, b, value, size, error;
    bool operator<(const Piece& other) const { return error < other.error; }
};

Piece rule(const Difference& g, Wide a, Wide b) {
    const Wide mid = (a + b) / 2, half = (b - a) / 2;
    Wide kronrod = 0, gauss = 0, kronrod_abs = 0, gauss_abs = 0;
    for (int k = 0; k < 8; ++k) {
        const int points = k == 7 ? 1 : 2;
        for (int s = 0; s < points; ++s) {
            const Wide v = g(mid + (s == 0 ? -1 : 1) * half * XGK[k]);
            kronrod += WGK[k] * v;
            kronrod_abs += WGK[k] * std::fabs(v);
            if (k % 2 == 1) {
                gauss += WG[k / 2] * v;
                gauss_abs += WG[k / 2] * std::fabs(v);
            }
        }
    }
    const Wide error =
        std::max(std::fabs(kronrod - gauss), std::fabs(kronrod_abs - gauss_abs)) * half;
    return {a, b, kronrod * half, kronrod_abs * half, error};
}

// The areas over [lo, hi], the interval cut at each curve's centre b and at
// b +- 2^j / a, so that every piece sees its curves' steps at its own
// scale; then the piece of largest error halved until the errors add up to
// 1e-12 of the unsigned area (or to the rounding of the heights).
Sums reference_areas(const Difference& g, Wide lo, Wide hi) {
    std::vector<Wide> cuts = {lo, hi};
    for (const auto& [a, b] : {std::pair{g.a1, g.b1}, std::pair{g.a2, g.b2}}) {
        for (int j = -3; j <= 45; ++j) {
            for (const Wide t : {b, b - std::ldexp(1.0L, j) / a, b + std::ldexp(1.0L, j) / a})
                if (lo < t && t < hi) cuts.push_back(t);
        }
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    // Where g changes sign between 16 points of a piece, the crossing is
    // found by halving and cut too, so that |g| has no kink inside a piece.
    const std::size_t pieces = cuts.size() - 1;
    for (std::size_t k = 0; k < pieces; ++k) {
        Wide before = cuts[k];
        for (int m = 1; m <= 16; ++m) {
            const Wide after = m == 16 ? cuts[k + 1] : cuts[k] + (cuts[k + 1] - cuts[k]) * m / 16;
            if ((g(before) < 0) != (g(after) < 0) && g(before) != 0 && g(after) != 0) {
                Wide p = before, q = after;
                for (int halving = 0; halving < 200; ++halving) {
                    const Wide mid = (p + q) / 2;
                    if (mid == p || mid == q) break;
                    ((g(mid) < 0) == (g(p) < 0) ? p : q) = mid;
                }
                cuts.push_back(p);
            }
            before = after;
        }
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::vector<Piece> heap;
    Wide error = 0, size = 0;
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        heap.push_back(rule(g, cuts[k], cuts[k + 1]));
        error += heap.back().error;
        size += heap.back().size;
    }
    std::make_heap(heap.begin(), heap.end());
    for (int split = 0; split < 20000 && error > 1e-12L * size; ++split) {
        std::pop_heap(heap.begin(), heap.end());
        const Piece worst = heap.back();
        heap.pop_back();
        if (worst.error <= 1e-18L * worst.size) break;  // at the heights' rounding
        const Wide mid = (worst.a + worst.b) / 2;
        error -= worst.error;
        size -= worst.size;
        for (const Piece& p : {rule(g, worst.a, mid), rule(g, mid, worst.b)}) {
            heap.push_back(p);
            std::push_heap(heap.begin(), heap.end());
            error += p.error;
            size += p.size;
        }
    }
    Sums out;
    for (const Piece& p : heap) {
        out.signed_area += p.value;
        out.unsigned_area += p.size;
    }
    return out;
}

ItemParameters item(float a, float b, float c) {
    ItemParameters p;
    p[Parameter::A] = a;
    p[Parameter::B] = b;
    p[Parameter::C] = c;
    return p;
}

// Half a unit in the last place of the float nearest x: the float
// rounding every stored area carries.
double half_ulp(double x) {
    const float f = static_cast<float>(x);
    return std::fabs(static_cast<double>(std::nextafter(f, f < 0 ? -INFINITY : INFINITY)) - f) / 2;
}

struct Case {
    ModelKind model;
    float a1, b1, c1, a2, b2, c2;
    float A = 1.0f, K = 0.0f, theta_low = -4.0f, theta_high = 4.0f;
};

// The kernel's areas against the integration: within the float's rounding
// plus 1e-9 (of CUA for both: CSA is a sum of parts of both signs), or a
// status that says they were not computed.  Returns whether computed.
bool check(const Case& c, std::string* failure) {
    const RunSettings run{.model = c.model, .has_matrices = false, .D = 1.7f,
                          .equating = {c.A, c.K}, .theta_low = c.theta_low, .theta_high = c.theta_high};
    const ItemParameters g1 = item(c.a1, c.b1, c.c1), g2 = item(c.a2, c.b2, c.c2);
    const ClosedAreas k = interval_areas(run, g1, g2);
    // The curves as the method takes them (the focal group's equated and
    // rounded parameters).
    const ItemCurves curves = item_curves(run, g1, g2);
    const Wide D = run.D;
    const Difference g{D * curves.reference.a, curves.reference.b, curves.reference.c,
                       D * curves.focal.a,     curves.focal.b,     curves.focal.c};
    const Wide lo = std::min(c.theta_low, c.theta_high), hi = std::max(c.theta_low, c.theta_high);
    const Sums ref = reference_areas(g, lo, hi);
    const double csa = static_cast<double>(c.theta_low <= c.theta_high ? ref.signed_area : -ref.signed_area);
    const double cua = static_cast<double>(ref.unsigned_area);
    char text[400];
    std::snprintf(
        text, sizeof text,
        "a1 %g b1 %g c1 %g a2 %g b2 %g c2 %g: CSA %.9g (%s) vs %.12g, CUA %.9g (%s) vs %.12g", c.a1,
        c.b1, c.c1, c.a2, c.b2, c.c2, k.closed_signed_area, status_name(k.csa), csa,
        k.closed_unsigned_area, status_name(k.cua), cua);
    if (k.csa != k.cua) {
        *failure = std::string("statuses differ: ") + text;
        return false;
    }
    if (k.csa != Status::Computed) {
        // Only curves that agree to about eight digits over the interval may
        // go uncomputed.
        if (cua > 1e-6 * (hi - lo)) *failure = std::string("not computed: ") + text;
        if (std::getenv("TORVEX_SHOW_UNCOMPUTED")) std::printf("%s\n", text);
        return false;
    }
    const double allowed = 1e-9 * cua;
    if (!(std::fabs(k.closed_unsigned_area - cua) <= half_ulp(cua) + allowed) ||
        !(std::fabs(k.closed_signed_area - csa) <= half_ulp(csa) + allowed))
        *failure = text;
    return true;
}

// The reproductions with their true values, and the table of
// extreme parameters: a from 1e-8 to 1e8, |b| to 1e9, c in [0, 0.5], in
// both groups, every pair of a sample of the combinations.
TEST(IntervalAreas, ExactAtExtremeParametersAgainstIntegration) {
    const Case examples[] = {
        {ModelKind::TwoParameter, 1, 1e8f, 0, 1, -1e8f, 0},
        {ModelKind::ThreeParameterFixedC, 1, 1e9f, 0.2f, 1, -1e9f, 0.2f},
        {ModelKind::TwoParameter, 1e-8f, 0.3f, 0, 1.1f, 0.4f, 0},
        {ModelKind::ThreeParameterFreeC, 1e-8f, 0.3f, 0.2f, 1.1f, 0.4f, 0.25f},
        {ModelKind::TwoParameter, 1e-6f, 0.3f, 0, 1.1f, 0.4f, 0},
        // Equated focal parameters, and a reversed interval.
        {ModelKind::ThreeParameterFreeC, 1.2f, 0.3f, 0.2f, 0.9f, -0.5f, 0.1f, 1.1f, -0.2f},
        {ModelKind::TwoParameter, 1.2f, 0.3f, 0, 0.9f, -0.5f, 0, 1.0f, 0.0f, 3.0f, -2.0f},
    };
    std::string failure;
    for (const Case& c : examples) {
        EXPECT_TRUE(check(c, &failure)) << failure;
        EXPECT_EQ(failure, "");
        failure.clear();
    }
    // The true values, for the first two.
    const RunSettings two{.model = ModelKind::TwoParameter, .has_matrices = false, .D = 1.7f,
                          .equating = {1, 0}, .theta_low = -4, .theta_high = 4};
    EXPECT_EQ(interval_areas(two, item(1, 1e8f, 0), item(1, -1e8f, 0)).closed_signed_area, -8.0f);
    EXPECT_EQ(interval_areas(two, item(1, 1e8f, 0), item(1, -1e8f, 0)).closed_unsigned_area, 8.0f);

    const float as[] = {1e-8f, 1e-6f, 1e-3f, 0.7f, 1.0f, 30.0f, 1e8f};
    const float bs[] = {-1e9f, -1e8f, -3.7f, -0.4f, 0.0f, 1.3f, 4.0f, 1e8f, 1e9f};
    const float cs[] = {0.0f, 0.2f, 0.5f};
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pick_a(0, 6), pick_b(0, 8), pick_c(0, 2);
    int computed = 0, cases = 0, wrong = 0;
    for (int n = 0; n < 600; ++n) {
        Case c{ModelKind::ThreeParameterFreeC, as[pick_a(random)], bs[pick_b(random)],
               cs[pick_c(random)], as[pick_a(random)], bs[pick_b(random)], cs[pick_c(random)]};
        // Every other case with a common lower asymptote (one crossing at most).
        if (n % 2 == 0) c.c2 = c.c1;
        ++cases;
        computed += check(c, &failure) ? 1 : 0;
        if (!failure.empty() && ++wrong <= 10) ADD_FAILURE() << failure;
        failure.clear();
    }
    // Curves a few units in the last place apart in one parameter (as two
    // groups' equated parameters come out of linking), whose closed forms
    // cancel to their last digits; and b = 0 against b = 1e-30.
    std::uniform_int_distribution<int> pick_which(0, 2), pick_units(1, 3);
    for (int n = 0; n < 150; ++n) {
        Case c{n % 2 == 0 ? ModelKind::TwoParameter : ModelKind::ThreeParameterFreeC,
               as[pick_a(random)], bs[pick_b(random)], n % 2 == 0 ? 0.0f : cs[pick_c(random)],
               0, 0, 0};
        c.a2 = c.a1, c.b2 = c.b1, c.c2 = c.c1;
        float& moved = *std::array<float*, 3>{&c.a2, &c.b2, &c.c2}[static_cast<std::size_t>(
            c.model == ModelKind::TwoParameter ? pick_which(random) % 2 : pick_which(random))];
        for (int u = pick_units(random); u > 0; --u) moved = std::nextafter(moved, INFINITY);
        ++cases;
        computed += check(c, &failure) ? 1 : 0;
        if (!failure.empty() && ++wrong <= 10) ADD_FAILURE() << failure;
        failure.clear();
    }
    {
        ++cases;
        computed += check({ModelKind::TwoParameter, 1, 0, 0, 1, 1e-30f, 0}, &failure) ? 1 : 0;
        EXPECT_EQ(failure, "");
    }
    EXPECT_EQ(wrong, 0);
    std::printf("computed %d of %d cases\n", computed, cases);
}

}  // namespace
}  // namespace torvex

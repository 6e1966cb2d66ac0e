// Adaptive Gauss-Kronrod quadrature of a smooth function over a closed
// interval, giving the integrals of the function and of its magnitude
// together: the signed and unsigned areas between two curves come from one
// set of evaluations.
//
// A Kronrod rule (15, 21 or 31 points) and its embedded Gauss rule (7, 10
// or 15 points) are applied to each panel; the panel whose estimated error
// is largest is halved until the summed error estimate is within
// `relative` of the integral of |f| (or within `absolute`), or
// `most_panels` panels are in use.  A panel's error
// estimate is |K - G| for f and for |f|, whichever is larger: the plain
// difference, with no scaling, so that the estimate bounds the Gauss rule's
// error and the Kronrod result is far better still.  Where |f| has a kink
// (a crossing the caller did not find) the panels about it are halved until
// the estimate holds there too.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace torvex {

struct KronrodIntegral {
    double value = 0.0;      // the integral of f
    double magnitude = 0.0;  // the integral of |f|
    double error = 0.0;      // the summed error estimate of both
    int panels = 0;
    bool converged = false;
};

// The most panels a call keeps.
inline constexpr int KRONROD_MOST_PANELS = 400;

// A Kronrod rule of 2 H + 1 points on [-1, 1] with its embedded Gauss rule
// of H points: the positive nodes x_0 > ... > x_{H-1} and x_H = 0, their
// Kronrod weights, and the Gauss weights at the nodes of odd index
// 1, 3, ... and at 0 (0 when H is even: 0 is no Gauss node then).  The
// constants of the 21- and 31-point rules were computed in 60-digit
// arithmetic (the Gauss nodes as the roots of the Legendre polynomial, the
// others as the roots of its Stieltjes polynomial, the weights by
// exactness to degree 3 H + 1).
template <std::size_t H>
struct KronrodRule {
    static constexpr std::size_t half_points = H;
    static constexpr std::size_t points = 2 * H + 1;
    std::array<double, H + 1> nodes, weights;
    std::array<double, H / 2> gauss;
    double gauss_centre;
};

// 15 points, Gauss 7.
inline constexpr KronrodRule<7> KRONROD_15{
    {0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
     0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
     0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
     0.207784955007898467600689403773245, 0.000000000000000000000000000000000},
    {0.022935322010529224963732008058970, 0.063092092629978553290700663189204,
     0.104790010322250183839876322541518, 0.140653259715525918745189590510238,
     0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
     0.204432940075298892414161999234649, 0.209482141084727828012999174891714},
    {0.129484966168869693270611432679082, 0.279705391489276667901467771423780,
     0.381830050505118944950369775488975},
    0.417959183673469387755102040816327};

// 21 points, Gauss 10.
inline constexpr KronrodRule<10> KRONROD_21{
    {0.995657163025808080735527280689003, 0.973906528517171720077964012084452,
     0.930157491355708226001207180059508, 0.865063366688984510732096688423493,
     0.780817726586416897063717578345042, 0.679409568299024406234327365114874,
     0.562757134668604683339000099272694, 0.433395394129247190799265943165784,
     0.294392862701460198131126603103866, 0.14887433898163121088482600112972,
     0.0},
    {0.011694638867371874278064396062192, 0.0325581623079647274788189724593898,
     0.0547558965743519960313813002445802, 0.07503967481091995276704314091619,
     0.0931254545836976055350654650833663, 0.109387158802297641899210590325805,
     0.123491976262065851077958109831074, 0.134709217311473325928054001771707,
     0.142775938577060080797094273138717, 0.147739104901338491374841515972068,
     0.149445554002916905664936468389821},
    {0.0666713443086881375935688098933318, 0.149451349150580593145776339657697,
     0.219086362515982043995534934228163, 0.269266719309996355091226921569469,
     0.295524224714752870173892994651338},
    0.0};

// 31 points, Gauss 15.
inline constexpr KronrodRule<15> KRONROD_31{
    {0.998002298693397060285172840152271, 0.987992518020485428489565718586613,
     0.967739075679139134257347978784337, 0.937273392400705904307758947710209,
     0.897264532344081900882509656454496, 0.848206583410427216200648320774217,
     0.790418501442465932967649294817947, 0.724417731360170047416186054613938,
     0.650996741297416970533735895313275, 0.570972172608538847537226737253911,
     0.485081863640239680693655740232351, 0.394151347077563369897207370981045,
     0.299180007153168812166780024266389, 0.201194093997434522300628303394596,
     0.101142066918717499027074231447392, 0.0},
    {0.00537747987292334898779205143012765, 0.0150079473293161225383747630758073,
     0.0254608473267153201868740010196534, 0.03534636079137584622203794847836,
     0.0445897513247648766082272993732797, 0.0534815246909280872653431472394303,
     0.0620095678006706402851392309608029, 0.0698541213187282587095200770991475,
     0.076849680757720378894432777482659, 0.0830805028231330210382892472861038,
     0.0885644430562117706472754436937743, 0.0931265981708253212254868727473457,
     0.0966427269836236785051799076275893, 0.0991735987217919593323931734846031,
     0.10076984552387559504494666261757, 0.101330007014791549017374792767493},
    {0.0307532419961172683546283935772044, 0.0703660474881081247092674164506673,
     0.107159220467171935011869546685869, 0.139570677926154314447804794511028,
     0.166269205816993933553200860481209, 0.186161000015562211026800561866423,
     0.198431485327111576456118326443839},
    0.202578241925561272880620199967519};

// One panel's results for N integrands (no default values: a call's array
// of panels is filled only as far as it is used).
template <int N>
struct KronrodPanel {
    double lo, hi;
    std::array<double, N> value, magnitude, error;
};

// A panel's nodes in the order its sums take them: the centre, then
// centre - d_j and centre + d_j for d_j = half x_j, j = 0..H-1.
template <class Rule>
std::array<double, Rule::points> kronrod_points(const Rule& rule, double lo, double hi) {
    const double centre = 0.5 * (lo + hi), half = 0.5 * (hi - lo);
    std::array<double, Rule::points> t;
    t[0] = centre;
    for (std::size_t j = 0; j < Rule::half_points; ++j) {
        const double d = half * rule.nodes[j];
        t[2 * j + 1] = centre - d;
        t[2 * j + 2] = centre + d;
    }
    return t;
}

// The panel's sums from the N integrands at its nodes (kronrod_points).
template <int N, class Rule>
KronrodPanel<N> kronrod_sums(const Rule& rule,
                             const std::array<std::array<double, N>, Rule::points>& f, double lo,
                             double hi) {
    const double half = 0.5 * (hi - lo);
    const std::array<double, N>& f0 = f[0];
    std::array<double, N> k, k_abs, g, g_abs;
    for (int i = 0; i < N; ++i) {
        const std::size_t c = static_cast<std::size_t>(i);
        k[c] = rule.weights[Rule::half_points] * f0[c];
        k_abs[c] = rule.weights[Rule::half_points] * std::fabs(f0[c]);
        g[c] = rule.gauss_centre * f0[c];
        g_abs[c] = rule.gauss_centre * std::fabs(f0[c]);
    }
    for (std::size_t j = 0; j < Rule::half_points; ++j) {
        const std::array<double, N>& left = f[2 * j + 1];
        const std::array<double, N>& right = f[2 * j + 2];
        for (int i = 0; i < N; ++i) {
            const std::size_t c = static_cast<std::size_t>(i);
            const double sum = left[c] + right[c], sum_abs = std::fabs(left[c]) + std::fabs(right[c]);
            k[c] += rule.weights[j] * sum;
            k_abs[c] += rule.weights[j] * sum_abs;
            if (j % 2 == 1) {
                g[c] += rule.gauss[j / 2] * sum;
                g_abs[c] += rule.gauss[j / 2] * sum_abs;
            }
        }
    }
    KronrodPanel<N> p;
    p.lo = lo;
    p.hi = hi;
    for (int i = 0; i < N; ++i) {
        const std::size_t c = static_cast<std::size_t>(i);
        p.value[c] = k[c] * half;
        p.magnitude[c] = k_abs[c] * half;
        p.error[c] = std::max(std::fabs(k[c] - g[c]), std::fabs(k_abs[c] - g_abs[c])) * std::fabs(half);
    }
    return p;
}

// f returns the N integrands at a point, as a std::array<double, N>; the
// 15-point rule.
template <int N, class F>
KronrodPanel<N> kronrod_panel(F& f, double lo, double hi) {
    const auto t = kronrod_points(KRONROD_15, lo, hi);
    std::array<std::array<double, N>, KRONROD_15.points> values;
    for (std::size_t p = 0; p < t.size(); ++p) values[p] = f(t[p]);
    return kronrod_sums<N>(KRONROD_15, values, lo, hi);
}

// The integrals of N integrands and of their magnitudes together, from one
// set of evaluations: each within max(relative * its integral of |f|,
// absolute); the panel halved next is the one whose error is largest beside
// its integrand's allowance.
template <int N>
struct KronrodIntegrals {
    std::array<double, N> value{}, magnitude{}, error{};
    int panels = 0;
    bool converged = false;
};

// `panel(lo, hi)` gives a panel's KronrodPanel<N>.
template <int N, class Panel>
KronrodIntegrals<N> integrate_kronrod_panels(Panel&& panel, double lo, double hi, double relative,
                                             double absolute, int most_panels = KRONROD_MOST_PANELS) {
    std::array<KronrodPanel<N>, KRONROD_MOST_PANELS> panels;
    most_panels = std::clamp(most_panels, 1, KRONROD_MOST_PANELS);
    int count = 1;
    panels[0] = panel(lo, hi);
    KronrodIntegrals<N> out;
    for (;;) {
        std::array<double, N> magnitude{}, error{}, allowed;
        for (int p = 0; p < count; ++p)
            for (int i = 0; i < N; ++i) {
                magnitude[static_cast<std::size_t>(i)] += panels[static_cast<std::size_t>(p)].magnitude[static_cast<std::size_t>(i)];
                error[static_cast<std::size_t>(i)] += panels[static_cast<std::size_t>(p)].error[static_cast<std::size_t>(i)];
            }
        bool finite = true;
        out.converged = true;
        for (int i = 0; i < N; ++i) {
            const std::size_t c = static_cast<std::size_t>(i);
            allowed[c] = std::max(relative * magnitude[c], absolute);
            out.converged = out.converged && error[c] <= allowed[c];
            finite = finite && std::isfinite(error[c]);
        }
        if (out.converged || count == most_panels || !finite) break;
        int worst = 0;
        double worst_share = -1.0;
        for (int p = 0; p < count; ++p)
            for (int i = 0; i < N; ++i) {
                const std::size_t c = static_cast<std::size_t>(i);
                const double e = panels[static_cast<std::size_t>(p)].error[c];
                const double share = allowed[c] > 0.0 ? e / allowed[c] : e;
                if (share > worst_share) worst_share = share, worst = p;
            }
        const KronrodPanel<N> split = panels[static_cast<std::size_t>(worst)];
        const double middle = 0.5 * (split.lo + split.hi);
        if (!(split.lo < middle && middle < split.hi)) break;  // no room left to halve
        panels[static_cast<std::size_t>(worst)] = panel(split.lo, middle);
        panels[static_cast<std::size_t>(count++)] = panel(middle, split.hi);
    }
    std::sort(panels.begin(), panels.begin() + count,
              [](const KronrodPanel<N>& x, const KronrodPanel<N>& y) { return x.lo < y.lo; });
    for (int p = 0; p < count; ++p)
        for (int i = 0; i < N; ++i) {
            const std::size_t c = static_cast<std::size_t>(i);
            out.value[c] += panels[static_cast<std::size_t>(p)].value[c];
            out.magnitude[c] += panels[static_cast<std::size_t>(p)].magnitude[c];
            out.error[c] += panels[static_cast<std::size_t>(p)].error[c];
        }
    out.panels = count;
    return out;
}

// f returns the N integrands at a point, as a std::array<double, N>.
template <int N, class F>
KronrodIntegrals<N> integrate_kronrod_all(F&& f, double lo, double hi, double relative,
                                          double absolute, int most_panels = KRONROD_MOST_PANELS) {
    return integrate_kronrod_panels<N>([&f](double u, double v) { return kronrod_panel<N>(f, u, v); },
                                       lo, hi, relative, absolute, most_panels);
}

// The integrals of f and |f| over [lo, hi] (lo < hi) to within
// max(relative * integral of |f|, absolute).  The sums are taken over the
// panels in order of position, so the result depends only on the panels,
// never on the order they were halved in.
template <class F>
KronrodIntegral integrate_kronrod(F&& f, double lo, double hi, double relative, double absolute,
                                  int most_panels = KRONROD_MOST_PANELS) {
    const auto one = [&f](double t) { return std::array<double, 1>{f(t)}; };
    const KronrodIntegrals<1> r = integrate_kronrod_all<1>(one, lo, hi, relative, absolute, most_panels);
    KronrodIntegral out;
    out.value = r.value[0];
    out.magnitude = r.magnitude[0];
    out.error = r.error[0];
    out.panels = r.panels;
    out.converged = r.converged;
    return out;
}

// The integrals of N integrands and of their magnitudes by `rule`
// (KRONROD_15, _21 or _31), with f(t, values) giving the integrands at all
// of a panel's nodes at once (std::span<const double> t and
// std::span<std::array<double, N>> values, Rule::points each), so that it
// can share work between them.
template <int N, class Rule, class F>
KronrodIntegrals<N> integrate_kronrod_points_all(const Rule& rule, F&& f, double lo, double hi,
                                                 double relative, double absolute,
                                                 int most_panels = KRONROD_MOST_PANELS) {
    const auto panel = [&rule, &f](double u, double v) {
        const auto t = kronrod_points(rule, u, v);
        std::array<std::array<double, N>, Rule::points> values;
        f(std::span<const double>(t), std::span<std::array<double, N>>(values));
        return kronrod_sums<N>(rule, values, u, v);
    };
    return integrate_kronrod_panels<N>(panel, lo, hi, relative, absolute, most_panels);
}

// The same for one integrand, f(t, values) with std::span<double> values.
template <class Rule, class F>
KronrodIntegral integrate_kronrod_points(const Rule& rule, F&& f, double lo, double hi,
                                         double relative, double absolute,
                                         int most_panels = KRONROD_MOST_PANELS) {
    const auto one = [&f](std::span<const double> t, std::span<std::array<double, 1>> values) {
        std::array<double, Rule::points> y;
        f(t, std::span<double>(y));
        for (std::size_t p = 0; p < t.size(); ++p) values[p][0] = y[p];
    };
    const KronrodIntegrals<1> r =
        integrate_kronrod_points_all<1>(rule, one, lo, hi, relative, absolute, most_panels);
    KronrodIntegral out;
    out.value = r.value[0];
    out.magnitude = r.magnitude[0];
    out.error = r.error[0];
    out.panels = r.panels;
    out.converged = r.converged;
    return out;
}

}  // namespace torvex

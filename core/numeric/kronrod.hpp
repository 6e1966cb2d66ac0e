// Adaptive Gauss-Kronrod quadrature of a smooth function over a closed
// interval, giving the integrals of the function and of its magnitude
// together: the signed and unsigned areas between two curves come from one
// set of evaluations.
//
// The 15-point Kronrod rule and its embedded 7-point Gauss rule are applied
// to each panel; the panel whose estimated error is largest is halved until
// the summed error estimate is within `relative` of the integral of |f| (or
// within `absolute`), or `most_panels` panels are in use.  A panel's error
// estimate is |K15 - G7| for f and for |f|, whichever is larger: the plain
// difference, with no scaling, so that the estimate bounds the Gauss rule's
// error and the Kronrod result is far better still.  Where |f| has a kink
// (a crossing the caller did not find) the panels about it are halved until
// the estimate holds there too.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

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

namespace kronrod_rule {

// Nodes of the 15-point Kronrod rule on [-1, 1] (x_0 = 0 last), the
// Kronrod weights, and the weights of the 7-point Gauss rule at the nodes
// of odd index 1, 3, 5 and at 0.
inline constexpr std::array<double, 8> KRONROD_NODES{
    0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
    0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
    0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
    0.207784955007898467600689403773245, 0.000000000000000000000000000000000};
inline constexpr std::array<double, 8> KRONROD_WEIGHTS{
    0.022935322010529224963732008058970, 0.063092092629978553290700663189204,
    0.104790010322250183839876322541518, 0.140653259715525918745189590510238,
    0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
    0.204432940075298892414161999234649, 0.209482141084727828012999174891714};
inline constexpr std::array<double, 4> GAUSS_WEIGHTS{
    0.129484966168869693270611432679082, 0.279705391489276667901467771423780,
    0.381830050505118944950369775488975, 0.417959183673469387755102040816327};

}  // namespace kronrod_rule

// One panel's results for N integrands (no default values: a call's array
// of panels is filled only as far as it is used).
template <int N>
struct KronrodPanel {
    double lo, hi;
    std::array<double, N> value, magnitude, error;
};

// f returns the N integrands at a point, as a std::array<double, N>.
template <int N, class F>
KronrodPanel<N> kronrod_panel(F& f, double lo, double hi) {
    using namespace kronrod_rule;
    const double centre = 0.5 * (lo + hi), half = 0.5 * (hi - lo);
    const std::array<double, N> f0 = f(centre);
    std::array<double, N> k, k_abs, g, g_abs;
    for (int i = 0; i < N; ++i) {
        const std::size_t c = static_cast<std::size_t>(i);
        k[c] = KRONROD_WEIGHTS[7] * f0[c];
        k_abs[c] = KRONROD_WEIGHTS[7] * std::fabs(f0[c]);
        g[c] = GAUSS_WEIGHTS[3] * f0[c];
        g_abs[c] = GAUSS_WEIGHTS[3] * std::fabs(f0[c]);
    }
    for (int j = 0; j < 7; ++j) {
        const std::size_t at = static_cast<std::size_t>(j);
        const double d = half * KRONROD_NODES[at];
        const std::array<double, N> left = f(centre - d), right = f(centre + d);
        for (int i = 0; i < N; ++i) {
            const std::size_t c = static_cast<std::size_t>(i);
            const double sum = left[c] + right[c], sum_abs = std::fabs(left[c]) + std::fabs(right[c]);
            k[c] += KRONROD_WEIGHTS[at] * sum;
            k_abs[c] += KRONROD_WEIGHTS[at] * sum_abs;
            if (j % 2 == 1) {
                g[c] += GAUSS_WEIGHTS[at / 2] * sum;
                g_abs[c] += GAUSS_WEIGHTS[at / 2] * sum_abs;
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

template <int N, class F>
KronrodIntegrals<N> integrate_kronrod_all(F&& f, double lo, double hi, double relative,
                                          double absolute, int most_panels = KRONROD_MOST_PANELS) {
    std::array<KronrodPanel<N>, KRONROD_MOST_PANELS> panels;
    most_panels = std::clamp(most_panels, 1, KRONROD_MOST_PANELS);
    int count = 1;
    panels[0] = kronrod_panel<N>(f, lo, hi);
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
        panels[static_cast<std::size_t>(worst)] = kronrod_panel<N>(f, split.lo, middle);
        panels[static_cast<std::size_t>(count++)] = kronrod_panel<N>(f, middle, split.hi);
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

}  // namespace torvex

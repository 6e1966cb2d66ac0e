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

// One panel's results (no default values: a call's array of panels is
// filled only as far as it is used).
struct KronrodPanel {
    double lo, hi;
    double value, magnitude, error;
};

template <class F>
KronrodPanel kronrod_panel(F& f, double lo, double hi) {
    using namespace kronrod_rule;
    const double centre = 0.5 * (lo + hi), half = 0.5 * (hi - lo);
    const double f0 = f(centre);
    double k = KRONROD_WEIGHTS[7] * f0, k_abs = KRONROD_WEIGHTS[7] * std::fabs(f0);
    double g = GAUSS_WEIGHTS[3] * f0, g_abs = GAUSS_WEIGHTS[3] * std::fabs(f0);
    for (int j = 0; j < 7; ++j) {
        const double d = half * KRONROD_NODES[static_cast<std::size_t>(j)];
        const double left = f(centre - d), right = f(centre + d);
        const double sum = left + right, sum_abs = std::fabs(left) + std::fabs(right);
        k += KRONROD_WEIGHTS[static_cast<std::size_t>(j)] * sum;
        k_abs += KRONROD_WEIGHTS[static_cast<std::size_t>(j)] * sum_abs;
        if (j % 2 == 1) {
            g += GAUSS_WEIGHTS[static_cast<std::size_t>(j / 2)] * sum;
            g_abs += GAUSS_WEIGHTS[static_cast<std::size_t>(j / 2)] * sum_abs;
        }
    }
    KronrodPanel p{lo, hi, k * half, k_abs * half, 0.0};
    p.error = std::max(std::fabs(k - g), std::fabs(k_abs - g_abs)) * std::fabs(half);
    return p;
}

// The integrals of f and |f| over [lo, hi] (lo < hi) to within
// max(relative * integral of |f|, absolute).  The sums are taken over the
// panels in order of position, so the result depends only on the panels,
// never on the order they were halved in.
template <class F>
KronrodIntegral integrate_kronrod(F&& f, double lo, double hi, double relative, double absolute,
                                  int most_panels = KRONROD_MOST_PANELS) {
    std::array<KronrodPanel, KRONROD_MOST_PANELS> panels;
    most_panels = std::clamp(most_panels, 1, KRONROD_MOST_PANELS);
    int count = 1;
    panels[0] = kronrod_panel(f, lo, hi);
    KronrodIntegral out;
    for (;;) {
        double magnitude = 0.0, error = 0.0;
        int worst = 0;
        for (int i = 0; i < count; ++i) {
            magnitude += panels[static_cast<std::size_t>(i)].magnitude;
            error += panels[static_cast<std::size_t>(i)].error;
            if (panels[static_cast<std::size_t>(i)].error > panels[static_cast<std::size_t>(worst)].error)
                worst = i;
        }
        out.converged = error <= std::max(relative * magnitude, absolute);
        if (out.converged || count == most_panels || !std::isfinite(error)) break;
        const KronrodPanel split = panels[static_cast<std::size_t>(worst)];
        const double middle = 0.5 * (split.lo + split.hi);
        if (!(split.lo < middle && middle < split.hi)) break;  // no room left to halve
        panels[static_cast<std::size_t>(worst)] = kronrod_panel(f, split.lo, middle);
        panels[static_cast<std::size_t>(count++)] = kronrod_panel(f, middle, split.hi);
    }
    std::sort(panels.begin(), panels.begin() + count,
              [](const KronrodPanel& x, const KronrodPanel& y) { return x.lo < y.lo; });
    for (int i = 0; i < count; ++i) {
        out.value += panels[static_cast<std::size_t>(i)].value;
        out.magnitude += panels[static_cast<std::size_t>(i)].magnitude;
        out.error += panels[static_cast<std::size_t>(i)].error;
    }
    out.panels = count;
    return out;
}

}  // namespace torvex

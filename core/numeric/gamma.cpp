#include "numeric/gamma.hpp"

#include <cmath>

#include "numeric/single.hpp"
#include "numeric/checked.hpp"

namespace torvex {
namespace {

// Iteration limit of the series and of the continued fraction.
constexpr int MAX_ITERATIONS = 100;

// Relative tolerance of both evaluations, as the float 3.00000011E-07.
constexpr float RELATIVE_TOLERANCE = 3.0E-7f;

constexpr const char* NOT_CONVERGED = "A too large, ITMAX too small";

// Lanczos approximation of ln Gamma with six terms and shift 5.5.
constexpr double LANCZOS[6] = {76.18009173, -86.50532033, 24.01409822,
                               -1.231739516, 0.00120858003, -0.00000536382};
constexpr double LANCZOS_SCALE = 2.50662827465;

// e^(-x) x^a / Gamma(a), the factor shared by the series and the continued
// fraction, times `value`.  x may be anything a caller passes (a NaN
// statistic reaches here), so the logarithm and the exponential are the
// checked ones.
double scaled_by_prefactor(double value, float a, float x, float lngam, Trace* trace) {
    return value * checked_exp(-static_cast<double>(x) + a * checked_log(x, trace) - lngam,
                               trace);
}

}  // namespace

// Q(a, x), the regularised upper incomplete gamma function, for x >= 0 and
// a > 0.  Other arguments record a pause without a message and then go on.
float upper_incomplete_gamma(float a, float x, Trace* trace) {
    Trace::Frame frame(trace, "GAMMQ");
    if (x < 0.0f || a <= 0.0f) trace_pause(trace);
    if (x < static_cast<double>(a) + 1.0)
        return to_single(1.0 - incomplete_gamma_series(a, x, trace).value);
    return incomplete_gamma_fraction(a, x, trace).value;
}

// P(a, x) by its series, best below x = a + 1.
IncompleteGamma incomplete_gamma_series(float a, float x, Trace* trace) {
    Trace::Frame frame(trace, "GSER");
    const float lngam = log_gamma(a, trace);
    if (x <= 0.0f) {
        if (x < 0.0f) trace_pause(trace);
        return {0.0f, lngam};
    }
    float ap = a;
    float sum = to_single(1.0 / a);
    float term = sum;
    bool converged = false;
    for (int n = 1; n <= MAX_ITERATIONS; ++n) {
        ap = to_single(ap + 1.0);
        term = to_single(static_cast<double>(x) * term / ap);
        sum = to_single(static_cast<double>(sum) + term);
        if (std::fabs(term) < std::fabs(static_cast<double>(sum)) * RELATIVE_TOLERANCE) {
            converged = true;
            break;
        }
    }
    if (!converged) trace_pause(trace, NOT_CONVERGED);
    return {to_single(scaled_by_prefactor(sum, a, x, lngam, trace)), lngam};
}

// Q(a, x) by Legendre's continued fraction, best from x = a + 1 on.  The
// convergents r1/p1 come from a forward recurrence that is rescaled by
// f = 1/p1 in every iteration.
IncompleteGamma incomplete_gamma_fraction(float a, float x, Trace* trace) {
    Trace::Frame frame(trace, "GCF");
    const float lngam = log_gamma(a, trace);
    float g = 0.0f;
    float g_old = 0.0f;
    float p0 = 1.0f;
    float p1 = x;
    float r0 = 0.0f;
    float r1 = 1.0f;
    float f = 1.0f;
    bool converged = false;
    for (int n = 1; n <= MAX_ITERATIONS; ++n) {
        const float an = static_cast<float>(n);
        const float ana = to_single(static_cast<double>(an) - a);
        p0 = to_single((p1 + static_cast<double>(p0) * ana) * f);
        r0 = to_single((r1 + static_cast<double>(r0) * ana) * f);
        const float anf = to_single(static_cast<double>(an) * f);
        p1 = to_single(static_cast<double>(x) * p0 + static_cast<double>(anf) * p1);
        r1 = to_single(static_cast<double>(x) * r0 + static_cast<double>(anf) * r1);
        if (p1 != 0.0f) {
            f = to_single(1.0 / p1);
            g = to_single(static_cast<double>(r1) * f);
            if (std::fabs((static_cast<double>(g) - g_old) / g) < RELATIVE_TOLERANCE) {
                converged = true;
                break;
            }
            g_old = g;
        }
    }
    if (!converged) trace_pause(trace, NOT_CONVERGED);
    return {to_single(scaled_by_prefactor(g, a, x, lngam, trace)), lngam};
}

// ln Gamma(x) for x > 0, computed entirely in double precision.  An
// argument outside the domain (reachable only after upper_incomplete_gamma's pause on a <= 0)
// meets the checked logarithm.
float log_gamma(float x, Trace* trace) {
    Trace::Frame frame(trace, "GAMMLN");
    double y = static_cast<double>(x) - 1.0;
    double t = y + 5.5;
    t = (y + 0.5) * checked_log(t, trace) - t;
    double s = 1.0;
    for (double c : LANCZOS) {
        y = y + 1.0;
        s = s + c / y;
    }
    return to_single(t + checked_log(LANCZOS_SCALE * s, trace));
}

}  // namespace torvex

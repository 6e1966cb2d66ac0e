/*
 * Evaluates graded response items: category probabilities, expected scores and parameter
 * derivatives, each built from logistic curves at slope * (theta - b_k) with slope = D * a. A
 * curve and its complement are computed as a pair, so the small one keeps its digits in either
 * tail. The batch routine works through theta in runs and hands a run to the single-point routine
 * when its exponents are too large, so the two must keep giving the same sums up to rounding.
 * Nothing is stored between calls; results go into spans the caller sizes.
 */
#include "models/graded.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace torvex {
namespace {

// ln cosh y for any y, and ln sinh y for y > 0, without overflow.
double log_cosh(double y) {
    y = std::fabs(y);
    return y + std::log1p(std::exp(-2.0 * y)) - std::log(2.0);
}
// At y = 0 this is minus infinity, which the exp in graded_probabilities turns into probability 0
// for a category between two equal thresholds.
double log_sinh(double y) { return y + std::log1p(-std::exp(-2.0 * y)) - std::log(2.0); }

// The logistic curve at x and its complement, from one exponential.
struct Logistic {
    double p, q;  // 1 / (1 + e^-x), 1 - that
};
Logistic logistic(double x) {
    // The exponent is at most 0, so e stays in [0, 1] and cannot overflow; x = -2 gives e = 0.135,
    // p = 0.119, q = 0.881.
    const double e = std::exp(-std::fabs(x));
    const double small = e / (1.0 + e), large = 1.0 / (1.0 + e);
    return x >= 0.0 ? Logistic{large, small} : Logistic{small, large};
}

double threshold(const PolytomousItem& item, int k) { return item.b[static_cast<std::size_t>(k - 1)]; }

}  // namespace

void graded_probabilities(double D, const PolytomousItem& item, double theta, std::span<double> p) {
    const int m = item.steps;
    const double slope = D * item.a;
    p[0] = logistic(slope * (theta - threshold(item, 1))).q;
    p[static_cast<std::size_t>(m)] = logistic(slope * (theta - threshold(item, m))).p;
    for (int k = 1; k < m; ++k) {
        const double x = slope * (theta - threshold(item, k));
        const double y = slope * (theta - threshold(item, k + 1));
        const double d = slope * (threshold(item, k + 1) - threshold(item, k));
        // With x = 1, y = -1 and d = 2 this is sinh(1) / (2 cosh(0.5)^2) = 0.462, the same as
        // 0.731 - 0.269.
        p[static_cast<std::size_t>(k)] =
            std::exp(log_sinh(0.5 * d) - std::log(2.0) - log_cosh(0.5 * x) - log_cosh(0.5 * y));
    }
}

ExpectedScore graded_expected(double D, const PolytomousItem& item, double theta) {
    ExpectedScore e;
    const double slope = D * item.a;
    for (int k = 1; k <= item.steps; ++k) {
        const Logistic l = logistic(slope * (theta - threshold(item, k)));
        e.above_lowest += l.p;
        e.below_highest += l.q;
    }
    return e;
}

void graded_expected_points(double D, const PolytomousItem& item, std::span<const double> theta,
                            std::span<ExpectedScore> scores) {
    const double slope = D * item.a;
    const std::span<const double> b = item.thresholds();
    for (std::size_t start = 0; start < theta.size(); start += EXPONENT_RUN) {
        const std::size_t n = std::min(EXPONENT_RUN, theta.size() - start);
        const std::span<const double> t = theta.subspan(start, n);
        const auto [low, high] = std::minmax_element(t.begin(), t.end());
        const double centre = 0.5 * (*low + *high);
        bool safe = slope * (0.5 * (*high - *low)) <= SAFE_EXPONENT;
        std::array<double, MAX_STEPS> w;
        for (std::size_t k = 0; k < b.size(); ++k) {
            const double x = slope * (b[k] - centre);
            safe = safe && std::fabs(x) <= SAFE_EXPONENT;
            // This may overflow in an unsafe run, but w is then discarded unread.
            w[k] = std::exp(x);
        }
        if (!safe) {
            for (std::size_t i = 0; i < n; ++i) scores[start + i] = graded_expected(D, item, t[i]);
            continue;
        }
        // e^-x_k = u w_k; P*_k = 1 / (1 + e^-x_k) and 1 - P*_k = e^-x_k P*_k.
        std::array<double, EXPONENT_RUN> u, above{}, below{};
        for (std::size_t i = 0; i < n; ++i) u[i] = std::exp(-slope * (t[i] - centre));
        for (std::size_t k = 0; k < b.size(); ++k)
            for (std::size_t i = 0; i < n; ++i) {
                const double e = u[i] * w[k], p = 1.0 / (1.0 + e);
                // The complement is added as e * p because 1 - p would round to 0 once e drops
                // below about 1e-16.
                above[i] += p;
                below[i] += e * p;
            }
        for (std::size_t i = 0; i < n; ++i) scores[start + i] = {above[i], below[i]};
    }
}

void graded_gradient(double D, const PolytomousItem& item, double theta, std::span<double> gradient) {
    const double slope = D * item.a;
    double da = 0.0;
    for (int k = 1; k <= item.steps; ++k) {
        const double t = theta - threshold(item, k);
        const Logistic l = logistic(slope * t);
        const double s = l.p * l.q;
        da += t * s;
        // b_k moves only the curve P*_k, so its derivative is a single term, while a moves them
        // all and needs the sum da.
        gradient[static_cast<std::size_t>(k)] = -slope * s;
    }
    gradient[0] = D * da;
}

}  // namespace torvex

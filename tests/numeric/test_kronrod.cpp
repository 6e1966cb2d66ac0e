// The Gauss-Kronrod rules: each Kronrod rule of 2H + 1 points integrates
// every power x^p, p <= 3H + 1, exactly on [-1, 1], and its Gauss weights
// every power p <= 2H - 1 (a wrong digit in any constant breaks one of
// them); and the adaptive quadrature by each rule, fed a panel's nodes at
// once, gives the integral of a sum of logistic curves less another (whose
// antiderivative is a sum of softplus terms) and of its magnitude.
#include <gtest/gtest.h>

#include <cmath>
#include <span>

#include "numeric/kronrod.hpp"

namespace torvex {
namespace {

template <class Rule>
void check_exactness(const Rule& rule) {
    const std::size_t h = Rule::half_points;
    for (std::size_t p = 0; p <= 3 * h + 1; ++p) {
        // Symmetric nodes: the odd powers vanish by construction.
        if (p % 2 == 1) continue;
        const double at_zero = p == 0 ? 1.0 : 0.0;
        double kronrod = rule.weights[h] * at_zero, gauss = rule.gauss_centre * at_zero;
        for (std::size_t j = 0; j < h; ++j) {
            const double both = 2.0 * std::pow(rule.nodes[j], static_cast<double>(p));
            kronrod += rule.weights[j] * both;
            if (j % 2 == 1) gauss += rule.gauss[j / 2] * both;
        }
        const double exact = 2.0 / static_cast<double>(p + 1);
        EXPECT_NEAR(kronrod, exact, 4e-16) << "Kronrod, " << 2 * h + 1 << " points, x^" << p;
        if (p <= 2 * h - 1) {
            EXPECT_NEAR(gauss, exact, 4e-16) << "Gauss, " << h << " points, x^" << p;
        }
    }
}

template <class Rule>
void check_integral(const Rule& rule) {
    // g(t) = sum of 1 / (1 + e^(-s_k (t - b_k))) less 1 / (1 + e^(-1.3 (t - 0.2))) over
    // [-6, 3]: one crossing, near t = 0.4.
    const double s[] = {1.7, 0.9}, b[] = {-0.5, 0.8};
    const auto softplus = [](double x) { return x > 0 ? x + std::log1p(std::exp(-x)) : std::log1p(std::exp(x)); };
    const auto g = [&](double t) {
        double e = 0.0;
        for (int k = 0; k < 2; ++k) e += 1.0 / (1.0 + std::exp(-s[k] * (t - b[k])));
        return e - 2.0 / (1.0 + std::exp(-1.3 * (t - 0.2)));
    };
    const auto G = [&](double t) {
        double e = 0.0;
        for (int k = 0; k < 2; ++k) e += softplus(s[k] * (t - b[k])) / s[k];
        return e - 2.0 * softplus(1.3 * (t - 0.2)) / 1.3;
    };
    const auto at_nodes = [&](std::span<const double> t, std::span<double> y) {
        for (std::size_t i = 0; i < t.size(); ++i) y[i] = g(t[i]);
    };
    // The crossing by bisection, for the unsigned integral.
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 200; ++i) ((g(0.5 * (lo + hi)) > 0) == (g(lo) > 0) ? lo : hi) = 0.5 * (lo + hi);
    const double root = 0.5 * (lo + hi);
    const double exact = G(3.0) - G(-6.0);
    const double magnitude = std::fabs(G(root) - G(-6.0)) + std::fabs(G(3.0) - G(root));
    const KronrodIntegral r = integrate_kronrod_points(rule, at_nodes, -6.0, 3.0, 1e-12, 0.0);
    EXPECT_TRUE(r.converged);
    EXPECT_NEAR(r.value, exact, 1e-12 * magnitude);
    EXPECT_NEAR(r.magnitude, magnitude, 1e-12 * magnitude);
}

TEST(Kronrod, EveryRuleIsExactToItsDegree) {
    check_exactness(KRONROD_15);
    check_exactness(KRONROD_21);
    check_exactness(KRONROD_31);
}

TEST(Kronrod, EveryRuleIntegratesACurveDifferenceAndItsMagnitude) {
    check_integral(KRONROD_15);
    check_integral(KRONROD_21);
    check_integral(KRONROD_31);
}

}  // namespace
}  // namespace torvex

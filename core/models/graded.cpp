#include "models/graded.hpp"

#include <cmath>

namespace torvex {
namespace {

// ln cosh y for any y, and ln sinh y for y > 0, without overflow.
double log_cosh(double y) {
    y = std::fabs(y);
    return y + std::log1p(std::exp(-2.0 * y)) - std::log(2.0);
}
double log_sinh(double y) { return y + std::log1p(-std::exp(-2.0 * y)) - std::log(2.0); }

// The logistic curve at x and its complement, from one exponential.
struct Logistic {
    double p, q;  // 1 / (1 + e^-x), 1 - that
};
Logistic logistic(double x) {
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

void graded_gradient(double D, const PolytomousItem& item, double theta, std::span<double> gradient) {
    const double slope = D * item.a;
    double da = 0.0;
    for (int k = 1; k <= item.steps; ++k) {
        const double t = theta - threshold(item, k);
        const Logistic l = logistic(slope * t);
        const double s = l.p * l.q;
        da += t * s;
        gradient[static_cast<std::size_t>(k)] = -slope * s;
    }
    gradient[0] = D * da;
}

}  // namespace torvex

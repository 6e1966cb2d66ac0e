/*
 * Evaluates generalized partial credit items from the exponents z_k, the running sums of slope *
 * (theta - b_v). Before exponentiating, the largest z_k is subtracted; the shift cancels when the
 * terms are divided by their sum. Probabilities and the gradient share one helper that also keeps
 * the unscaled sums c_k, while the expected score repeats the recurrence without them. The batch
 * routine expands each run of points about its centre and falls back to the single-point routine
 * when the powers could grow too large.
 */
#include "models/partial_credit.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace torvex {
namespace {

// The category probabilities and the cumulative sums c_k of (theta - b_v).
struct Categories {
    std::array<double, MAX_CATEGORIES> p{};
    std::array<double, MAX_CATEGORIES> c{};
};

Categories categories(double D, const PolytomousItem& item, double theta) {
    Categories out;
    const double slope = D * item.a;
    std::array<double, MAX_CATEGORIES> z{};
    // Starting at 0 counts z_0 = 0 among the candidates, so top is right even when every later
    // exponent is negative.
    double top = 0.0;
    for (int k = 1; k <= item.steps; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        // c is kept free of the slope because the derivative by a needs the plain sums of theta -
        // b_v.
        out.c[i] = out.c[i - 1] + (theta - item.b[i - 1]);
        z[i] = slope * out.c[i];
        top = std::max(top, z[i]);
    }
    // The log-sum-exp about the largest exponent: every term at most 1.
    double sum = 0.0;
    for (int k = 0; k <= item.steps; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        // The largest term becomes exactly 1, so sum is at least 1 and the division is well
        // defined. For z = (0, 800, 790), e^800 would overflow, but the shifted terms are 0, 1 and
        // e^-10.
        out.p[i] = std::exp(z[i] - top);
        sum += out.p[i];
    }
    for (int k = 0; k <= item.steps; ++k) out.p[static_cast<std::size_t>(k)] /= sum;
    return out;
}

}  // namespace

void partial_credit_probabilities(double D, const PolytomousItem& item, double theta,
                                  std::span<double> p) {
    const Categories c = categories(D, item, theta);
    for (int k = 0; k <= item.steps; ++k) p[static_cast<std::size_t>(k)] = c.p[static_cast<std::size_t>(k)];
}

ExpectedScore partial_credit_expected(double D, const PolytomousItem& item, double theta) {
    // The curves' hot path: the exponents z_k, then the sums of e^(z_k - top)
    // weighted by k and by m - k, without the probabilities' arrays.
    const int m = item.steps;
    const double slope = D * item.a;
    std::array<double, MAX_CATEGORIES> z;
    z[0] = 0.0;
    double top = 0.0;
    for (int k = 1; k <= m; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        z[i] = z[i - 1] + slope * (theta - item.b[i - 1]);
        top = std::max(top, z[i]);
    }
    double sum = 0.0, above = 0.0, below = 0.0;
    for (int k = 0; k <= m; ++k) {
        const double w = std::exp(z[static_cast<std::size_t>(k)] - top);
        sum += w;
        above += k * w;
        // Summed separately because m - above / sum would cancel in the upper tail: with m = 2 and
        // weights (0, 1e-20, 1), below is 1e-20 while 2 - above / sum gives 0.
        below += (m - k) * w;
    }
    return {above / sum, below / sum};
}

void partial_credit_expected_points(double D, const PolytomousItem& item,
                                    std::span<const double> theta, std::span<ExpectedScore> scores) {
    const int m = item.steps;
    const double slope = D * item.a;
    for (std::size_t start = 0; start < theta.size(); start += EXPONENT_RUN) {
        const std::size_t n = std::min(EXPONENT_RUN, theta.size() - start);
        const std::span<const double> t = theta.subspan(start, n);
        const auto [low, high] = std::minmax_element(t.begin(), t.end());
        const double centre = 0.5 * (*low + *high);
        // The factor m is there because the powers of u run up to u^m. The negated comparison also
        // sends NaN to the fallback, and the centre is tested because low + high can overflow for
        // huge points whose half-width is still 0.
        if (!(m * slope * (0.5 * (*high - *low)) <= SAFE_EXPONENT) || !std::isfinite(centre)) {
            for (std::size_t i = 0; i < n; ++i) scores[start + i] = partial_credit_expected(D, item, t[i]);
            continue;
        }
        // z_k(theta) = k D a (theta - c) + z_k(c); w_k = e^(z_k(c) - top(c)) <= 1.
        std::array<double, MAX_CATEGORIES> w;
        // w first holds the exponents z_k at the centre and is then overwritten by their shifted
        // exponentials.
        w[0] = 0.0;
        double top = 0.0;
        for (int k = 1; k <= m; ++k) {
            const std::size_t i = static_cast<std::size_t>(k);
            w[i] = w[i - 1] + slope * (centre - item.b[i - 1]);
            top = std::max(top, w[i]);
        }
        for (int k = 0; k <= m; ++k) w[static_cast<std::size_t>(k)] = std::exp(w[static_cast<std::size_t>(k)] - top);
        std::array<double, EXPONENT_RUN> u, power, sum{}, above{}, below{};
        for (std::size_t i = 0; i < n; ++i) {
            u[i] = std::exp(slope * (t[i] - centre));
            power[i] = 1.0;
        }
        for (int k = 0; k <= m; ++k) {
            const double wk = w[static_cast<std::size_t>(k)];
            const double up = k, down = m - k;
            for (std::size_t i = 0; i < n; ++i) {
                const double e = wk * power[i];
                sum[i] += e;
                above[i] += up * e;
                below[i] += down * e;
                // Multiplying after use means power[i] is u^k while category k is summed, starting
                // from 1 at k = 0.
                power[i] *= u[i];
            }
        }
        // top belongs to the centre, not to each point, so sum[i] may be far from 1; it stays
        // positive since one w_k is 1 and u^k is at least about e^-300.
        for (std::size_t i = 0; i < n; ++i) scores[start + i] = {above[i] / sum[i], below[i] / sum[i]};
    }
}

void partial_credit_gradient(double D, const PolytomousItem& item, double theta,
                             std::span<double> gradient) {
    const Categories c = categories(D, item, theta);
    const int m = item.steps;
    double E = 0.0;
    for (int k = 0; k <= m; ++k) E += k * c.p[static_cast<std::size_t>(k)];
    // (k - E) P_k, and its sums from the top: sum_{k>=v} (k - E) P_k.
    double da = 0.0, tail = 0.0;
    // Step b_v lowers every z_k with k >= v, so running down from m lets tail hold exactly the sum
    // that entry v needs. Category 0 is left out because c_0 = 0 and it has no step. With P =
    // (0.25, 0.5, 0.25), E = 1 and tail is 0.25 at both k = 2 and k = 1.
    for (int k = m; k >= 1; --k) {
        const std::size_t i = static_cast<std::size_t>(k);
        const double w = (k - E) * c.p[i];
        da += w * c.c[i];
        tail += w;
        gradient[i] = -D * item.a * tail;
    }
    gradient[0] = D * da;
}

PolytomousItem partial_credit_item(std::span<const double> steps) {
    PolytomousItem item;
    item.a = 1.0;
    item.steps = static_cast<int>(steps.size());
    // The steps must number at most MAX_STEPS, the capacity of b; entries past them stay 0 and are
    // ignored through item.steps.
    std::copy(steps.begin(), steps.end(), item.b.begin());
    return item;
}

}  // namespace torvex

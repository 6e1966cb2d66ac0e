// Items in slope-intercept form: the curves of (a1, d_1..d_m) as mirt
// writes them are the family's curves of the converted item, and the
// covariance is carried by the gradient, checked by finite differences.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/slope_intercept.hpp"

namespace torvex {
namespace {

struct Row {
    PolytomousFamily family;
    std::vector<double> values;  // a1, d_1..d_m
};
// Graded intercepts must decrease, since the threshold is -d/a1: 2.4 and 0.3 with slope 1.9 give
// about -1.26 and -0.16. The third row gives unordered steps, which its family allows.
const Row ROWS[] = {
    {PolytomousFamily::Graded, {1.9, 2.4, 0.3, -1.1, -2.9}},
    {PolytomousFamily::Graded, {0.6, 0.5, -0.7}},
    {PolytomousFamily::GeneralizedPartialCredit, {1.3, 0.8, 1.9, 1.2, -0.4}},
    {PolytomousFamily::GeneralizedPartialCredit, {2.2, -1.0}},
};

// The category probabilities from the slope-intercept form itself.
std::vector<double> own_probabilities(const Row& row, double theta) {
    const std::size_t m = row.values.size() - 1;
    const double a1 = row.values[0];
    std::vector<double> p(m + 1);
    if (row.family == PolytomousFamily::Graded) {
        // The extra last entry stays 0, so the top category is at_least[m] - 0 and needs no case
        // of its own.
        std::vector<double> at_least(m + 2, 0.0);
        at_least[0] = 1.0;
        for (std::size_t k = 1; k <= m; ++k) at_least[k] = 1.0 / (1.0 + std::exp(-(a1 * theta + row.values[k])));
        for (std::size_t k = 0; k <= m; ++k) p[k] = at_least[k] - at_least[k + 1];
    } else {
        double sum = 0.0;
        for (std::size_t k = 0; k <= m; ++k) {
            // values[0] is the slope, not an intercept, so category 0 must be given 0 here. The
            // intercepts are already cumulative: step k of the converted item is -(d_k -
            // d_{k-1})/a1 with d_0 = 0.
            p[k] = std::exp(k * a1 * theta + (k == 0 ? 0.0 : row.values[k]));
            sum += p[k];
        }
        for (double& x : p) x /= sum;
    }
    return p;
}

TEST(SlopeIntercept, TheConvertedItemHasTheSameCurves) {
    // D does not enter own_probabilities, so the conversion must absorb it in the slope: a1 = 1.9
    // at D = 1.702 becomes about 1.116, and the curves stay the same.
    for (const double D : {1.0, 1.702})
        for (const Row& row : ROWS) {
            const FamilyInfo& family = family_info(row.family);
            const PolytomousItem item = from_slope_intercept(family, D, row.values);
            EXPECT_TRUE(check_item(family, item).good());
            std::vector<double> p(row.values.size());
            for (double t : {-2.5, -0.3, 0.0, 1.1, 3.0}) {
                family.probabilities(D, item, t, p);
                const std::vector<double> own = own_probabilities(row, t);
                for (std::size_t k = 0; k < p.size(); ++k) EXPECT_NEAR(p[k], own[k], 1e-14) << family.name;
            }
        }
}

TEST(SlopeIntercept, TheCovarianceIsCarriedByTheGradient) {
    const double D = 1.702;
    for (const Row& row : ROWS) {
        const FamilyInfo& family = family_info(row.family);
        const std::size_t n = row.values.size();
        // Both matrices are stored by rows: entry i * n + j is the derivative of converted
        // parameter i by slope-intercept value j.
        std::vector<double> G(n * n), fd(n * n);
        slope_intercept_gradient(family, D, row.values, G);
        for (std::size_t j = 0; j < n; ++j) {
            std::vector<double> up = row.values, down = row.values;
            up[j] += 1e-6;
            down[j] -= 1e-6;
            const PolytomousItem u = from_slope_intercept(family, D, up), d = from_slope_intercept(family, D, down);
            for (std::size_t i = 0; i < n; ++i) {
                // The divisor is the full distance between the two shifted items, twice the step
                // of 1e-6.
                fd[i * n + j] = (u.parameter(static_cast<int>(i)) - d.parameter(static_cast<int>(i))) / 2e-6;
                EXPECT_NEAR(G[i * n + j], fd[i * n + j], 1e-7) << family.name << " " << i << "," << j;
            }
        }
        // A covariance with correlations between every pair.
        std::vector<double> S(n * n), out(n * n);
        // The weight depends on i + j, so S is symmetric but not constant: S[0][0] is 0.02,
        // S[0][1] is 0.0055 and S[1][1] is 0.024. Swapped or misplaced indices would therefore
        // change the result.
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j) S[i * n + j] = (i == j ? 0.02 : 0.005) * (1.0 + 0.1 * (i + j));
        covariance_from_slope_intercept(family, D, row.values, S, out);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j) {
                double t = 0.0;
                // This is the product fd * S * fd transposed, written out in full. It uses the
                // finite differences and not G, so a mistake in the gradient cannot cancel itself
                // out in the comparison.
                for (std::size_t k = 0; k < n; ++k)
                    for (std::size_t l = 0; l < n; ++l) t += fd[i * n + k] * S[k * n + l] * fd[j * n + l];
                EXPECT_NEAR(out[i * n + j], t, 1e-8);
                EXPECT_DOUBLE_EQ(out[i * n + j], out[j * n + i]);
            }
    }
}

}  // namespace
}  // namespace torvex

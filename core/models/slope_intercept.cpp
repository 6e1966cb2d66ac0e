/*
 * Converts items from slope-intercept parameters (a1, d_1..d_m) to the slope and thresholds used
 * by the models, and carries their covariance matrix along. The conversion and its Jacobian must
 * use the same rule for the previous intercept, or the covariance would describe a different item.
 * Matrices are packed by rows with stride n, and a1 must not be 0 since every threshold divides by
 * it.
 */
#include "models/slope_intercept.hpp"

#include <array>

namespace torvex {

PolytomousItem from_slope_intercept(const FamilyInfo& family, double D,
                                    std::span<const double> values) {
    PolytomousItem item;
    const double a1 = values[0];
    item.a = a1 / D;
    item.steps = static_cast<int>(values.size()) - 1;
    for (int k = 1; k <= item.steps && k <= MAX_STEPS; ++k) {
        const double d = values[static_cast<std::size_t>(k)];
        const double previous =
            family.cumulative_intercepts && k > 1 ? values[static_cast<std::size_t>(k - 1)] : 0.0;
        // Dividing by a1 leaves b_k independent of D. For a1 = 2 and d = (1, -1), b is (-0.5, 1)
        // with cumulative intercepts and (-0.5, 0.5) without.
        item.b[static_cast<std::size_t>(k - 1)] = -(d - previous) / a1;
    }
    return item;
}

void slope_intercept_gradient(const FamilyInfo& family, double D, std::span<const double> values,
                              std::span<double> gradient) {
    const std::size_t n = values.size();
    const double a1 = values[0];
    // Only the entries that can be nonzero are set below, so the rest must be cleared first; the
    // span may be longer than n * n.
    for (double& g : gradient.first(n * n)) g = 0.0;
    gradient[0] = 1.0 / D;
    for (std::size_t k = 1; k < n; ++k) {
        const double previous = family.cumulative_intercepts && k > 1 ? values[k - 1] : 0.0;
        // b_k = -(d_k - d_{k-1}) / a1
        gradient[k * n] = (values[k] - previous) / (a1 * a1);
        gradient[k * n + k] = -1.0 / a1;
        if (family.cumulative_intercepts && k > 1) gradient[k * n + k - 1] = 1.0 / a1;
    }
}

void covariance_from_slope_intercept(const FamilyInfo& family, double D,
                                     std::span<const double> values,
                                     std::span<const double> slope_intercept,
                                     std::span<double> covariance) {
    const std::size_t n = values.size();
    std::array<double, MAX_PARAMETERS * MAX_PARAMETERS> G, GS;
    slope_intercept_gradient(family, D, values, G);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            double t = 0.0;
            for (std::size_t k = 0; k < n; ++k) t += G[i * n + k] * slope_intercept[k * n + j];
            // The product goes to its own buffer, so slope_intercept has been read completely
            // before covariance is written.
            GS[i * n + j] = t;
        }
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            double t = 0.0;
            for (std::size_t k = 0; k < n; ++k) t += GS[i * n + k] * G[j * n + k];
            covariance[i * n + j] = t;
        }
}

}  // namespace torvex

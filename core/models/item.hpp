// One polytomous item's parameters in the layout every family shares:
// the slope a, then the m thresholds or steps b_1..b_m, for categories
// 0..m (2 to 20 categories).  The graded response model reads b_k as the
// point where P(score >= k) = 1/2, so they increase; the generalized
// partial credit model reads them as steps, in any order.
//
// The parameter vector of the delta method and of Lord's chi-square is
// (a, b_1, ..., b_m): entry 0 is a, entry k is b_k, and a covariance matrix
// of an item is (m + 1) x (m + 1) by rows in that order.
#pragma once

#include <array>
#include <span>

namespace torvex {

inline constexpr int MAX_CATEGORIES = 20;
inline constexpr int MAX_STEPS = MAX_CATEGORIES - 1;
inline constexpr int MAX_PARAMETERS = MAX_STEPS + 1;

struct PolytomousItem {
    double a = 1.0;
    int steps = 1;                       // m: the highest category's score
    std::array<double, MAX_STEPS> b{};  // b_1..b_m in b[0..m-1]

    int categories() const { return steps + 1; }
    int parameters() const { return steps + 1; }
    std::span<const double> thresholds() const {
        return {b.data(), static_cast<std::size_t>(steps)};
    }
    // Entry j of the parameter vector (a, b_1..b_m).
    double parameter(int j) const { return j == 0 ? a : b[static_cast<std::size_t>(j - 1)]; }
    double& parameter(int j) { return j == 0 ? a : b[static_cast<std::size_t>(j - 1)]; }
};

// The item with its parameter vector (a, b_1..b_m) given; `values` holds
// 2 to 20 entries.
inline PolytomousItem polytomous_item(std::span<const double> values) {
    PolytomousItem item;
    item.steps = static_cast<int>(values.size()) - 1;
    for (int j = 0; j <= item.steps && j < MAX_PARAMETERS; ++j)
        item.parameter(j) = values[static_cast<std::size_t>(j)];
    return item;
}

// The focal item carried onto the reference scale by the linking constants
// A and K: a* = a / A, b_k* = A b_k + K (theta* = A theta + K).
inline PolytomousItem equated_item(const PolytomousItem& item, double A, double K) {
    PolytomousItem out = item;
    out.a = item.a / A;
    for (int k = 0; k < item.steps; ++k)
        out.b[static_cast<std::size_t>(k)] = A * item.b[static_cast<std::size_t>(k)] + K;
    return out;
}

// The covariance of the equated parameters with A and K fixed,
// J S J with J = diag(1/A, A, ..., A): `covariance` (n x n by rows, n the
// item's parameters) is transformed in place.
inline void equate_covariance(std::span<double> covariance, int n, double A) {
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double si = i == 0 ? 1.0 / A : A, sj = j == 0 ? 1.0 / A : A;
            covariance[static_cast<std::size_t>(i * n + j)] *= si * sj;
        }
}

}  // namespace torvex

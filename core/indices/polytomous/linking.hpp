// The sampling error of linked constants A and K in a polytomous item's
// tests, as indices/linking_term.hpp gives it for a dichotomous one: the
// focal estimates are carried as a* = a / A and b_k* = A b_k + K, and with
// A and K estimated from anchors the covariance of the differences
// d = (a, b_1..b_m)_R - (a*, b_1*..b_m*)_F gains, by the delta method,
//   L V L' - X L' - L X',
// with V the covariance of (A, K), L = d(a*, b*)/d(A, K) (rows a*:
// (-a / A^2, 0), b_k*: (b_k, 1)) and X = cov(d with A and K fixed, (A, K))
// = X_R - J X_F (J = diag(1/A, A, ..., A) carries the focal estimates'
// covariances with A and K onto the reference scale).
#pragma once

#include <array>
#include <span>

#include "models/item.hpp"
#include "polytomous/areas.hpp"
#include "polytomous/lord.hpp"

namespace torvex {

struct PolytomousLinking {
    double A = 1.0, K = 0.0;
    double var_A = 0.0, var_K = 0.0, cov_AK = 0.0;
    // Each group's own estimates (a, b_1..b_m; the focal ones on the focal
    // scale) with A (column 0) and K (column 1).
    std::array<std::array<double, 2>, MAX_PARAMETERS> reference{};
    std::array<std::array<double, 2>, MAX_PARAMETERS> focal{};
};

// L = d(a*, b_1*..b_m*)/d(A, K) of the equated item `focal` (on the
// reference scale; a = A a*, b_k = (b_k* - K) / A on the focal scale): row
// a* (-a / A^2, 0), row b_k* (b_k, 1).
std::array<std::array<double, 2>, MAX_PARAMETERS> polytomous_linking_rows(
    double A, double K, const PolytomousItem& focal);

// The addition to the covariance of d for the pair's item, n x n by rows
// (n = m + 1) into `term`; the focal estimates are taken back from the
// equated item as a = A a*, b_k = (b_k* - K) / A.
void polytomous_linking_term(const PolytomousLinking& linking, const PolytomousItem& focal,
                             std::span<double> term);

// The signed area's test and Lord's chi-square with the linking's term in
// the covariance (the values themselves are those of the plain kernels).
PolytomousSignedArea polytomous_signed_area(const PolytomousSettings& settings,
                                            const PolytomousPair& pair,
                                            const PolytomousLinking& linking);
PolytomousChiSquare polytomous_lord_chi_square(const PolytomousSettings& settings,
                                               const PolytomousPair& pair,
                                               const PolytomousLinking& linking);

}  // namespace torvex

// Polytomous items in slope-intercept form, as mirt gives them: the logit
// a1 theta + d_k (graded: of P(score >= k)) or the category's exponent
// k a1 theta + d_k (generalized partial credit, d_0 = 0), on the logistic
// scale.  In the layout of models/item.hpp
//   a = a1 / D,   b_k = -d_k / a1                       (graded),
//   a = a1 / D,   b_k = -(d_k - d_{k-1}) / a1           (partial credit),
// the family's row saying which (FamilyInfo::cumulative_intercepts).  The
// covariance matrix of (a1, d_1..d_m) is carried by the delta method,
// S = G S_si G' with G = d(a, b_1..b_m) / d(a1, d_1..d_m).
#pragma once

#include <span>

#include "models/family.hpp"

namespace torvex {

// The item of `values` = (a1, d_1..d_m) (2 to 20 entries).
PolytomousItem from_slope_intercept(const FamilyInfo& family, double D,
                                    std::span<const double> values);

// G at `values`, n x n by rows (n = values.size()) into `gradient`.
void slope_intercept_gradient(const FamilyInfo& family, double D, std::span<const double> values,
                              std::span<double> gradient);

// G S_si G' into `covariance` (n x n by rows) from `slope_intercept` (n x n).
void covariance_from_slope_intercept(const FamilyInfo& family, double D,
                                     std::span<const double> values,
                                     std::span<const double> slope_intercept,
                                     std::span<double> covariance);

}  // namespace torvex

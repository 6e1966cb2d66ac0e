// The generalized partial credit model (Muraki 1992): with
// z_0 = 0 and z_k = sum_{v<=k} D a (theta - b_v),
//   P_k(theta) = exp(z_k) / sum_j exp(z_j),   k = 0..m,
// the steps b_v in any order; the partial credit model (Masters 1982) is
// a = 1.  E(theta) = sum_k k P_k.
//
// Since dz_k/dtheta = D a k, E = (1 / (D a)) d/dtheta ln sum_j exp(z_j): the
// integral of E over [u, v] is the difference of that log-sum-exp, and over
// a long interval [-L, L] it is m L - sum_v b_v plus terms that vanish as L
// grows, whatever a.  So the signed area between two items' expected
// scores over the whole line is the difference of their steps' sums, as
// for the graded model.
#pragma once

#include <span>

#include "models/item.hpp"
#include "models/score.hpp"

namespace torvex {

// P_0..P_m at theta into `p` (m + 1 entries), by the log-sum-exp of the z_k.
void partial_credit_probabilities(double D, const PolytomousItem& item, double theta,
                                  std::span<double> p);

// E(theta) - lowest score and m - that, each summed from its own small terms.
ExpectedScore partial_credit_expected(double D, const PolytomousItem& item, double theta);

// partial_credit_expected at each of the points `theta` into `scores`.
// About the centre c of each run of points, e^(z_k - top) = u^k w_k with
// u = e^(D a (theta - c)) and w_k = e^(z_k(c) - top(c)): one exponential a
// point and one a category, and the loops over the points vectorise.  A
// run whose exponents could leave the range of doubles is taken point by
// point.
void partial_credit_expected_points(double D, const PolytomousItem& item,
                                    std::span<const double> theta, std::span<ExpectedScore> scores);

// dE/da and dE/db_v at theta into `gradient` (m + 1 entries): with
// c_k = sum_{v<=k} (theta - b_v),
//   dE/da = D sum_k (k - E) P_k c_k,   dE/db_v = -D a sum_{k>=v} (k - E) P_k.
void partial_credit_gradient(double D, const PolytomousItem& item, double theta,
                             std::span<double> gradient);

// The partial credit item of the given steps: a = 1.
PolytomousItem partial_credit_item(std::span<const double> steps);

}  // namespace torvex

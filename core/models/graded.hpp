// The graded response model (Samejima 1969): with x_k = D a (theta - b_k),
//   P*_k(theta) = P(score >= k) = 1 / (1 + exp(-x_k)),   b_1 < ... < b_m,
//   P_k = P*_k - P*_{k+1}  (P*_0 = 1, P*_{m+1} = 0),
// and the expected score E(theta) = sum_k k P_k = sum_{k=1..m} P*_k.
#pragma once

#include <span>

#include "models/item.hpp"
#include "models/score.hpp"

namespace torvex {

// P_0..P_m at theta into `p` (m + 1 entries).  Each difference of two
// logistic curves is formed as sinh(d/2) / (2 cosh(x_k/2) cosh(x_{k+1}/2))
// with d = D a (b_{k+1} - b_k) taken from the thresholds' difference, so
// that no probability loses its digits to cancellation in either tail.
void graded_probabilities(double D, const PolytomousItem& item, double theta, std::span<double> p);

// E(theta) - lowest score and m - that, each summed from its own small terms.
ExpectedScore graded_expected(double D, const PolytomousItem& item, double theta);

// graded_expected at each of the points `theta` into `scores` (as many).
// About the centre c of each run of points, e^-x_k = e^(-D a (theta - c))
// e^(D a (b_k - c)): one exponential a point and one a threshold, and the
// loops over the points vectorise.  A run whose exponents could leave the
// range of doubles is taken point by point.
void graded_expected_points(double D, const PolytomousItem& item, std::span<const double> theta,
                            std::span<ExpectedScore> scores);

// dE/da and dE/db_k at theta into `gradient` (m + 1 entries, in the order
// of the parameter vector): with s_k = P*_k (1 - P*_k),
//   dE/da = D sum_k (theta - b_k) s_k,   dE/db_k = -D a s_k.
void graded_gradient(double D, const PolytomousItem& item, double theta, std::span<double> gradient);

}  // namespace torvex

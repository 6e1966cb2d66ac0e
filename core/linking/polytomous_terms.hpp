// A polytomous anchor's curves at one ability on one scale, with their
// derivatives in the linking constants (A, K) and in the item's own
// parameters (a, b_1..b_m), for the mixed-format criteria and their
// implicit-function derivatives (mixed.cpp).  The heights are the model's
// own (models/family.hpp: category probabilities, expected score) at the
// item mapped by A and K; the derivatives are built from the exponents
// z_k = D*a*(theta - b_k) of its thresholds or steps (curve_terms.hpp):
// - graded: P*_k = s(z_k) is a two-parameter curve in (a, b_k), and
//   P_k = P*_k - P*_{k+1};
// - generalized partial credit: P_k = exp(Z_k) / sum_j exp(Z_j) with
//   Z_k = z_1 + ... + z_k, so P_k,x = P_k (Z_k,x - sum_j P_j Z_j,x) and
//   P_k,xy = P_k,y (Z_k,x - Zbar_x) + P_k (Z_k,xy - sum_j P_j Z_j,xy
//   - sum_j P_j,y Z_j,x).
// Internal to the linking folder.
#pragma once

#include <array>

#include "models/family.hpp"
#include "models/item.hpp"

namespace torvex::linking::poly {

// The item's own group's curves, or the other group's mapped onto this
// scale: a focal item onto the reference scale (a/A, A*b + K) or a
// reference item onto the focal scale (a*A, (b - K)/A).
enum class Side { Fixed, ToReference, ToFocal };

// How much to compute: the heights; and their derivatives in (A, K); and
// besides the derivatives in the parameters and the second ones in (A, K)
// and in (A, K) x the parameters.
enum class Order { Heights, First, Second };

// Entry k (0..n-1) is category k, or entry 0 the expected score.  The
// parameters are numbered as the item's vector: 0 a, j b_j.
struct Curves {
    int n = 0;  // the curves held: m + 1 categories, or 1 score
    int parameters = 0;  // m + 1
    std::array<double, MAX_CATEGORIES> p;
    std::array<std::array<double, 2>, MAX_CATEGORIES> d;                   // d/du
    std::array<std::array<std::array<double, 2>, 2>, MAX_CATEGORIES> dd;  // d2/du dv
    std::array<std::array<double, MAX_PARAMETERS>, MAX_CATEGORIES> dp;    // d/d parameter
    std::array<std::array<std::array<double, MAX_PARAMETERS>, 2>, MAX_CATEGORIES> dx;  // d2/du dparameter
};

// The item's category probabilities P_0..P_m at theta.
void categories(const FamilyInfo& family, double D, const PolytomousItem& item, Side side,
                double theta, double A, double K, Order order, Curves& out);

// The item's expected score E = sum_k k P_k at theta, in entry 0, and in
// `score` its two parts (models/score.hpp).
void expected(const FamilyInfo& family, double D, const PolytomousItem& item, Side side,
              double theta, double A, double K, Order order, Curves& out, ExpectedScore& score);

// The item as `side` maps it.
PolytomousItem mapped(const PolytomousItem& item, Side side, double A, double K);

}  // namespace torvex::linking::poly

// The areas between a polytomous item's two expected-score curves,
// E_R(theta) (the reference group's) and E_F(theta) (the focal group's on
// the reference scale), for the graded response and the generalized
// partial credit models alike.
//
// The signed area over the whole line has a closed form (Cohen, Kim & Baker
// 1993): integral of E_R - E_F = sum_k (b_k^F - b_k^R), whatever the slopes
// (models/partial_credit.hpp shows why for the partial credit family; for the
// graded family E is a sum of m logistic curves, each contributing its own
// threshold's shift).  With matrices its variance by the delta method is the
// sum of the entries of both b blocks, Var = 1' S_R,bb 1 + 1' S_F,bb 1, and
// Z = area / sqrt(Var) is tested two-tailed against the standard normal.
//
// The unsigned area over the whole line and both areas over the closed
// interval are integrated: the points where the curves cross are bracketed
// on a grid cut at each threshold and at multiples of 1/(D a) about it and
// found by Brent's method; the pieces between them by adaptive Gauss-Kronrod
// quadrature (numeric/kronrod.hpp, the 31-point rule, the curves at a
// panel's nodes at once) to 1e-10 of the unsigned area.  The
// quadrature takes the integral of |E_R - E_F| itself, so that a crossing
// the grid missed (two within one cell) only costs panels, never digits.
// Over the whole line the integral runs between the points beyond which
// both curves lie within e^-46 (D a)^-1 m of their asymptotes (the bound of
// the tail integral each leaves out: for theta below every b, 1 - P_0 <=
// q / (1 - q) with q = exp(D a (theta - b_min)), and m - E likewise above
// every b).
#pragma once

#include "polytomous/pair.hpp"

namespace torvex {

// The relative accuracy the integrated areas are given to, of the unsigned
// area (the signed one within this share of the unsigned one).
inline constexpr double POLYTOMOUS_AREA_TOLERANCE = 1e-10;

struct PolytomousSignedArea {
    double area = 0.0;      // integral of E_R - E_F over the whole line
    double variance = 0.0;  // with matrices
    double z = 0.0;
    float p = 0.0f;         // two-tailed
    Status status = Status::NotANumber;  // Computed, NotANumber, ImpossibleStatistic
    ItemFault fault = ItemFault::None;   // a pair that fails check_pair: nothing computed
};

struct PolytomousAreas {
    double signed_area = 0.0;
    double unsigned_area = 0.0;
    int crossings = 0;  // the crossings found inside the range integrated
    Status status = Status::NotANumber;  // Computed, NotANumber or BeyondPrecision
    ItemFault fault = ItemFault::None;
};

PolytomousSignedArea polytomous_signed_area(const PolytomousSettings& settings,
                                            const PolytomousPair& pair);

// Over the whole line: the unsigned area, and the signed area integrated
// as well (equal to the closed form within the tolerance).
PolytomousAreas polytomous_line_areas(const PolytomousSettings& settings, const PolytomousPair& pair);

// Over [theta_low, theta_high]: the signed area signed by the order of the
// ends, as the dichotomous closed-interval areas are.
PolytomousAreas polytomous_interval_areas(const PolytomousSettings& settings,
                                          const PolytomousPair& pair);

// Both of the above at once, as they would give them: one search for the
// crossings over the whole line with the interval's ends among its cuts,
// and each piece inside the interval integrated once for both.  (An
// interval reaching beyond the line's range is taken on its own.)
struct PolytomousLineAndInterval {
    PolytomousAreas line, interval;
};
PolytomousLineAndInterval polytomous_line_and_interval_areas(const PolytomousSettings& settings,
                                                             const PolytomousPair& pair);

}  // namespace torvex

// Where a polytomous item's two expected-score curves cross inside an
// interval, shared by the areas and the DFIT expectations over the normal
// distribution: bracketed on a grid of cuts at every threshold of both
// items and at b +- 2^j / (D a), j = -1..5, and found by Brent's method.
#pragma once

#include <span>

#include "models/item.hpp"
#include "polytomous/pair.hpp"

namespace torvex {

// At most 2 + 2 * 19 * 15 cuts, so at most that many pieces.
inline constexpr int MOST_CUTS = 2 + 2 * MAX_STEPS * 15;
inline constexpr int MOST_PIECES = MOST_CUTS;

// The ends of the pieces of [lo, hi] (lo < hi) between crossings into
// `ends` (lo, the crossings in order, hi), returning the number of pieces;
// `rough` gets the trapezoid sum of |E_R - E_F| over the cuts.
int crossing_ends(const PolytomousSettings& settings, const PolytomousPair& pair, double lo,
                  double hi, std::span<double, MOST_PIECES + 1> ends, double& rough);

// Whether the two items are the same (then no piece need be integrated).
bool same_item(const PolytomousItem& x, const PolytomousItem& y);

}  // namespace torvex

// Where a polytomous item's two expected-score curves cross inside an
// interval, shared by the areas and the DFIT expectations over the normal
// distribution: bracketed on a grid of cuts at every threshold of both
// items and at b +- 2^j / (D a), j = -1..5, and found by Brent's method.
#pragma once

#include <array>
#include <cmath>
#include <span>

#include "models/item.hpp"
#include "polytomous/pair.hpp"

namespace torvex {

// The range's two ends, two inner ends and 15 cuts about each threshold of
// both items: at most 4 + 2 * 19 * 15 cuts, so at most that many pieces.
inline constexpr int MOST_CUTS = 4 + 2 * MAX_STEPS * 15;
inline constexpr int MOST_PIECES = MOST_CUTS;

// The pieces of [lo, hi] between the crossings, and between the inner ends
// when there are any.
struct Pieces {
    std::array<double, MOST_PIECES + 1> ends;  // lo, ..., hi in order
    // Whether ends[i] is a crossing (else lo, hi or an inner end; an inner
    // end where the curves meet is both).
    std::array<bool, MOST_PIECES + 1> crossing;
    int count = 0;             // the pieces: ends[0..count]
    double rough = 0.0;        // the trapezoid sum of |E_R - E_F| over the cuts of [lo, hi]
    double inner_rough = 0.0;  // over the cuts of [inner_lo, inner_hi]
};

// The pieces of [lo, hi] (lo < hi); with lo <= inner_lo < inner_hi <= hi
// both inner ends are cuts and ends of pieces (NaN for none), and the cuts
// inside them are the very cuts a search over [inner_lo, inner_hi] alone
// makes, so that the crossings found there are the same.
void find_pieces(const PolytomousSettings& settings, const PolytomousPair& pair, double lo,
                 double hi, Pieces& out, double inner_lo = NAN, double inner_hi = NAN);

// The ends of the pieces of [lo, hi] (lo < hi) between crossings into
// `ends` (lo, the crossings in order, hi), returning the number of pieces;
// `rough` gets the trapezoid sum of |E_R - E_F| over the cuts.
int crossing_ends(const PolytomousSettings& settings, const PolytomousPair& pair, double lo,
                  double hi, std::span<double, MOST_PIECES + 1> ends, double& rough);

// Whether the two items are the same (then no piece need be integrated).
bool same_item(const PolytomousItem& x, const PolytomousItem& y);

}  // namespace torvex

// An item's expected score at one ability, as two parts that each keep
// their digits: `above_lowest` = E - lowest score = sum_k k P_k and
// `below_highest` = m - above_lowest = sum_k (m - k) P_k.  In the lower
// tail the first is small and exact to its last digits, in the upper tail
// the second: the difference of two items' scores is taken from whichever
// is smaller.
#pragma once

#include <cstddef>

namespace torvex {

// The families' expected scores at many points (graded_expected_points,
// partial_credit_expected_points) take them in runs of at most this many,
// each about its centre, with exponents at most SAFE_EXPONENT from 0 (so
// that a product of two exponentials stays a normal double).
inline constexpr std::size_t EXPONENT_RUN = 32;
inline constexpr double SAFE_EXPONENT = 300.0;

struct ExpectedScore {
    double above_lowest = 0.0;
    double below_highest = 0.0;
};

// E_1(theta) - E_2(theta) for two items with the same number of
// categories, from the parts that are smaller at this theta.
inline double score_difference(const ExpectedScore& first, const ExpectedScore& second) {
    if (first.above_lowest + second.above_lowest <= first.below_highest + second.below_highest)
        return first.above_lowest - second.above_lowest;
    return second.below_highest - first.below_highest;
}

}  // namespace torvex

// S-X^2 item fit for tests of items scored 0..m (graded, partial credit)
// beside dichotomous ones, as Kang and Chen (2008) generalise Orlando and
// Thissen's statistic.  The summed score runs over 0..M, M = sum of the
// items' m; its distribution at an ability comes from Lord and Wingersky's
// recursion over categories,
//
//   S_j(s | theta) = sum_k P_jk(theta) S_{j-1}(s - k | theta),
//
// and the model's proportion of the persons at summed score s in category
// k of item i is
//
//   E_iks = sum_q w_q P_ik(theta_q) S*_i(s - k | theta_q) / sum_q w_q S(s | theta_q),
//
// S*_i the distribution over the items other than i.  Scores 0 and M (one
// category possible) are not used.  Score groups are merged as
// collapse_category_groups says, and
//
//   S-X^2_i = sum_g sum_k (O_gk - E_gk)^2 / E_gk
//
// over the score groups g and categories k, with df = groups * m_i - the
// item's estimated parameters (each group's counts sum to its persons, so
// m_i of its m_i + 1 cells are free).  With m_i = 1 for every item this is
// item_fit's statistic, df and p-value.  Complete cases only, as item_fit.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "calibration/item_fit.hpp"
#include "calibration/mixed_format.hpp"

namespace torvex::calibration {

// The category probabilities P_0..P_m of an item at theta into `p` (m + 1
// entries): the calibration's own curves (category_curve.hpp) at the
// reported estimates.  `settings` gives D and whether a 3PL item's c is
// estimated or fixed (settings.fixed_c).
void category_probabilities(const MixedItemEstimate& item, const CalibrationSettings& settings,
                            double theta, std::span<double> p);

// The generalised Lord-Wingersky recursion at one ability: `p` holds the
// items' category probabilities one item after another, item j's m_j + 1
// of them starting at first[j] (first has one entry more than the items,
// its last the size of p); into `score` the probability of each summed
// score 0..M over the items less `skip` (none when skip is beyond the
// items), M their sum of m.  `score` is resized to M + 1.
void summed_score_distribution(std::span<const double> p, std::span<const std::size_t> first,
                               std::size_t skip, std::vector<double>& score);

// The marginal probability of each summed score 0..M of the items (those
// with estimates) over the quadrature.
std::vector<double> summed_score_probabilities(std::span<const MixedItemEstimate> items,
                                               const CalibrationSettings& settings,
                                               const Quadrature& quadrature);

// Score groups 1..M-1 merged from the lowest up, as collapse_score_groups
// does, with every category's expected count as the test: a group takes
// the next score until the expected count of each of the item's categories
// is at least `min_expected`; a last group that never gets there is merged
// into the one before it (and is the only group when there is none).
// `persons[s]` (s = 0..M) are the persons at score s, `observed` and
// `expected` their counts by category (M + 1 rows of m + 1, by rows).  A
// group's observed and expected are the summed item scores (sum_k k O_k,
// sum_k k E_k: the counts right of a dichotomous item), its by-category
// counts in observed_by_category and expected_by_category.
std::vector<ScoreGroup> collapse_category_groups(std::span<const double> persons,
                                                 std::span<const double> observed,
                                                 std::span<const double> expected,
                                                 std::int32_t categories,
                                                 double min_expected = MIN_EXPECTED);

// S-X^2 of every item of a mixed-format calibration: `items` as
// calibrate_mixed reports them (one per column of `responses`; an item
// whose a, b_k or c is not finite is not estimated), `settings` the
// calibration's, `quadrature` the group's ability distribution.  Each
// ItemFit's `expected` is the item's expected score at each summed score
// 0..M (the proportion right of a dichotomous item) and
// `category_expected` its proportions by category ((M + 1) rows of m + 1).
// Items run in parallel with the same result on any number of threads.
// Throws Error (BadShape) when `items` has not one entry per column,
// (BadSetting) for a quadrature without points or with more or fewer
// weights than points, and what check_mixed throws.
ItemFitResult mixed_item_fit(const Responses& responses, std::span<const MixedItemEstimate> items,
                             const CalibrationSettings& settings, const Quadrature& quadrature);

}  // namespace torvex::calibration

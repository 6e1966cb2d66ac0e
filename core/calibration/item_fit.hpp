// Item fit by summed scores: Orlando and Thissen's (2000) S-X^2 for each
// item of one calibrated group.  Persons are grouped by their summed score
// over the test; in each score group the observed proportion who answered
// the item right is set against the proportion the model expects,
//
//   E_ik = sum_q w_q P_i(theta_q) S*_i(k - 1 | theta_q) / sum_q w_q S(k | theta_q),
//
// where S(k | theta) is the probability of summed score k at theta, from
// Lord and Wingersky's (1984) recursion over the items, S*_i the same over
// the items other than i, and (theta_q, w_q) the quadrature of the group's
// ability distribution.  Scores 0 and n (everything wrong, everything
// right) say nothing about an item and are not used.  Then
//
//   S-X^2_i = sum_g (O_g - E_g)^2 / E_g + (O_g - E_g)^2 / (N_g - E_g)
//
// over the score groups g after sparse ones are merged (see
// collapse_score_groups), with O_g and E_g the observed and expected counts
// right and N_g the persons; df = groups - the item's estimated parameters,
// and the p-value the upper tail of chi-square(df).
//
// S-X^2 needs every person's summed score over the whole test, so it is
// computed on the complete cases: rows with a response to every item that
// has estimates.  Rows with a missing response are left out and counted
// (ItemFitResult::rows_incomplete); items not identified (no estimates)
// are left out of the summed score and have status NotEstimated.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "calibration/calibrate.hpp"
#include "calibration/responses.hpp"
#include "calibration/settings.hpp"

namespace torvex::calibration {

// The points and weights (summing to 1) of a group's ability distribution.
struct Quadrature {
    std::vector<double> theta, weight;
};

// The Gauss-Hermite rule of `points` points for N(mean, sd^2): the
// separate calibration's (mean 0, SD 1) or a concurrent calibration's
// focal group's.
Quadrature normal_quadrature(std::int32_t points, double mean = 0.0, double sd = 1.0);

// Score groups are merged while the expected count right or the expected
// count wrong of a group is below this (Orlando and Thissen's rule).
inline constexpr double MIN_EXPECTED = 1.0;

// Summed scores from..to (inclusive) taken as one group: N the persons
// (weights), the observed and the expected counts right.
struct ScoreGroup {
    std::int32_t from = 0, to = 0;
    double persons = 0.0, observed = 0.0, expected = 0.0;
    // Items scored 0..m (mixed_item_fit.hpp): the observed and expected
    // counts of each category 0..m; empty for item_fit's groups.
    std::vector<double> observed_by_category, expected_by_category;
};

// The score groups 1..n-1 merged from the lowest up: a group takes the next
// score until its expected counts right and wrong (expected, persons -
// expected) are both at least `min_expected`; a last group that never gets
// there is merged into the one before it (and is the only group when there
// is none).  `persons[k]` and `expected[k]` (k = 0..n) are the persons at
// score k and their expected count right, `observed[k]` the observed count.
std::vector<ScoreGroup> collapse_score_groups(std::span<const double> persons,
                                              std::span<const double> observed,
                                              std::span<const double> expected,
                                              double min_expected = MIN_EXPECTED);

enum class FitStatus {
    Computed,             // the statistic, its df and its p-value
    NoDegreesOfFreedom,   // too few score groups for the item's parameters: the
                          // statistic is given, the p-value is NaN
    NotEstimated,         // the item has no estimates (not identified)
    NoPersons,            // no complete case (or fewer than two items with estimates)
};
const char* status_name(FitStatus status);  // "computed", "no_degrees_of_freedom", ...

struct ItemFit {
    double statistic = 0.0;  // S-X^2; NaN unless computed
    std::int32_t df = 0;
    double p = 0.0;          // NaN unless Computed
    FitStatus status = FitStatus::Computed;
    // The model's proportion right at summed score k = 0..n (n the items
    // with estimates), and the score groups the statistic sums over.
    std::vector<double> expected;
    std::vector<ScoreGroup> groups;
    // Items scored 0..m (mixed_item_fit.hpp): the model's proportion in
    // each category at each summed score, by scores; empty for item_fit.
    std::vector<double> category_expected;
};

struct ItemFitResult {
    std::vector<ItemFit> items;      // one per item column
    double persons = 0.0;            // the weights of the complete cases used
    std::int64_t rows_incomplete = 0;  // rows left out for a missing response
};

// S-X^2 of every item: `items` the estimates (one per column of
// `responses`; an item whose a, b or c is not finite is not estimated),
// `settings` the calibration's (D, and the parameters per item that df
// subtracts, item_parameter_count), `quadrature` the group's ability
// distribution.  Items run in parallel (core/parallel), with the same
// result on any number of threads.  Throws Error (BadShape) when `items`
// does not have one entry per column, Error (BadSetting) for a quadrature
// without points or with more or fewer weights than points, and what
// check_responses throws.
ItemFitResult item_fit(const Responses& responses, std::span<const ItemEstimate> items,
                       const CalibrationSettings& settings, const Quadrature& quadrature);

}  // namespace torvex::calibration

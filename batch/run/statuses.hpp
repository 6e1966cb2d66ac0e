// Whether each statistic of an item was computed, or why not, told from the
// run's model, the stored results and the pauses the routines met; and the
// p-value families the writers show.
#pragma once

#include <vector>

#include "run/compute.hpp"
#include "outcome/outcome.hpp"

namespace torvex::batch {

// The statuses of item i (from 0), in the order of outcome::Statistic.
// `chi_paused` and `exact_paused` say whether Lord's chi-square or the exact
// areas' tests paused on the item.
std::vector<outcome::Status> item_statuses(const RunConstants& run, const Groups& groups,
                                           const outcome::ResultColumns& r, std::size_t i,
                                           bool chi_paused, bool exact_paused);

// The p-value families of Lord's chi-square, Z(ESA) and Z(H): the p-values
// adjusted by the outcome's adjustment, each family over the items whose
// test was computed with a p-value that is a number, and the flags of
// adjusted p-values below the outcome's alpha.
void fill_p_families(outcome::Outcome& out);

}  // namespace torvex::batch

// The p-value families the writers show.
#pragma once

#include <span>

#include <vector>

#include "outcome/outcome.hpp"

namespace torvex::batch {

// The p-value families of Lord's chi-square, Z(ESA) and Z(H): the p-values
// adjusted by the outcome's adjustment, each family over the items whose
// test was computed with a p-value that is a number, and the flags of
// adjusted p-values below the outcome's alpha.
void fill_p_families(outcome::Outcome& out);

// The same families over the items of several outcomes at once (a run of
// several focal groups adjusting over items and groups): each family's
// p-values of every outcome adjusted together, by the first outcome's
// adjustment and alpha.
void fill_p_families_across(std::span<outcome::Outcome> outs);

}  // namespace torvex::batch

// The p-value families the writers show.
#pragma once

#include <vector>

#include "outcome/outcome.hpp"

namespace torvex::batch {

// The p-value families of Lord's chi-square, Z(ESA) and Z(H): the p-values
// adjusted by the outcome's adjustment, each family over the items whose
// test was computed with a p-value that is a number, and the flags of
// adjusted p-values below the outcome's alpha.
void fill_p_families(outcome::Outcome& out);

}  // namespace torvex::batch

// P-values adjusted for testing many items at once, within one family of
// p-values (Lord's chi-square, Z(ESA) or Z(H)).
#pragma once

#include <span>
#include <vector>

#include "linking/settings.hpp"
#include "outcome/outcome.hpp"

namespace torvex::adjust {

// The adjusted p-values of the items whose statistic was computed
// (computed[i]), over those m items: Bonferroni min(1, m*p); Holm's
// step-down max over k <= i of min(1, (m - k + 1)*p_(k)); Benjamini and
// Hochberg's step-up min over k >= i of min(1, m*p_(k)/k), with p_(1) <= ...
// <= p_(m).  With no adjustment the raw values.  Items not computed get a
// quiet NaN: they have no p-value to adjust.
std::vector<double> adjusted_p(std::span<const float> raw, const std::vector<bool>& computed,
                               linking::Adjustment method);

// The family of one statistic: its adjusted p-values and the flags of those
// below alpha (never an item not computed).
outcome::PFamily family(std::span<const float> raw, const std::vector<bool>& computed,
                        linking::Adjustment method, double alpha);

}  // namespace torvex::adjust

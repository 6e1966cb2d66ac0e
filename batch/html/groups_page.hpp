// The HTML page of a run of several focal groups: the groups and their
// constants, a chart that ranks every item by its joint Wald statistic,
// and each item's card with the reference curve and every focal group's
// curve on the reference scale.
#pragma once

#include <ostream>

#include "outcome/groups.hpp"

namespace torvex::html {

// The most item cards the page draws: past it, the items the joint test
// flagged with the largest statistics (the CSV holds every item).
inline constexpr std::size_t MOST_GROUP_CARDS = 200;

void write_groups_page(const outcome::GroupsOutcome& g, std::ostream& out);

}  // namespace torvex::html

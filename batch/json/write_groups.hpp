// The JSON output of a run of several focal groups: each focal group's
// whole two-group document under its name, and the joint tests per item.
#pragma once

#include <ostream>

#include "outcome/groups.hpp"

namespace torvex::json {

void write_groups_json(const outcome::GroupsOutcome& g, std::ostream& out);

}  // namespace torvex::json

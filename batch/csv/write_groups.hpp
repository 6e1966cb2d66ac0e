// The CSV outputs of a run of several focal groups: the item table in long
// form, one row per item and focal group (the two-group table's columns
// after a `group` column, each group's rows exactly as that pair's
// two-group run writes them), and the joint tests' table, one row per item.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "outcome/groups.hpp"

namespace torvex::csv {

void write_groups_csv(const outcome::GroupsOutcome& g, std::ostream& out);

// The joint tests' columns of the run, in order.
std::vector<std::string> joint_columns(const outcome::GroupsOutcome& g);

void write_joint_csv(const outcome::GroupsOutcome& g, std::ostream& out);

}  // namespace torvex::csv
